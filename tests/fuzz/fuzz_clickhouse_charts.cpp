// libFuzzer target for the readers of a ClickHouse server's answers: the charts' (hours and
// bands, hour figures, SNR points), their rows kept, dropped and cut checked against the plain
// reference, for a question whose range is taken from the input, and every kept row checked
// to lie in what was asked, so that the charts can draw it; and the export's reading of what
// the server holds. (The replay's answers are read by the wspr.live reader, which has a
// target of its own.) Any difference aborts.
#include "fuzz_check.h"
#include "history/clickhouse_answers.h"
#include "history/history_spot.h"
#include "reference/reference_clickhouse_answers.h"

#include <cstdint>
#include <cstring>

using namespace spotmira;
using spotmira::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte picks the reader and the range's length; the next eight its start.
    if (size < 9)
        return 0;
    const int chart = data[0] % 4;
    if (chart == 3) {
        const QByteArray body =
            QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
        const auto holds = ClickHouseAnswers::readServerHolds(body);
        const auto plain = reference::serverHolds(body);
        require(holds.has_value() == plain.has_value(), "server holds: outcome");
        require(!holds || (holds->newestTime == plain->first && holds->spots == plain->second),
                "server holds: numbers");
        return 0;
    }
    HistoryQuery query;
    query.subject = HistorySubject::Band;
    std::int64_t start = 0;
    std::memcpy(&start, data + 1, sizeof start);
    // Starts from before 1970 to 2100, ranges of up to 31 days.
    query.from = start % (qint64(130) * 365 * 86400);
    query.to = query.from + qint64(data[0] / 4 % 32) * 86400 + 3600;
    const QByteArray body =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data + 9), qsizetype(size - 9));

    HistoryCharts charts;
    const ClickHouseAnswers::Reading reading =
        chart == 0   ? ClickHouseAnswers::readHourBandCounts(body, query, charts.perHourBand)
        : chart == 1 ? ClickHouseAnswers::readHourFigures(body, query, charts.perHour)
                     : ClickHouseAnswers::readPoints(body, query, charts.points);
    const reference::ChartAnswer plain = reference::chartAnswer(chart, body, query);
    require(reading.readable == plain.readable, "readable");
    if (!reading.readable)
        return 0;
    require(reading.dropped == plain.dropped, "dropped rows");
    require(reading.cut == plain.cut, "cut");
    require(charts.perHourBand == plain.charts.perHourBand, "hours and bands");
    require(charts.perHour == plain.charts.perHour, "hour figures");
    require(charts.points == plain.charts.points, "points");

    // What is kept lies in the question, and can be drawn.
    const QList<int> bands = HistoryBand::codes();
    for (const HourBandCount &cell : charts.perHourBand)
        require(cell.hour > query.from - 3600 && cell.hour < query.to && bands.contains(cell.band),
                "hour and band asked for");
    require(charts.perHourBand.size() <= ClickHouseAnswers::hourBandLimit(query), "row limit");
    require(charts.perHour.size() <= ClickHouseAnswers::hoursOf(query), "hour limit");
    require(charts.points.size() <= HistoryCharts::MaxPoints, "point limit");
    charts.prepare();
    for (const auto &hours : charts.drawing.bandHours) {
        for (const qint64 count : hours)
            require(count >= 0, "hour of day counts");
    }
    return 0;
}
