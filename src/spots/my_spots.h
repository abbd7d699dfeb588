#pragma once

#include "spots/spot.h"
#include "spots/spot_numbers.h"

#include <QSet>

#include <QString>
#include <QStringList>

namespace spotmira {

// The line kept in the spots file for one of the user's own spots: its cells 1 (date-time),
// 2 (reported call), 3 (MHz), 4 (SNR), 9 (reporter), 10 (reporter grid) and 11 (km) as
// received, each followed by ",". In the single-band view the cells are trimmed and the
// date-time follows again in the regional format; in the all-bands view the cells stand as
// they are and nothing follows. `regionalTimes`, when given, keeps each time's regional text
// for the next spots of the same list (the keys view the spots, which must outlive it).
QString MySpotsLine(const Spot &spot, bool allBandsView,
                    TextMemo<QString> *regionalTimes = nullptr);

// What makes a spots-file line one spot: its time, reported call, reporter and band. The
// two views write the same spot in different forms, and two sources may both bring it.
QString mySpotKey(const QString &mySpotsLine);

// The user's own spots as kept in the spots file: sorted by a case-insensitive comparison
// of whole lines, one line per spot whatever view or source brought it.
class MySpotsList {
public:
    // Replaces the contents with a spots file's lines; of lines of the same spot the first
    // read is kept.
    void assign(const QStringList &lines);
    // Adds the line unless it holds the same spot; returns whether it was added.
    bool add(const QString &line);
    // Adds each line that holds a new spot, merged in one pass (a large spots file is not
    // shifted once per line); returns how many were added.
    qsizetype addAll(const QStringList &lines);
    // Adds each spot not yet held, as the line of the view given; returns how many were added.
    qsizetype addAll(const QList<Spot> &spots, bool allBandsView);

    qsizetype count() const { return m_lines.size(); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    const QString &at(qsizetype i) const { return m_lines.at(i); }
    const QStringList &lines() const { return m_lines; }

private:
    // Merges lines not yet held, each with its key.
    qsizetype merge(QStringList fresh);

    QStringList m_lines;
    QSet<QString> m_keys;
};

} // namespace spotmira
