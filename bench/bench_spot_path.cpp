// The spot path's hot steps against their floors: the listing parse against a memchr split
// of the same page into lines; the reading of spot lines into spots (once a fetch) and both
// refresh views (over those spots) against one pass of the program's own field splitter
// (SpotFields) over the same spot lines.
#include "paired_timing.h"
#include "spots/spot.h"
#include "spots/spot_line.h"
#include "spots/spot_table_parser.h"
#include "spots/text_file.h"
#include "support/spot_samples.h"
#include "view/alert_log.h"
#include "view/refresh_engine.h"

#include <QFile>

#include <cstring>
#include <vector>

using namespace spotmira;

namespace {

// The floor of any refresh: every spot line cut once into its fields by the program's own
// field splitter.
qsizetype fieldSplit(const QStringList &spots)
{
    qsizetype fields = 0;
    for (const QString &line : spots) {
        const SpotFields cells(line);
        benchmark::DoNotOptimize(&cells);
        fields += cells[SpotField::Miles].size();
    }
    return fields;
}

// The page as it arrives, bytes to spot list.
void BM_ParseSpotTablePage(benchmark::State &state)
{
    const QByteArray page = samples::listingPage(int(state.range(0)));
    bench::timePaired(
        state, [&] { benchmark::DoNotOptimize(bench::memchrLineSplit(page)); },
        [&] {
            SpotList spots;
            ParseSpotTable(QByteArrayView(page), spots);
            benchmark::DoNotOptimize(spots.size());
        });
}

// The parse alone, from the page already split into lines.
void BM_ParseSpotTableLines(benchmark::State &state)
{
    const QByteArray page = samples::listingPage(int(state.range(0)));
    const QStringList lines = TextFile::splitLines(page);
    bench::timePaired(
        state, [&] { benchmark::DoNotOptimize(bench::memchrLineSplit(page)); },
        [&] {
            SpotList spots;
            ParseSpotTable(lines, spots);
            benchmark::DoNotOptimize(spots.size());
        });
}

RefreshSettings busySettings()
{
    RefreshSettings s;
    s.band = QStringLiteral("20");
    s.filter.logic = QStringLiteral("OR");
    s.filter.exclusion = QStringLiteral("XX9, YY8,ZZ7");
    s.timeWindow = true;
    s.elapsedMinutes = 60 * 24;
    s.snrAlert = true;
    s.snrSlider = 25;
    s.far = true;
    // Far spots from 15,000 km: a fifth of the generated ones, more than a real band gives.
    s.farSlider = 260;
    s.callSign = QStringLiteral("K1AAA");
    s.lastFetchBand = QStringLiteral("20");
    return s;
}

const QDateTime Now(QDate(2026, 12, 15), QTime(23, 59), Qt::UTC);

// The spot lines of a fetch read into spots, once, where the fetch is read.
void BM_ReadSpots(benchmark::State &state)
{
    const QStringList lines = samples::spotList(int(state.range(0)), state.range(1) != 0);
    bench::timePaired(
        state, [&] { benchmark::DoNotOptimize(fieldSplit(lines)); },
        [&] {
            const Spots spots = sharedSpotsOf(lines);
            benchmark::DoNotOptimize(spots->size());
        });
}

void BM_RefreshSingleBand(benchmark::State &state)
{
    const QStringList lines = samples::spotList(int(state.range(0)), state.range(1) != 0);
    const Spots spots = sharedSpotsOf(lines);
    const RefreshSettings settings = busySettings();
    bench::timePaired(
        state, [&] { benchmark::DoNotOptimize(fieldSplit(lines)); },
        [&] {
            const SingleBandResult result = refreshSingleBand(spots, settings, Now);
            benchmark::DoNotOptimize(result.rows.size());
        });
}

void BM_RefreshAllBands(benchmark::State &state)
{
    const QStringList lines = samples::spotList(int(state.range(0)), state.range(1) != 0);
    const Spots spots = sharedSpotsOf(lines);
    RefreshSettings settings = busySettings();
    settings.band = QStringLiteral("All");
    bench::timePaired(
        state, [&] { benchmark::DoNotOptimize(fieldSplit(lines)); },
        [&] {
            AllBandsTable table;
            table.restart();
            const AllBandsTable::Result result = table.refresh(spots, settings);
            benchmark::DoNotOptimize(result.rowCount);
        });
}

// One repaint of the grid's alert rows with a long alert log: every painted cell of an alert
// row asks the log whether its line is held. The floor is making the rows' alert lines.
void BM_AlertRowsPaint(benchmark::State &state)
{
    AlertList alerts;
    QStringList held;
    for (int n = 0; n < state.range(0); ++n) {
        QStringList cells = samples::spotCells(n, true, n % (24 * 60));
        held << alertListLine(cells);
    }
    alerts.assign(held);
    QVector<QStringList> rows;
    for (int n = 0; n < 40; ++n)
        rows << samples::spotCells(n * 7, true);
    constexpr int Columns = 13;
    bench::timePaired(
        state,
        [&] {
            for (int row = 0; row < rows.size(); ++row) {
                for (int column = 0; column < Columns; ++column)
                    benchmark::DoNotOptimize(alertListLine(rows.at(row)));
            }
        },
        [&] {
            for (int row = 0; row < rows.size(); ++row) {
                for (int column = 0; column < Columns; ++column)
                    benchmark::DoNotOptimize(recordAlertRow(alerts, row + 1, rows.at(row), 100));
            }
        });
}

} // namespace

BENCHMARK(BM_AlertRowsPaint)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSpotTablePage)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSpotTableLines)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
// Arguments: spots, all calls distinct.
BENCHMARK(BM_ReadSpots)
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshSingleBand)
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshAllBands)
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// "--write-page FILE" writes the 5000-row listing for the html.parser comparison
// (tools/html_parser_scraper.py) and stops.
int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-page") == 0) {
        QFile file(QString::fromLocal8Bit(argv[2]));
        return file.open(QIODevice::WriteOnly) && file.write(samples::listingPage(5000)) > 0 ? 0
                                                                                             : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
