#pragma once

#include "spots/sorted_text_list.h"
#include "spots/spot.h"
#include "view/spot_grid_model.h"

#include <QDateTime>
#include <QMultiHash>

namespace spotmira {

// The alert list: alert lines sorted and free of duplicates ignoring case, each beginning
// with the alert's date-time as its first comma field. It also answers whether a held line
// contains a given alert line without reading the whole list: painting asks that for
// every alert row it draws.
class AlertList : public SortedTextList {
public:
    bool add(const QString &line);
    void assign(const QStringList &lines);
    qsizetype removeIf(const std::function<bool(const QString &)> &predicate);
    void clear();

    // Whether a held line contains `text` (case counts), as a scan of every line would
    // tell.
    bool anyContains(const QString &text) const;

private:
    void index(const QString &line);
    void reindex();

    // A held line of exactly five commas contains a text of five commas only when both
    // have the same middle (first comma to last), the line's first field ends with the
    // text's and its last field begins with the text's. Lines with more commas are
    // searched one by one (an alert line has five, so they are rare).
    QMultiHash<QString, QString> m_byMiddle;
    QStringList m_manyCommas;
};

// Whether an alert-list line is one of an opening's, its start ("<date time>,6 m open IO-JN
// since 14:20 UTC: ...") or its end ("<date time>,6 m IO-JN closed at 15:05 UTC after 45 min"):
// these are told by the openings, never planned as the newest spot alert.
bool isOpeningLine(QStringView line);

// The alert-list line of a single-band grid row: date-time, reported call, frequency,
// SNR "dBm", reporter call and "Km. " after the kilometres.
QString alertListLine(const QStringList &rowCells);
// The same line of a spot: its time, calls, frequency, SNR and distance by their meaning.
QString alertListLine(const Spot &spot);

// An alert-list line in words, for where it reaches the user (notification, status line):
// "2026-12-15 14:20,Q1ABC,50.294512,+3dBm,Q2XYZ,1000Km. " gives "6 m: Q1ABC heard by Q2XYZ,
// 1,000 km, +3 dB, 14:20 UTC". The SNR is in dB whatever the line calls it, thousands are
// separated by "," in any locale, and a frequency outside every band is given in MHz. A
// beacon-watch or opening alert is said in words as well ("Beacon watch: Q1ABC has not been
// heard since 10:46 UTC", "Opening on 6 m between IO and JN since 14:02 UTC: ..."); any other
// text, or a line that does not read, comes back as it is.
QString alertInWords(const QString &alertLine);

// Adds a painted alert row's line to the alert list: only a row above the lines slider's
// value, and only when no line held (with at least 2 held) contains it. Returns whether
// the list grew.
bool recordAlertRow(AlertList &alerts, int row, const QStringList &rowCells, int linesSlider);

class SingleBandRows;

// Offers each shown single-band row (source row r is grid row r + 1) whose flags make it an
// alert to record (recordsAlert) to the alert list, by the rule of recordAlertRow. Returns how
// many lines were added; `added`, when given, receives them in order.
int recordAlertRows(AlertList &alerts, const SingleBandRows &rows, const QString &bandText,
                    bool farTicked, bool farAllBands, int linesSlider,
                    QStringList *added = nullptr);
// The decision of recordAlertRows without the list: the alert-list lines of the rows it
// offers, in row order. A pure function, so it may run where the refresh runs.
QStringList alertRowLines(const SingleBandRows &rows, const QString &bandText, bool farTicked,
                          bool farAllBands, int linesSlider);
// Records the lines alertRowLines chose, each unless a line held contains it, as
// recordAlertRows does. Returns how many were added; `added` receives them in order.
int recordAlertLines(AlertList &alerts, const QStringList &lines, QStringList *added = nullptr);

// Removes the lines whose first field, read as a date-time, lies more than 7 days before
// `nowUtc`. A line whose first field is no date-time is kept. Returns how many went.
qsizetype trimAlertLines(AlertList &alerts, const QDateTime &nowUtc);

} // namespace spotmira
