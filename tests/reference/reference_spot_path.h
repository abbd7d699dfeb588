#pragma once

// The spot path as first written: plain, slow and obviously right. The differential tests
// hold the fast code to these results on generated pages and spot lists.
#include "spots/sorted_text_list.h"
#include "summary/summary_builder.h"
#include "view/refresh_engine.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

namespace spotmira::reference {

// The band rules as first written, each in a list of its own: the all-bands column of a
// frequency in MHz and the summary column of a frequency text.
int bandIndex(double megahertz);
int bandColumnOf(const QString &frequency);

QString ExtractField(const QString &text, QChar separator, quint8 index);
QStringList splitLines(const QByteArray &bytes);
bool parseSpotTable(const QStringList &pageLines, SpotList &spots);
QString parseSpotRow(const QString &rowLine);
std::optional<QDateTime> parseDateTime(const QString &text);
QDateTime spotTime(const QString &text);
bool callSignShown(const QString &reported, const QString &reporter, const CallFilter &filter,
                   bool singleBand, bool myCallMode);
QString mySpotsLine(const QString &spotLine, bool allBandsView);

// The twelve cells of a spot line by their meaning, trimmed: the line's end dropped, the
// empty grid put back where the power stands in its place, then twelve cells with a number
// last, or a mode (a letter first) after them and perhaps a version. None for a line of
// another form.
std::optional<QStringList> spotCells(const QString &line);

// The single-band refresh as first written, every row as its texts.
struct SingleBandResult {
    QVector<QStringList> rows;
    QString diagnostic;
    QStringList alertBody;
    QString currentAlert;
    // The own-spot lines (single-band form) of the user's spots met on the way.
    QStringList mySpots;
    bool stoppedEarly = false;
};
SingleBandResult refreshSingleBand(const SpotList &spots, const RefreshSettings &settings,
                                   const QDateTime &nowUtc);

// Adds a painted alert row's line unless a held line contains it: every line is read.
bool recordAlertRow(SortedTextList &alerts, int row, const QStringList &rowCells, int linesSlider);

// The spots file's lines sorted by the collator alone, duplicates dropped.
QStringList summaryRecords(const QStringList &fileLines);

// The summary as first built: every field cut from the record's start, counts kept as
// texts, a row's grid and distance rewritten for every record.
struct Summary {
    QVector<QStringList> rows;
    std::array<int, SummaryColumn::Error> totals = {};
    int records = 0;
    int uniqueCalls = 0;
    QString currentCall;
    QString firstEntry;
    QString lastEntry;
};
Summary buildSummary(const QStringList &records);

class AllBandsTable {
public:
    static constexpr int Columns = spotmira::AllBandsTable::Columns;
    void restart()
    {
        m_fill.fill(1);
        for (QStringList &column : m_columns)
            column.clear();
    }
    const QStringList &column(int index) const { return m_columns[index]; }
    int fillCounter(int index) const { return m_fill[index]; }
    struct Result {
        QString firstSpotTime;
        QString lastSpotTime;
        int rowCount = 1;
        // The own-spot lines (all-bands form) of the user's spots met on the way.
        QStringList mySpots;
    };
    Result refresh(const SpotList &spots, const RefreshSettings &settings);

private:
    void setCell(int column, int row, const QString &text);

    std::array<int, spotmira::AllBandsTable::Counters> m_fill = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                                 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::array<QStringList, Columns> m_columns;
};

} // namespace spotmira::reference
