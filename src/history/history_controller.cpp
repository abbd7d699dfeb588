#include "history/history_controller.h"

#include "history/clickhouse_client.h"
#include "history/clickhouse_history.h"
#include "history/history_store.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace spotmira {

HistoryController::HistoryController(const QString &folder, int days, QObject *parent)
    : QObject(parent), m_path(QDir(folder).filePath(HistoryStore::fileName())),
      m_days(std::max(0, days)), m_store(std::make_unique<HistoryStore>()),
      m_stop(std::make_shared<std::atomic_bool>(false)),
      m_now([] { return QDateTime::currentSecsSinceEpoch(); })
{
    qRegisterMetaType<HistoryCharts>();
    m_thread.setObjectName(QStringLiteral("history"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start(QThread::LowPriority);

    m_pruneTimer = new QTimer(this);
    m_pruneTimer->setInterval(PruneIntervalMs);
    connect(m_pruneTimer, &QTimer::timeout, this, &HistoryController::prune);
    m_pruneTimer->start();
    prune();
}

HistoryController::~HistoryController()
{
    // Pruning and an export stop between two transactions; a fetch's write ends first.
    m_stop->store(true);
    QMetaObject::invokeMethod(
        m_worker,
        [store = m_store.get()] {
            store->close();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    m_thread.wait();
}

void HistoryController::setNow(std::function<qint64()> now)
{
    m_now = std::move(now);
}

void HistoryController::setRetentionDays(int days)
{
    days = std::max(0, days);
    if (days == m_days)
        return;
    m_days = days;
    prune();
}

void HistoryController::back(std::function<void()> call)
{
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void HistoryController::onStoreThread(
    std::function<void(HistoryStore &, const QString &openFailure)> work, bool create)
{
    QMetaObject::invokeMethod(
        m_worker,
        [store = m_store.get(), path = m_path, work = std::move(work), create] {
            // A failed open is tried again by the next piece of work: the disk may have room
            // again, or the other copy's newer file may be gone. Only a fetch makes the file:
            // a copy that never fetched leaves no file behind.
            QString failure;
            if (!store->isOpen() && (create || QFileInfo::exists(path)))
                failure = store->open(path);
            work(*store, failure);
        },
        Qt::QueuedConnection);
}

void HistoryController::storeFetch(const SpotList &spots, SpotSource source)
{
    if (m_days == 0)
        return;
    onStoreThread([this, spots, source](HistoryStore &store, const QString &openFailure) {
        QString failure = openFailure;
        qsizetype added = 0;
        if (failure.isEmpty()) {
            QList<HistorySpot> rows;
            rows.reserve(spots.size());
            for (const QString &line : spots) {
                if (const std::optional<HistorySpot> spot = historySpotOf(line, source))
                    rows << *spot;
            }
            const HistoryStore::Written written = store.store(rows);
            failure = written.failure;
            added = written.added;
            // A file gone bad is opened afresh next time.
            if (!failure.isEmpty())
                store.close();
        }
        back([this, failure, added] {
            emit fileWritten(m_path, failure.isEmpty() ? QString()
                                                       : failure + QStringLiteral("; history off"));
            if (failure.isEmpty())
                emit stored(added);
        });
    });
}

void HistoryController::prune()
{
    const qint64 cutoff =
        m_days == 0 ? std::numeric_limits<qint64>::max() : m_now() - qint64(m_days) * 24 * 3600;
    onStoreThread(
        [this, cutoff, stop = m_stop](HistoryStore &store, const QString &openFailure) {
            if (!openFailure.isEmpty()) {
                back([this, openFailure] {
                    emit fileWritten(m_path, openFailure + QStringLiteral("; history off"));
                });
                return;
            }
            if (!store.isOpen())
                return;
            const HistoryStore::Pruned pruned = store.prune(cutoff, stop.get());
            if (!pruned.failure.isEmpty()) {
                store.close();
                back([this, failure = pruned.failure] {
                    emit fileWritten(m_path, failure + QStringLiteral("; history off"));
                });
            }
        },
        false);
}

void HistoryController::withStore(std::function<void(HistoryStore *store)> work)
{
    onStoreThread(
        [work = std::move(work)](HistoryStore &store, const QString &openFailure) {
            work(openFailure.isEmpty() && store.isOpen() ? &store : nullptr);
        },
        false);
}

void HistoryController::requestCharts(const HistoryQuery &query)
{
    onStoreThread(
        [this, query](HistoryStore &store, const QString &openFailure) {
            HistoryCharts charts;
            charts.query = query;
            if (!openFailure.isEmpty())
                charts.failure = openFailure;
            else if (store.isOpen())
                charts = store.charts(query);
            back([this, charts] { emit chartsReady(charts); });
        },
        false);
}

void HistoryController::exportTo(const QString &address)
{
    const qint64 now = m_now();
    onStoreThread(
        [this, address, now, stop = m_stop](HistoryStore &store, const QString &openFailure) {
            if (!openFailure.isEmpty()) {
                back([this, openFailure] { emit exportFinished(openFailure, 0, QString()); });
                return;
            }
            if (!store.isOpen()) {
                back([this] {
                    emit exportFinished(QStringLiteral("no spots kept yet"), 0, QString());
                });
                return;
            }
            const ClickHouseClient server(address);
            const ClickHouseHistory::Exported exported =
                ClickHouseHistory::exportStore(store, server, now, stop.get(), [this](qint64 sent) {
                    back([this, sent] { emit exportProgress(sent); });
                });
            back([this, exported] {
                emit exportFinished(exported.failure, exported.sent, exported.summary());
            });
        },
        false);
}

} // namespace spotmira
