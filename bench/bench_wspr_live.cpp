// Reading a wspr.live answer (5,000 rows of JSONCompact, as ClickHouse sends it) into spots
// against the program's own field splitter (SplitFields) cutting the same answer's spot lines
// into their twelve fields: what reading a listing's lines costs at the least.
#include "acquisition/wspr_live.h"
#include "paired_timing.h"
#include "spots/extract_field.h"

#include <array>

using namespace spotmira;

namespace {

// wspr.rx rows as ClickHouse's JSONCompact writes them: UInt64 values in quotes.
QByteArray compactAnswer(int rows)
{
    // The j delimiter is needed because the text itself holds )" (as in LowCardinality(String)"),
    // which would end a plain raw string. The ten columns named here stand in the order of the ten
    // values of each row below.
    QByteArray body = R"j({"meta":[{"name":"toUnixTimestamp(time)","type":"UInt32"},)j"
                      R"j({"name":"tx_sign","type":"LowCardinality(String)"},)j"
                      R"j({"name":"frequency","type":"UInt64"},{"name":"snr","type":"Int8"},)j"
                      R"j({"name":"drift","type":"Int8"},)j"
                      R"j({"name":"tx_loc","type":"LowCardinality(String)"},)j"
                      R"j({"name":"power","type":"Int8"},)j"
                      R"j({"name":"rx_sign","type":"LowCardinality(String)"},)j"
                      R"j({"name":"rx_loc","type":"LowCardinality(String)"},)j"
                      R"j({"name":"distance","type":"UInt16"}],"data":[)j";
    static const char *const Locators[] = {"IO91wm", "FN31", "JO62qm", "PM95", "QF56", "EM12"};
    static const int Powers[] = {37, 23, 30, 10, 0, 40, 33};
    for (int i = 0; i < rows; ++i) {
        // The first argument puts a comma before every row but the first, so that the array stays
        // valid JSON. Row 1 comes out as
        // ,[1797242423,"Q1TXB","14097013",-1,0,"FN31",23,"R1XY","JO62qm",8019].
        body += QStringLiteral(R"j(%1[%2,"Q%3TX%4","%5",%6,%7,"%8",%9,"R%10XY","%11",%12])j")
                    .arg(i == 0 ? "" : ",")
                    .arg(1797242430 - i * 7)
                    .arg(i % 10)
                    .arg(QChar(u'A' + i % 26))
                    .arg(14097000 + (i * 13) % 200)
                    .arg(-(i % 30))
                    .arg(i % 3 - 1)
                    .arg(QLatin1String(Locators[i % 6]))
                    .arg(Powers[i % 7])
                    .arg(i % 300)
                    .arg(QLatin1String(Locators[(i + 1) % 6]))
                    .arg(100 + (i * 7919) % 19000)
                    .toLatin1();
    }
    // The one argument fills all three %1 places, so the row counts in the tail agree with the
    // rows written.
    body += QStringLiteral(R"j(],"rows":%1,"rows_before_limit_at_least":%1,)j"
                           R"j("statistics":{"elapsed":0.01,"rows_read":%1,"bytes_read":1}})j")
                .arg(rows)
                .toLatin1();
    return body;
}

void BM_WsprLiveAnswer(benchmark::State &state)
{
    const QByteArray body = compactAnswer(int(state.range(0)));
    // The baseline's lines come from the reader under test, made once and outside the timed part.
    const QStringList lines = linesOf(WsprLive::readAnswer(body).spots);
    // A row the reader left out would shrink the baseline's work too and make the ratio
    // meaningless, so the run stops instead.
    if (lines.size() != state.range(0)) {
        state.SkipWithError("the generated answer is not read whole");
        return;
    }
    bench::timePaired(
        state,
        [&] {
            std::array<QStringView, 12> fields{};
            qsizetype sink = 0;
            for (const QString &line : lines) {
                SplitFields(line, QLatin1Char(','), fields);
                // Summing one field's size and handing the sum on keeps the compiler from
                // discarding the split.
                sink += fields[10].size();
            }
            benchmark::DoNotOptimize(sink);
        },
        [&] {
            const WsprLive::Answer answer = WsprLive::readAnswer(body);
            benchmark::DoNotOptimize(answer.spots.size());
        });
}

} // namespace

// Manual time is needed because timePaired reports the candidate's thread time itself; the
// baseline shows only in the counters.
BENCHMARK(BM_WsprLiveAnswer)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
