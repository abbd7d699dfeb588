/*
 * Carries termination signals from the signal handler into the Qt event loop through a socket
 * pair. The handler may run at any moment and so only writes the signal number as one byte; the
 * notifier wakes the event loop, which reads the byte and emits the Qt signal.
 */
#include "platform/termination_signals.h"

#include <QSocketNotifier>

#include <array>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace spotmira {

namespace {

// Global because a signal handler gets no object pointer. Index 0 is the writing end, index 1 the
// reading end.
int g_signalSocket[2] = {-1, -1};

extern "C" void onTerminationSignal(int signalNumber)
{
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_signalSocket[0], &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    // The pair is made once and reused by later objects. On failure no handler is set and
    // isInstalled() stays false.
    if (g_signalSocket[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalSocket) != 0)
        return;

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : std::array{SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);

    m_notifier = new QSocketNotifier(g_signalSocket[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
}

TerminationSignals::~TerminationSignals()
{
    // Restores the default actions, so these signals end the process directly again; the sockets
    // stay open.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : std::array{SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);
}

void TerminationSignals::readSignal()
{
    unsigned char byte = 0;
    if (::read(g_signalSocket[1], &byte, 1) == 1)
        emit terminationRequested(byte);
}

} // namespace spotmira
