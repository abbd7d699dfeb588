// Opening a spots file in the summary (read, split, sort, de-duplicate, build) against a
// plain read of the same file from disk split into lines, in the same iteration: under the
// C locale and under en_US.UTF-8 (where the spotters are ordered by ICU collation), for a
// file in the order the program writes and for the same records shuffled.
#include "paired_timing.h"
#include "spots/text_file.h"
#include "summary/summary_builder.h"
#include "support/spot_samples.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <random>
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

// The file's records in a fixed random order, as a file edited or joined by hand may be.
QByteArray shuffled(const QByteArray &file)
{
    QList<QByteArray> lines = file.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    std::shuffle(lines.begin(), lines.end(), std::mt19937(20261215));
    return lines.join('\n') + '\n';
}

// Arguments: records, shuffled, locale (0: C, 1: en_US.UTF-8).
void BM_SummaryOpening(benchmark::State &state)
{
    const bool realLocale = state.range(2) == 1;
    const char *const localeName = realLocale ? "en_US.UTF-8" : "C";
    if (!std::setlocale(LC_ALL, localeName)) {
        state.SkipWithError("locale not installed (scripts/install-deps.sh makes it)");
        return;
    }
    // The collator follows Qt's default locale, made from the environment once per process.
    QLocale::setDefault(realLocale ? QLocale(QStringLiteral("en_US")) : QLocale::c());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Q1ABC.csv"));
    {
        QByteArray bytes = samples::spotsFile(int(state.range(0)), 2000);
        if (state.range(1) != 0)
            bytes = shuffled(bytes);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0) {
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
    ->ArgNames({"records", "shuffled", "en_US"})
    ->ArgsProduct({{10000, 200000}, {0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
