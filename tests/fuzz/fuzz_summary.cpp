// libFuzzer target for the summary's opening of a spots file: the records cut, sorted and
// de-duplicated from the file's bytes and from its lines, and the summary built from them,
// each checked against the plain reference. Any difference aborts.
#include "fuzz_check.h"
#include "reference/reference_spot_path.h"
#include "spots/text_file.h"
#include "summary/summary_builder.h"

#include <cstdint>

using namespace spotmira;
using spotmira::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = TextFile::splitLines(file);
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
    return 0;
}
