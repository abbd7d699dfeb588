// libFuzzer target for the wspr.live answer reader (JSON and tab-separated text): its spot
// lines, dropped rows and failures checked against the plain reference, each spot against
// the reading of its line, at a row limit
// taken from the input, and a cancelled reading checked to end with nothing. Any
// difference aborts.
#include "acquisition/wspr_live.h"
#include "fuzz_check.h"
#include "platform/date_time_text.h"
#include "reference/reference_wspr_live.h"
#include "spots/extract_field.h"
#include "support/same_spot.h"

#include <cstdint>

using namespace spotmira;
using spotmira::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // The last byte picks the row limit now and then, so that readings that stop short are
    // compared too.
    const qsizetype maxRows =
        size > 0 && data[size - 1] < 8 ? data[size - 1] : std::numeric_limits<qsizetype>::max();
    const WsprLive::Answer answer = WsprLive::readAnswer(body, {maxRows, nullptr});
    const reference::WsprLiveAnswer plain = reference::wsprLiveSpotLines(body, maxRows);
    require(answer.failure.isEmpty() != plain.failed, "outcome");
    require(linesOf(answer.spots) == plain.spots, "spot lines");
    require(answer.dropped == plain.dropped, "dropped rows");
    // An answer that gives spots is a table of spots.
    require(answer.spots.isEmpty() || WsprLive::tableFailure(body).isEmpty(), "table of spots");
    for (const Spot &spot : answer.spots) {
        // The listing's spot-line readers take every line: its time first, its fields ended.
        const QString &line = spot.line();
        require(DateTimeText::parseUtc(ExtractField(line, QLatin1Char(','), 1)).has_value(),
                "spot time");
        require(line.endsWith(QLatin1Char(',')), "line end");
        // Made from the row's values, the spot is what a reading of its line gives.
        require(testing::spotDifference(spot, Spot::fromLine(line, SpotSource::WsprLive)).isEmpty(),
                "spot as its line reads");
    }

    // A cancelled reading keeps no spot; it fails unless there was nothing to read.
    const std::atomic_bool cancelled{true};
    const WsprLive::Answer stopped = WsprLive::readAnswer(body, {maxRows, &cancelled});
    const bool nothingRead = answer.spots.isEmpty() && answer.dropped == 0;
    require(stopped.spots.isEmpty() && (!stopped.failure.isEmpty() || nothingRead),
            "cancelled reading");
    return 0;
}
