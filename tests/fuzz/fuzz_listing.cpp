// libFuzzer target for the spot path: the listing parser (from bytes and from lines), the
// row reader, the field splitter and the spot-line readers (date-times, own-spot lines,
// both refresh views, the summary's opening of a spots file), each checked against the
// plain reference. Any difference aborts.
#include "platform/date_time_text.h"
#include "reference/reference_spot_path.h"
#include "spots/extract_field.h"
#include "spots/my_spots.h"
#include "spots/spot_table_parser.h"
#include "spots/text_file.h"
#include "summary/summary_builder.h"
#include "view/refresh_engine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace spotmira;

namespace {

void require(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "fast and reference differ: %s\n", what);
        std::abort();
    }
}

void fuzzPage(const QByteArray &page)
{
    const QStringList lines = TextFile::splitLines(page);
    require(lines == reference::splitLines(page), "splitLines");
    SpotList plain;
    const bool plainParsed = reference::parseSpotTable(lines, plain);
    SpotList fromLines;
    const bool linesParsed = ParseSpotTable(lines, fromLines) == SpotTableOutcome::Parsed;
    SpotList fromBytes;
    const bool bytesParsed =
        ParseSpotTable(QByteArrayView(page), fromBytes) == SpotTableOutcome::Parsed;
    require(linesParsed == plainParsed && bytesParsed == plainParsed, "page outcome");
    require(fromLines == plain && fromBytes == plain, "page spots");
    for (const QString &line : lines)
        require(ParseSpotRow(line) == reference::parseSpotRow(line), "row");
}

void fuzzSpotLine(const QString &line)
{
    std::array<QStringView, 14> fields;
    SplitFields(line, QLatin1Char(','), fields);
    for (quint8 i = 0; i <= fields.size() + 1; ++i) {
        const QString plain = reference::ExtractField(line, QLatin1Char(','), i);
        require(ExtractField(line, QLatin1Char(','), i) == plain, "ExtractField");
        if (i >= 1 && i <= fields.size())
            require(fields[i - 1] == plain, "SplitFields");
    }
    const QString first = reference::ExtractField(line, QLatin1Char(','), 1);
    require(DateTimeText::parseUtc(first) == reference::parseDateTime(first), "parseUtc");
    require(DateTimeText::parse(first).has_value() == reference::parseDateTime(first).has_value(),
            "parse");
    require(spotTime(first) == reference::spotTime(first), "spotTime");
    require(MySpotsLine(line, false) == reference::mySpotsLine(line, false), "own spot");
    require(MySpotsLine(line, true) == reference::mySpotsLine(line, true), "own spot, all bands");
}

// The settings come from the input's first bytes, so that every rule gets its turn.
RefreshSettings settingsFrom(const QByteArray &data)
{
    const auto byte = [&data](int i) { return i < data.size() ? quint8(data.at(i)) : quint8(0); };
    static const char *const Filters[] = {"",      "K",      "k", "VK*", "*", "K,W, N,VK,ZL,G,DL",
                                          "R1,R2", " K , ,W"};
    RefreshSettings s;
    s.band = QStringLiteral("20");
    s.filter.spotted = QLatin1String(Filters[byte(0) % 8]);
    s.filter.spotter = QLatin1String(Filters[byte(0) / 8 % 8]);
    s.filter.logic = byte(1) & 1 ? QStringLiteral("AND") : QStringLiteral("OR");
    s.filter.exclusion = QLatin1String(Filters[byte(1) / 2 % 8]);
    s.timeWindow = byte(2) & 1;
    s.elapsedMinutes = 1 + byte(3) * 7;
    s.linesLimit = byte(2) & 2;
    s.linesMax = 1 + byte(4);
    s.vhfControlsShown = byte(2) & 4;
    s.vhfDistMode = byte(2) & 8;
    s.minDistanceSlider = byte(5) % 100;
    s.maxDistanceSlider = byte(6) % 100;
    s.snrAlert = byte(2) & 16;
    s.snrSlider = byte(7) % 60;
    s.far = byte(2) & 32;
    s.farSlider = byte(8);
    s.callSign = byte(2) & 64 ? QStringLiteral("Q1A") : QString();
    s.lastFetchBand = byte(2) & 128 ? QStringLiteral("MyCall") : s.band;
    return s;
}

void fuzzRefresh(const QByteArray &data, const SpotList &spots)
{
    const RefreshSettings s = settingsFrom(data);
    const QDateTime now(QDate(2026, 12, 15), QTime(10, 30), Qt::UTC);
    const SingleBandResult fast = refreshSingleBand(spots, s, now);
    const SingleBandResult plain = reference::refreshSingleBand(spots, s, now);
    require(fast.rows == plain.rows && fast.diagnostic == plain.diagnostic &&
                fast.alertBody == plain.alertBody && fast.currentAlert == plain.currentAlert &&
                fast.mySpots == plain.mySpots && fast.stoppedEarly == plain.stoppedEarly,
            "single-band refresh");

    AllBandsTable table;
    reference::AllBandsTable plainTable;
    table.restart();
    plainTable.restart();
    for (int round = 0; round < 2; ++round) {
        const AllBandsTable::Result a = table.refresh(spots, s);
        const AllBandsTable::Result b = plainTable.refresh(spots, s);
        require(a.firstSpotTime == b.firstSpotTime && a.lastSpotTime == b.lastSpotTime &&
                    a.rowCount == b.rowCount && a.mySpots == b.mySpots,
                "all-bands result");
        for (int k = 0; k < AllBandsTable::Columns; ++k)
            require(table.column(k) == plainTable.column(k) &&
                        table.fillCounter(k) == plainTable.fillCounter(k),
                    "all-bands columns");
    }
}

// The input as a spots file opened in the summary.
void fuzzSummary(const QByteArray &file, const SpotList &lines)
{
    const QStringList plain = reference::summaryRecords(lines);
    require(summaryRecords(lines) == plain, "summary records from lines");
    const SummaryRecords records(file);
    require(records.size() == plain.size(), "summary record count");
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const std::string_view line = records.lines()[size_t(i)];
        require(QString::fromLatin1(line.data(), qsizetype(line.size())) == plain.at(i),
                "summary records from bytes");
    }
    const reference::Summary expected = reference::buildSummary(plain);
    SummaryBuilder fromFile;
    fromFile.build(records);
    require(fromFile.rows() == expected.rows && fromFile.totals() == expected.totals &&
                fromFile.records() == expected.records &&
                fromFile.uniqueCalls() == expected.uniqueCalls &&
                fromFile.currentCall() == expected.currentCall &&
                fromFile.firstEntry() == expected.firstEntry &&
                fromFile.lastEntry() == expected.lastEntry,
            "summary");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    fuzzPage(bytes);
    const SpotList spots = TextFile::splitLines(bytes);
    for (const QString &line : spots)
        fuzzSpotLine(line);
    fuzzRefresh(bytes, spots);
    fuzzSummary(bytes, spots);
    return 0;
}
