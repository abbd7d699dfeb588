// libFuzzer target for the listing: the listing parser (from bytes and from lines), the row
// reader, the field splitter and the spot-line readers (date-times, own-spot lines, the
// cells of either page form, both refresh views), each checked against the plain reference.
// Any difference aborts.
#include "fuzz_check.h"
#include "platform/date_time_text.h"
#include "reference/reference_spot_path.h"
#include "spots/extract_field.h"
#include "spots/my_spots.h"
#include "spots/spot_table_parser.h"
#include "spots/text_file.h"
#include "view/refresh_engine.h"

#include <cstdint>

using namespace spotmira;
using spotmira::fuzz::require;

namespace {

// The row reader, the spot-line readers and the refresh see the first lines only: their rules
// are per line, and a short list keeps the runs fast (the page parser sees every line).
constexpr qsizetype MaxSpotLines = 12;

// Returns the page's spot lines.
SpotList fuzzPage(const QByteArray &page)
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
    for (const QString &line : lines.first(std::min(lines.size(), MaxSpotLines)))
        require(ParseSpotRow(line) == reference::parseSpotRow(line), "row");
    return plain;
}

// The cells of a spot line by the plain rule, one list of texts: the line's end dropped, the
// empty grid put back where the power stands in its place, then twelve cells with a number
// last, or a mode (a letter first) after them and perhaps a version.
std::optional<QStringList> plainCells(QStringList cells)
{
    const auto lettered = [](const QString &cell) {
        const QString text = cell.trimmed();
        return !text.isEmpty() && text.front().isLetter();
    };
    if (!cells.isEmpty() && cells.last().trimmed().isEmpty())
        cells.removeLast();
    if (cells.size() > 5 && !cells.at(5).trimmed().isEmpty() && !lettered(cells.at(5)))
        cells.insert(5, QString());
    const bool twelve = cells.size() == 12 && !lettered(cells.at(11));
    const bool live = (cells.size() == 13 || cells.size() == 14) && !lettered(cells.at(11)) &&
                      lettered(cells.at(12));
    if (!twelve && !live)
        return std::nullopt;
    return cells.first(12);
}

void fuzzSpotLine(const QString &line)
{
    // The reference's fields in one split rather than one reference call per index, so that
    // the comparison costs no more than the code under test.
    const QStringList parts = line.split(QLatin1Char(','));
    const auto plainField = [&parts](qsizetype i) {
        return i >= 1 && i <= parts.size() ? parts.at(i - 1) : QString();
    };
    std::array<QStringView, 14> fields;
    SplitFields(line, QLatin1Char(','), fields);
    for (quint8 i = 0; i <= fields.size() + 1; ++i) {
        require(ExtractField(line, QLatin1Char(','), i) == plainField(i), "ExtractField");
        if (i >= 1 && i <= fields.size())
            require(fields[i - 1] == plainField(i), "SplitFields");
    }
    require(reference::ExtractField(line, QLatin1Char(','), quint8(parts.size())) == parts.last(),
            "reference ExtractField");
    const QString first = parts.first();
    require(DateTimeText::parseUtc(first) == reference::parseDateTime(first), "parseUtc");
    require(DateTimeText::parse(first).has_value() == reference::parseDateTime(first).has_value(),
            "parse");
    require(spotTime(first) == reference::spotTime(first), "spotTime");
    const Spot spot = Spot::fromLine(line);
    require(MySpotsLine(spot, false) == reference::mySpotsLine(line, false), "own spot");
    require(MySpotsLine(spot, true) == reference::mySpotsLine(line, true), "own spot, all bands");
    const auto cells = spotCellsOf(line);
    const std::optional<QStringList> plain = plainCells(parts);
    require(cells.has_value() == plain.has_value(), "spot cells found");
    for (qsizetype i = 0; cells && i < 12; ++i)
        require((*cells)[size_t(i)] == plain->at(i), "spot cells");
    const std::optional<QStringList> meaning = reference::spotCells(line);
    require(meaning.has_value() == spot.understood(), "spot understood");
    for (quint8 i = 1; meaning && i <= 12; ++i)
        require(spot.field(i) == meaning->at(i - 1), "spot fields");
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
    const Spots read = sharedSpotsOf(spots);
    const SingleBandResult fast = refreshSingleBand(read, s, now);
    const reference::SingleBandResult plain = reference::refreshSingleBand(spots, s, now);
    const auto ownSpotLines = [](const QList<Spot> &mine, bool allBandsView) {
        QStringList lines;
        for (const Spot &spot : mine)
            lines << MySpotsLine(spot, allBandsView);
        return lines;
    };
    require(fast.rows == plain.rows && fast.diagnostic == plain.diagnostic &&
                fast.alertBody == plain.alertBody && fast.currentAlert == plain.currentAlert &&
                ownSpotLines(fast.mySpots, false) == plain.mySpots &&
                fast.stoppedEarly == plain.stoppedEarly,
            "single-band refresh");

    AllBandsTable table;
    reference::AllBandsTable plainTable;
    table.restart();
    plainTable.restart();
    // Now and then a second refresh over the kept table, as the next fetch makes.
    const int rounds = data.size() > 9 && data.at(9) & 1 ? 2 : 1;
    for (int round = 0; round < rounds; ++round) {
        const AllBandsTable::Result a = table.refresh(read, s);
        const reference::AllBandsTable::Result b = plainTable.refresh(spots, s);
        require(a.firstSpotTime == b.firstSpotTime && a.lastSpotTime == b.lastSpotTime &&
                    a.rowCount == b.rowCount && ownSpotLines(a.mySpots, true) == b.mySpots,
                "all-bands result");
        for (int k = 0; k < AllBandsTable::Columns; ++k)
            require(table.column(k) == plainTable.column(k) &&
                        table.fillCounter(k) == plainTable.fillCounter(k),
                    "all-bands columns");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // A listing page's spot lines, or else the input's lines taken as spot lines (a spots
    // file, a saved list).
    SpotList spots = fuzzPage(bytes);
    if (spots.isEmpty())
        spots = TextFile::splitLines(bytes);
    spots.resize(std::min(spots.size(), MaxSpotLines));
    for (const QString &line : spots)
        fuzzSpotLine(line);
    fuzzRefresh(bytes, spots);
    return 0;
}
