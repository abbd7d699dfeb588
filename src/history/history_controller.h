#pragma once

#include "history/history_charts.h"
#include "spots/spot_fetch.h"
#include "spots/spot_line.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class QTimer;

namespace spotmira {

class HistoryStore;

// Keeps every fetched spot in the history file, prunes it to the retention and answers the
// charts, all on a thread of its own: the window never waits for the disk. A file that
// cannot be opened or written is reported through `fileWritten` and tried again at the next
// fetch; the program goes on without history meanwhile.
class HistoryController : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultDays = 30;
    // Pruning runs at start, when the retention changes and then every hour.
    static constexpr int PruneIntervalMs = 3600 * 1000;

    // The history file in `folder`; `days` of spots kept, 0 none.
    HistoryController(const QString &folder, int days, QObject *parent = nullptr);
    // Lets the write under way end, then closes the file.
    ~HistoryController() override;

    QString path() const { return m_path; }
    int retentionDays() const { return m_days; }
    void setRetentionDays(int days);
    // The time that retention counts back from (tests set it).
    void setNow(std::function<qint64()> now);

    // Every spot of a fetch, in one transaction.
    void storeFetch(const SpotList &spots, SpotSource source);
    // Answers with `chartsReady`.
    void requestCharts(const HistoryQuery &query);
    // Copies to the user's ClickHouse server what it lacks of the history; answers with
    // `exportFinished`, whose summary says what was sent.
    void exportTo(const QString &address);
    void prune();
    // Runs `work` on the history thread with the file open, or with none when there is no
    // file or it cannot be opened (no file is made for it). `work` must not reach this object.
    void withStore(std::function<void(HistoryStore *store)> work);

signals:
    // The file's state after each write: an empty error when it worked.
    void fileWritten(const QString &path, const QString &error);
    // A fetch's spots were stored; `added` are new to the file.
    void stored(qsizetype added);
    void chartsReady(const spotmira::HistoryCharts &charts);
    void exportProgress(qint64 sent);
    void exportFinished(const QString &failure, qint64 sent, const QString &summary);

private:
    // Runs `work` on the history thread with the store open (or the reason it is not).
    void onStoreThread(std::function<void(HistoryStore &, const QString &openFailure)> work,
                       bool create = true);
    // Runs `call` on this object's thread.
    void back(std::function<void()> call);

    QString m_path;
    int m_days;
    QThread m_thread;
    QObject *m_worker = nullptr;
    std::unique_ptr<HistoryStore> m_store;
    std::shared_ptr<std::atomic_bool> m_stop;
    std::function<qint64()> m_now;
    QTimer *m_pruneTimer = nullptr;
};

} // namespace spotmira

Q_DECLARE_METATYPE(spotmira::HistoryCharts)
