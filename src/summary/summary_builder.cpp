#include "summary/summary_builder.h"

#include "spots/extract_field.h"

#include <QCollator>

#include <algorithm>
#include <optional>

namespace spotmira {

namespace {

QString field(const QString &line, quint8 index)
{
    return ExtractField(line, QLatin1Char(','), index);
}

// Blanks and control characters at both ends removed.
QString trimmedCall(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).unicode() <= 0x20)
        ++start;
    while (end > start && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(start, end - start);
}

void addOne(QString &cell)
{
    cell = QString::number(cell.toInt() + 1);
}

std::optional<int> wholeNumber(const QString &cell)
{
    if (cell.isEmpty())
        return 0;
    bool ok = false;
    const int value = cell.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

const QStringList &summaryHeadings()
{
    static const QStringList Headings = {
        QStringLiteral("Spotter"), QStringLiteral("160M"), QStringLiteral("80M"),
        QStringLiteral("60M"),     QStringLiteral("40M"),  QStringLiteral("30M"),
        QStringLiteral("20M"),     QStringLiteral("17M"),  QStringLiteral("15M"),
        QStringLiteral("12M"),     QStringLiteral("10M"),  QStringLiteral("6M"),
        QStringLiteral("4M"),      QStringLiteral("2M"),   QStringLiteral("432"),
        QStringLiteral("Error"),   QStringLiteral("Grid"), QStringLiteral("KM")};
    return Headings;
}

int BandColumnOf(const QString &frequency)
{
    // WSPR on 80 m and 40 m sits 1.4 to 1.6 kHz above the dial (3.5686, 7.0386 MHz), so
    // its spots read 3.570x and 7.040x.
    static const std::pair<const char *, int> Prefixes[] = {
        {"1.83", 1},   {"3.56", 2},   {"3.57", 2},   {"5.28", 3},  {"7.03", 4},  {"7.04", 4},
        {"10.1", 5},   {"14.09", 6},  {"18.10", 7},  {"21.09", 8}, {"24.92", 9}, {"28.12", 10},
        {"50.29", 11}, {"70.09", 12}, {"144.4", 13}, {"432.", 14}};
    for (const auto &[prefix, column] : Prefixes) {
        if (frequency.startsWith(QLatin1String(prefix)))
            return column;
    }
    return SummaryColumn::Error;
}

QStringList summaryRecords(const QStringList &fileLines)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QStringList records = fileLines;
    std::stable_sort(
        records.begin(), records.end(),
        [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    records.erase(std::unique(records.begin(), records.end(),
                              [&collator](const QString &a, const QString &b) {
                                  return collator.compare(a, b) == 0;
                              }),
                  records.end());
    return records;
}

void SummaryBuilder::count(const QString &call, const QString &record)
{
    const int band = BandColumnOf(field(record, 3));
    auto known = m_rowOfCall.constFind(call);
    if (known == m_rowOfCall.constEnd()) {
        known = m_rowOfCall.insert(call, int(m_rows.size()));
        QStringList row(SummaryColumn::Count);
        row[SummaryColumn::Spotter] = call;
        m_rows << row;
    }
    QStringList &row = m_rows[*known];
    addOne(row[band]);
    row[SummaryColumn::Grid] = field(record, 6);
    row[SummaryColumn::Km] = field(record, 7);
    ++m_totals[band - 1];
}

void SummaryBuilder::build(const QStringList &records, const Progress &progress)
{
    *this = SummaryBuilder();
    if (records.isEmpty())
        return;
    m_firstEntry = field(records.first(), 1);
    m_lastEntry = field(records.last(), 1);
    m_rows.reserve(records.size() / 4);
    // The first record's call is taken as it stands, every later one trimmed.
    m_currentCall = field(records.first(), 5);
    count(m_currentCall, records.first());
    m_records = 1;
    for (int i = 1; i < records.size(); ++i) {
        m_currentCall = trimmedCall(field(records.at(i), 5));
        m_records = i + 1;
        count(m_currentCall, records.at(i));
        if (progress)
            progress(i);
    }
}

int SummarySorter::compare(int column, const QStringList &a, const QStringList &b) const
{
    const QString &x = a.at(column);
    const QString &y = b.at(column);
    if (column >= SummaryColumn::FirstBand && column <= SummaryColumn::Error) {
        const int p = wholeNumber(x).value_or(0);
        const int q = wholeNumber(y).value_or(0);
        return p == q ? 0 : (p > q ? -1 : 1);
    }
    int order = 0;
    if (column == SummaryColumn::Km) {
        const int p = wholeNumber(x).value_or(0);
        const int q = wholeNumber(y).value_or(0);
        order = p == q ? 0 : (p < q ? -1 : 1);
    } else {
        order = x.compare(y, Qt::CaseSensitive);
        order = order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    return m_descending ? -order : order;
}

std::optional<QString> SummarySorter::sortByHeading(QVector<QStringList> &rows, int column)
{
    const bool numeric = column >= SummaryColumn::FirstBand && column != SummaryColumn::Grid;
    if (numeric) {
        for (const QStringList &row : rows) {
            if (!wholeNumber(row.at(column)))
                return row.at(column);
        }
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [this, column](const QStringList &a, const QStringList &b) {
                         return compare(column, a, b) < 0;
                     });
    if (column == SummaryColumn::Spotter || column == SummaryColumn::Grid ||
        column == SummaryColumn::Km)
        m_descending = !m_descending;
    if (column != m_lastSorted)
        m_descending = true;
    m_lastSorted = column;
    return std::nullopt;
}

QString ColumnCaption(int column)
{
    static const char *const Captions[] = {
        "Callsign", "160M", "80M", "60M", "40M", "30M",  "20M",   "17M",   "15M",
        "12M",      "10M",  "6M",  "4M",  "2M",  "70CM", "Error", "Grids", "Dist(KM)"};
    if (column < 0 || column >= SummaryColumn::Count)
        return {};
    return QLatin1String(Captions[column]);
}

QString summaryExportName(int column)
{
    return ColumnCaption(column) + QStringLiteral(" Spots Summary.txt");
}

QStringList summaryExportLines(const QVector<QStringList> &rows, const QStringList &totals,
                               const QString &records, const QString &uniqueCalls,
                               const QString &firstEntry, const QString &lastEntry)
{
    QStringList lines{summaryHeadings().join(QLatin1Char(','))};
    for (const QStringList &row : rows) {
        QString line;
        for (const QString &cell : row)
            line += cell + QLatin1Char(',');
        if (!line.contains(QLatin1String("Spotter")))
            lines << line;
    }
    QString total = QStringLiteral("Totals,");
    for (const QString &box : totals)
        total += box + QLatin1Char(',');
    lines << total;
    lines << QStringLiteral("Record Count:") + records + QStringLiteral(", Unique callsigns: ") +
                 uniqueCalls;
    lines << QStringLiteral("Start:") + firstEntry + QStringLiteral(", Finish: ") + lastEntry;
    return lines;
}

} // namespace spotmira
