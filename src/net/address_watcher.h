#pragma once

#include "platform/background_jobs.h"

#include <QObject>
#include <QString>

#include <memory>
#include <mutex>

namespace spotmira {

class AddressSource;

// Reads the machine's local address off this thread every interval (a repeating job) and reports
// on-line/off-line changes on the thread the watcher lives in. On-line means an address
// that is neither empty nor "127.0.0.1" nor "::1".
class AddressWatcher : public QObject {
    Q_OBJECT
public:
    explicit AddressWatcher(const AddressSource &source, int intervalMs = 1000,
                            QObject *parent = nullptr);
    ~AddressWatcher() override;

    // Starts watching; no effect while it watches already. The address is read at once.
    void activate();
    void stop();
    bool isActive() const;
    // The last address read.
    QString localAddress() const;

    static bool isOnlineAddress(const QString &address);

signals:
    void onlineChanged(bool online);

private:
    void read();

    const AddressSource &m_source;
    const int m_intervalMs;
    mutable std::mutex m_mutex;
    QString m_address;
    bool m_online = false;
    // Last, so that it goes first: the read under way ends while the rest is still there.
    BackgroundJobs m_jobs;
    std::shared_ptr<BackgroundJobs::Repeating> m_reading;
};

} // namespace spotmira
