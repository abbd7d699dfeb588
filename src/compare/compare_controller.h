#pragma once

#include "compare/compare_query.h"
#include "history/clickhouse_client.h"
#include "platform/background_jobs.h"
#include "receiver/received_spot.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

namespace spotmira {

// Runs comparisons off the window thread, one after another on a lane of its own: over the
// history file (a read connection of its own, never the writer's), over a ClickHouse server
// or over the user's own receivers' decodes. A comparison is cancelled at once (its
// statement interrupted, its transfer ended) by `cancel`, by the next comparison and by
// the destructor.
class CompareController : public QObject {
    Q_OBJECT
public:
    enum class Source { History, Server, Receivers };
    // wspr.live asks for a few seconds between two queries.
    static constexpr int WsprLivePagePauseMs = 5000;

    explicit CompareController(QObject *parent = nullptr);
    ~CompareController() override;

    // The history file; none (empty) without history.
    void setHistoryPath(const QString &path) { m_historyPath = path; }
    // The server asked for Source::Server and the pause between two of its queries.
    void setServer(const QString &address, const ClickHouseLogin &login, int pagePauseMs);
    // Where the own receivers' decodes come from, read when a comparison of them begins.
    void setReceived(std::function<ReceivedSpots()> received) { m_received = std::move(received); }
    // The ids of the receivers whose decodes are there now, sorted.
    QStringList receiverIds() const;

    // Starts the comparison; an answer comes with `finished` in every case (a query that
    // cannot be asked, a failure and a cancel included).
    void compare(const CompareQuery &query, Source source);
    void cancel();
    bool isBusy() const { return m_running > 0; }

signals:
    void progress(const QString &text);
    void finished(const spotmira::CompareResult &result);

private:
    QString m_historyPath;
    QString m_serverAddress;
    ClickHouseLogin m_serverLogin;
    int m_pagePauseMs = 0;
    std::function<ReceivedSpots()> m_received;
    std::shared_ptr<std::atomic_bool> m_stop;
    quint64 m_current = 0;
    int m_running = 0;
    // Last, so that its threads are joined first.
    BackgroundJobs m_jobs;
    BackgroundJobs::Lane &m_lane;
};

} // namespace spotmira

Q_DECLARE_METATYPE(spotmira::CompareResult)
