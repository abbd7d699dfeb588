#pragma once

// Helpers shared by the tests that drive the real main window, and the fixture that builds
// it from services the test sets and watches.
#include "history/history_controller.h"
#include "net/http_client.h"
#include "platform/clock.h"
#include "platform/installation_config.h"
#include "shell/main_window.h"
#include "spots/data_files.h"
#include "support/clean_settings.h"
#include "support/find_control.h"
#include "support/recording_launcher.h"
#include "support/settable_address.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>

namespace spotmira::testing {

// Empties the test's working folder, makes it current and empties the settings store.
inline bool enterFreshFolder(const QTemporaryDir &dir)
{
    QDir(dir.path()).removeRecursively();
    if (!QDir().mkpath(dir.path()) || !QDir::setCurrent(dir.path()))
        return false;
    clearStoredSettings();
    return true;
}

// Waits until the window has made its first requests and none is under way.
inline bool waitUntilSettled(const MainWindow &window, int timeoutMs = 30000)
{
    return QTest::qWaitFor([&window] { return window.isSettled(); }, timeoutMs);
}

// Waits until the window's writes in the background (data files, the history file) are
// made: a folder is then remounted without a file being opened in it meanwhile.
inline bool waitForBackgroundWrites(const MainWindow &window)
{
    for (DataFiles *files : window.findChildren<DataFiles *>())
        files->finishWrites();
    for (HistoryController *history : window.findChildren<HistoryController *>()) {
        // The history thread takes its work in turn: this runs after every write asked for.
        auto done = std::make_shared<std::atomic_bool>(false);
        history->withStore([done](HistoryStore *) { done->store(true); });
        if (!QTest::qWaitFor([&done] { return done->load(); }, 30000))
            return false;
    }
    return true;
}

// A shown main window whose start-up has run, with its first update over. With
// `driveTicks` the one-second timer is stopped, so that the test runs the ticks itself.
inline std::unique_ptr<MainWindow> startedWindow(const QStringList &arguments,
                                                 const MainWindowServices &services,
                                                 bool driveTicks = true)
{
    auto window = std::make_unique<MainWindow>(arguments, services);
    if (driveTicks)
        control<QTimer>(*window, "Timer1")->stop();
    window->show();
    if (!QTest::qWaitFor([&window] { return window->isStarted(); }) || !waitUntilSettled(*window))
        return {};
    return window;
}

// How a test's windows are made: the clock's start, the local address, who runs the ticks.
struct WindowTestOptions {
    // The clock's time at the start, in the zone the time says (the local one unless told).
    QDateTime now{};
    // The computer's local address: 127.0.0.1 keeps the window off-line, so that nothing is
    // fetched; an address on a network lets it fetch.
    QString localAddress = QStringLiteral("127.0.0.1");
    // The window's one-second timer stopped, so that the test runs the ticks itself.
    bool testRunsTicks = true;
};

// The fixture of the tests that drive the real main window: the services the window is
// built with, each one a test sets or watches, and the window's start. A test class derives
// from it beside QObject; its members are the test's own. Each service stands for a
// platform one: a clock the test sets, the local address, the program's HTTP client (or a
// getter the test stands in), a launcher that records what the window would start or open,
// tones recorded instead of sounded, and the installation's values; and the data folder,
// which each test empties and enters (enterFreshFolder).
class WindowTest {
public:
    explicit WindowTest(const WindowTestOptions &options = {})
        : m_clock(options.now), m_address(options.localAddress),
          m_testRunsTicks(options.testRunsTicks)
    {
        HttpClient::initialiseLibrary();
        // A window's tests never reach PSK Reporter's own broker: a feed ticked there tries
        // a port of this machine that no broker listens on, unless the test gives its own.
        m_config.pskReporterMqttHost = QStringLiteral("mqtt://127.0.0.1:9");
    }

protected:
    // The getter the window fetches with: the program's HTTP client, made at its first use,
    // unless the test stands its own in (useHttp).
    HttpGetter &http()
    {
        if (m_getter)
            return *m_getter;
        if (!m_client)
            m_client = std::make_unique<HttpClient>();
        return *m_client;
    }
    void useHttp(HttpGetter &getter) { m_getter = &getter; }

    // WSPRnet and the echo service at `server`, a stand-in on 127.0.0.1.
    template <typename Server> void serveFrom(const Server &server)
    {
        m_config.wsprnetHost = server.host();
        m_config.echoServiceAddress = server.url(QStringLiteral("/"));
    }

    // The services of a window: `launcher` stands in for the recording one when given.
    MainWindowServices services(const InstallationConfig &config, Launcher *launcher = nullptr)
    {
        return {m_clock, m_address, http(), launcher ? *launcher : m_launcher, m_tones, config};
    }
    MainWindowServices services() { return services(m_config); }

    // A shown window of the program run with `options`, its start-up run and its first
    // update over (startedWindow); null when it did not get there.
    std::unique_ptr<MainWindow> start(const QStringList &options = {})
    {
        return start(options, m_config);
    }
    std::unique_ptr<MainWindow> start(const QStringList &options, const InstallationConfig &config,
                                      Launcher *launcher = nullptr)
    {
        return startedWindow(QStringList{QStringLiteral("Spotmira")} + options,
                             services(config, launcher), m_testRunsTicks);
    }

    QTemporaryDir m_dir;
    FixedClock m_clock;
    SettableAddress m_address;
    RecordingLauncher m_launcher;
    RecordingTones m_tones;
    // The installation's values every window of the test starts with.
    InstallationConfig m_config;

private:
    bool m_testRunsTicks;
    HttpGetter *m_getter = nullptr;
    std::unique_ptr<HttpClient> m_client;
};

} // namespace spotmira::testing
