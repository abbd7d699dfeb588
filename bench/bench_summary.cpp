// Opening a spots file in the summary (read, split, sort, de-duplicate, build) against a
// plain read of the same file from disk split into lines, in the same iteration.
#include "paired_timing.h"
#include "spots/text_file.h"
#include "summary/summary_builder.h"
#include "support/spot_samples.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <vector>

using namespace spotmira;

namespace {

// The floor: the file's bytes read from disk and every line found once.
qsizetype readAndSplit(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    std::vector<std::pair<qsizetype, qsizetype>> lines;
    const char *const data = bytes.constData();
    qsizetype start = 0;
    while (start < bytes.size()) {
        const void *next = std::memchr(data + start, '\n', size_t(bytes.size() - start));
        const qsizetype end = next ? static_cast<const char *>(next) - data : bytes.size();
        lines.emplace_back(start, end - start);
        start = end + 1;
    }
    benchmark::DoNotOptimize(lines.data());
    return qsizetype(lines.size());
}

void BM_SummaryOpening(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Q1ABC.csv"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(samples::spotsFile(int(state.range(0)), 2000)) < 0) {
            state.SkipWithError("spots file not written");
            return;
        }
    }
    bench::timePaired(
        state, [&] { benchmark::DoNotOptimize(readAndSplit(path)); },
        [&] {
            // As the summary window opens a file: its progress display included, and the
            // spotters put in order as "Sort by C/S when loaded" (ticked at first) asks. The
            // grid makes a row's texts only when it shows the row.
            SummaryBuilder builder;
            const auto bytes = TextFile::readBytes(path);
            const SummaryRecords records(*bytes);
            int shown = 0;
            builder.build(records, [&](int index) {
                shown = index + builder.uniqueCalls() + int(builder.currentCall().size());
            });
            benchmark::DoNotOptimize(shown);
            benchmark::DoNotOptimize(builder.rowsBySpotter().data());
        });
}

} // namespace

BENCHMARK(BM_SummaryOpening)
    ->Arg(10000)
    ->Arg(200000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
