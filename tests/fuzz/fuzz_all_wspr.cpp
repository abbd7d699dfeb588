// libFuzzer target for the ALL_WSPR.TXT line reader: any bytes (read as wsprd's Latin-1 text)
// give a decode, a skipped or a refused line and nothing else; a decode's texts lie in the
// line, its numbers in their ranges, the same with a "\r\n" end; its spot is what a reading
// of its line gives. Any broken promise aborts.
#include "fuzz_check.h"
#include "receiver/all_wspr_line.h"
#include "support/same_spot.h"

#include <cstdint>

using namespace spotmira;
using spotmira::fuzz::require;

namespace {

bool within(QStringView part, QStringView whole)
{
    return part.isEmpty() || (part.data() >= whole.data() &&
                              part.data() + part.size() <= whole.data() + whole.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    const AllWspr::Line read = AllWspr::readLine(line);
    require(read.kind == AllWspr::LineKind::Refused ? !read.refusal.isEmpty()
                                                    : read.refusal.isEmpty(),
            "refusal told");
    const AllWspr::Line ended = AllWspr::readLine(line + QStringLiteral("\r\n"));
    if (!line.endsWith(QLatin1Char('\r')) && !line.endsWith(QLatin1Char('\n')) &&
        line.size() + 2 <= AllWspr::MaxLineLength)
        require(ended.kind == read.kind && ended.refusal == read.refusal, "line end");
    if (read.kind != AllWspr::LineKind::Decode)
        return 0;
    const AllWspr::Decode &decode = read.decode;
    require(within(decode.call, line) && within(decode.grid, line), "texts in the line");
    require(!decode.call.isEmpty(), "a call");
    require(decode.grid.isEmpty() || decode.grid.size() == 4 || decode.grid.size() == 6, "grid");
    require(decode.snr >= -99 && decode.snr <= 99, "snr");
    require(decode.dbm >= 0 && decode.dbm <= 60, "dbm");
    require(decode.drift >= -99 && decode.drift <= 99, "drift");
    require(decode.hertz > 0 && decode.hertz <= qint64(100000) * 1000000, "hertz");
    require(decode.seconds % 60 == 0, "minute");
    SpotComposer composer;
    const std::optional<Spot> spot = AllWspr::spotOf(decode, u"G4XYZ", u"IO91wm", composer);
    require(spot.has_value(), "spot");
    require(spot->txCall() == decode.call && spot->dbm() == decode.dbm &&
                spot->snr() == decode.snr && spot->hertz() == decode.hertz &&
                spot->time() == decode.seconds,
            "spot values");
    require(testing::spotDifference(*spot, Spot::fromLine(spot->line())).isEmpty(),
            "spot as its line reads");
    return 0;
}
