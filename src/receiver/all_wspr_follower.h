#pragma once

#include "receiver/received_spot.h"
#include "receiver/refusal_tally.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

namespace spotmira {

class Clock;

// Follows the ALL_WSPR.TXT file that wsprd and WSJT-X append to, like "tail -F": from the
// file's end at start (a file that is not there yet is read from its start once it comes),
// only whole lines, from the start again once the file is truncated or replaced by another
// (its inode changes). The file is looked at by a timer on the thread of the follower, and
// held open only while it is read. Each poll's decodes are one `received`; the reporter of
// every spot is the call and locator given for this receiver.
class AllWsprFollower : public QObject {
    Q_OBJECT
public:
    AllWsprFollower(const QString &path, const QString &rxCall, const QString &rxGrid,
                    QObject *parent = nullptr);
    ~AllWsprFollower() override;

    // Why `path` cannot be followed ("no such folder", "a folder, not a file"...); empty
    // when it can, or when it is empty (nothing is followed then). A file that is not there
    // yet can be followed.
    static QString pathProblem(const QString &path);

    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    // How often the file is looked at; one second unless set.
    void setPollInterval(int milliseconds) { m_timer.setInterval(milliseconds); }
    // The clock that dates the spots ahead of it (refused) and the refusals' telling; the
    // system's unless set. It must outlive the follower.
    void setClock(const Clock *clock) { m_clock = clock; }

    const QString &path() const { return m_path; }
    // Lines read since start: decodes, lines skipped (WSJT-X's own transmissions, blank
    // lines) and lines refused (no form of wsprd's, values out of range, too long).
    qint64 decodes() const { return m_decodes; }
    qint64 skippedLines() const { return m_skipped; }
    qint64 refusedLines() const { return m_refusals.total(); }

    // Reads what was appended since the last look; the timer calls it.
    void poll();

signals:
    void received(const spotmira::ReceivedSpots &spots);
    // What the follower does now, for the status line and the log: "Following PATH",
    // "Waiting for PATH: ...", a replacement or truncation, lines refused (at most once a
    // minute), "Stopped following PATH".
    void stateChanged(const QString &state);

private:
    void setState(const QString &state);
    void readLines(ReceivedSpots &spots);
    void tellRefusals(qint64 nowSeconds);

    QString m_path;
    QString m_rxCall;
    QString m_rxGrid;
    const Clock *m_clock = nullptr;
    QTimer m_timer;
    QString m_state;

    // The file read: its inode and device, and how far it was read.
    bool m_known = false;
    quint64 m_inode = 0;
    quint64 m_device = 0;
    qint64 m_offset = 0;
    // The last line's bytes read so far, its end of line still to come.
    QByteArray m_partial;
    // The line being read was begun before the follower looked: its rest is not read.
    bool m_skipToLineEnd = false;

    qint64 m_decodes = 0;
    qint64 m_skipped = 0;
    RefusalTally m_refusals;
    // Refusals not yet told, the last one's reason, and when they were last told.
};

} // namespace spotmira
