#pragma once

#include <QObject>

class QSocketNotifier;

namespace spotmira {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the GUI thread. The handler only
// writes one byte to a socket pair; a socket notifier reads it in the event loop.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    bool isInstalled() const { return m_notifier != nullptr; }

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace spotmira
