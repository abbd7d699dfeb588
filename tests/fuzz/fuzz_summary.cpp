// libFuzzer target for the summary's opening of a spots file: the records cut, sorted and
// de-duplicated from the file's bytes, the summary built from them and its spotters' order,
// each checked against the plain reference. Any difference aborts.
#include "fuzz_check.h"
#include "reference/reference_spot_path.h"
#include "spots/text_file.h"
#include "summary/summary_builder.h"

#include <QCollator>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

using namespace spotmira;
using spotmira::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = TextFile::splitLines(file);
    const QStringList plain = reference::summaryRecords(lines);
    const SummaryRecords records(file);
    require(records.size() == plain.size(), "summary record count");
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const std::string_view line = records.at(i);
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
    // "Sort by C/S when loaded": the spotters by the collator, every pair compared.
    std::vector<int> spotters(size_t(fromFile.rowCount()));
    std::iota(spotters.begin(), spotters.end(), 0);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseSensitive);
    std::stable_sort(spotters.begin(), spotters.end(), [&](int a, int b) {
        const QString x = fromFile.cell(a, SummaryColumn::Spotter);
        const QString y = fromFile.cell(b, SummaryColumn::Spotter);
        if (x.isEmpty() != y.isEmpty())
            return y.isEmpty();
        return collator.compare(x, y) < 0;
    });
    require(fromFile.rowsBySpotter() == spotters, "spotter order");
    return 0;
}
