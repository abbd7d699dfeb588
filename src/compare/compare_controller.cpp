/*
 * Runs a comparison on a background lane and gives its result back as a signal. compare copies the
 * settings, the query and, for receivers, the decodes into the job, so a setter called later has
 * no effect on a comparison already begun. The job works with one of three sources and returns a
 * continuation that emits finished. Each comparison has its own stop flag and its own number: the
 * flag ends the work early, the number keeps a replaced comparison's result from being shown.
 */
#include "compare/compare_controller.h"

#include "compare/compare_pairing.h"
#include "compare/compare_sources.h"
#include "history/history_store.h"

#include <QFileInfo>

namespace spotmira {

QStringList CompareController::receiverIds() const
{
    QStringList ids;
    if (!m_received)
        return ids;
    for (const ReceivedSpot &decode : m_received()) {
        if (!decode.receiver.isEmpty())
            ids << decode.receiver;
    }
    ids.sort();
    ids.removeDuplicates();
    return ids;
}

CompareController::CompareController(QObject *parent)
    : QObject(parent), m_stop(std::make_shared<std::atomic_bool>(false)), m_jobs(this),
      m_lane(m_jobs.newLane())
{
    // Lets the result travel through a queued connection as well, which needs the type registered.
    qRegisterMetaType<spotmira::CompareResult>();
}

CompareController::~CompareController()
{
    // Raised before the close, so that a running comparison has already been told to end.
    m_stop->store(true);
    m_jobs.close();
}

void CompareController::setServer(const QString &address, const ClickHouseLogin &login,
                                  int pagePauseMs)
{
    m_serverAddress = address;
    m_serverLogin = login;
    m_pagePauseMs = pagePauseMs;
}

void CompareController::cancel()
{
    m_stop->store(true);
}

void CompareController::compare(const CompareQuery &asked, Source source)
{
    cancel();
    // A new flag, not the old one cleared: the earlier job holds its own pointer to the old flag
    // and must go on seeing it raised.
    m_stop = std::make_shared<std::atomic_bool>(false);
    const quint64 id = ++m_current;
    const CompareQuery query = asked.normalised();
    // Answered at once, without a job. The number has already moved on, so an earlier comparison's
    // result is dropped here too.
    if (const QString failure = query.failure(); !failure.isEmpty()) {
        CompareResult result;
        result.query = query;
        result.failure = failure;
        emit finished(result);
        return;
    }
    // Fetched here, on the caller's thread, and moved into the job; the source function is not
    // called from the lane.
    ReceivedSpots received;
    if (source == Source::Receivers && m_received)
        received = m_received();
    const QString historyPath = m_historyPath;
    const QString address = m_serverAddress;
    const ClickHouseLogin login = m_serverLogin;
    const int pause = m_pagePauseMs;
    const std::shared_ptr<std::atomic_bool> stop = m_stop;
    ++m_running;
    const auto told = [this](const QString &text) {
        m_jobs.post([this, text] { emit progress(text); });
    };
    const bool queued = m_lane.queue([=, this, received = std::move(received)](
                                         const std::atomic_bool &cancelled)
                                         -> BackgroundJobs::Continuation {
        CompareResult result;
        result.query = query;
        if (cancelled.load() || stop->load()) {
            result.failure = QStringLiteral("Cancelled.");
        } else if (source == Source::Receivers) {
            result = pairReceived(received, query);
        } else if (source == Source::History) {
            HistoryStore store;
            store.setBusyTimeout(HistoryStore::ReadBusyTimeoutMs);
            store.setStop([&cancelled, stop] { return cancelled.load() || stop->load(); });
            QString failure;
            if (historyPath.isEmpty() || !QFileInfo::exists(historyPath))
                failure = QStringLiteral("There is no history file yet: the history keeps the "
                                         "spots of each fetch once it is on.");
            else if (const QString opened = store.open(historyPath); !opened.isEmpty())
                failure = QStringLiteral("The history could not be opened: %1").arg(opened);
            if (failure.isEmpty()) {
                told(QStringLiteral("Comparing over the history..."));
                result = CompareSources::fromHistory(store, query);
            } else {
                result.failure = failure;
            }
        } else if (const QString bad = ClickHouseClient::addressFailure(address); !bad.isEmpty()) {
            result.failure = QStringLiteral("The server's address is not usable: %1").arg(bad);
        } else {
            const ClickHouseClient server(address, login);
            result = CompareSources::fromServer(
                server, query, stop.get(), pause, [&told](int page, int pages) {
                    told(
                        QStringLiteral("Asking the server: week %1 of %2...").arg(page).arg(pages));
                });
        }
        // Pairing the receivers' decodes never looks at the flag, so a cancel during it takes
        // effect here and its finished pairs are thrown away.
        if (stop->load() && result.failure.isEmpty()) {
            result.pairs.clear();
            result.failure = QStringLiteral("Cancelled.");
        }
        return [this, id, result] {
            --m_running;
            // A comparison that another one replaced has nothing left to show.
            if (id == m_current)
                emit finished(result);
        };
    });
    // Without a job no continuation lowers the count, and isBusy would stay true.
    if (!queued)
        --m_running;
}

} // namespace spotmira
