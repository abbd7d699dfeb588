// Reading ALL_WSPR.TXT lines (wsprd 2.6's form, as WSJT-X's decoder writes them) against the
// program's own field splitter (SplitFields) cutting the same lines at every blank: what
// finding a line's fields costs at the least. A second pair makes each decode a spot too.
#include "paired_timing.h"
#include "receiver/all_wspr_line.h"
#include "spots/extract_field.h"

#include <QStringList>

#include <array>

using namespace spotmira;

namespace {

// Lines as `wsprd -a` appends them: "%6s %4s %3.0f %5.2f %11.7f  %-22s %2d %5.2f %2d %2d %4d
// %2d %3d %5u %5d", now and then a compound call, a hashed one or WSJT-X's own Tx line.
QStringList wsprdLines(int count)
{
    static const char *const Locators[] = {"IO91", "FN31", "JO62", "PM95", "QF56", "EM12"};
    static const int Powers[] = {37, 23, 30, 10, 0, 40, 33};
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        QString message;
        if (i % 50 == 7)
            message = QStringLiteral("PJ4/K%1ABC %2").arg(i % 10).arg(Powers[i % 7]);
        else if (i % 50 == 8)
            message = QStringLiteral("<PJ4/K%1ABC> FK52UD %2").arg(i % 10).arg(Powers[i % 7]);
        else
            message = QStringLiteral("Q%1TX%2 %3 %4")
                          .arg(i % 10)
                          .arg(QChar(u'A' + i % 26))
                          .arg(QLatin1String(Locators[i % 6]))
                          .arg(Powers[i % 7]);
        if (i % 100 == 99) {
            lines << QStringLiteral("261231 2358  Transmitting 14.0956 MHz:  K1ABC FN42 37  WSPR");
            continue;
        }
        lines << QString::asprintf("%6s %4s %3.0f %5.2f %11.7f  %-22s %2d %5.2f %2d %2d %4d %2d "
                                   "%3d %5u %5d",
                                   "261231", i % 2 ? "2358" : "2356", double(-(i % 30)),
                                   (i % 7 - 3) / 10.0, 14.0970 + (i * 13) % 200 / 1e6,
                                   message.toLatin1().constData(), i % 3 - 1, 0.48, 1, 1, 0,
                                   0, 1, 1u, 700 + i % 100);
    }
    return lines;
}

// The splitter cuts each whole line: at most 64 fields, more than a wsprd line has blanks.
void splitAll(const QStringList &lines)
{
    std::array<QStringView, 64> fields{};
    qsizetype sink = 0;
    for (const QString &line : lines) {
        SplitFields(line, QLatin1Char(' '), fields);
        sink += fields[5].size();
    }
    benchmark::DoNotOptimize(sink);
}

bool readWhole(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (AllWspr::readLine(line).kind == AllWspr::LineKind::Refused)
            return false;
    }
    return true;
}

void BM_AllWsprLines(benchmark::State &state)
{
    const QStringList lines = wsprdLines(int(state.range(0)));
    if (!readWhole(lines)) {
        state.SkipWithError("a generated line is refused");
        return;
    }
    bench::timePaired(
        state, [&] { splitAll(lines); },
        [&] {
            qint64 sink = 0;
            for (const QString &line : lines)
                sink += AllWspr::readLine(line).decode.hertz;
            benchmark::DoNotOptimize(sink);
        });
}

void BM_AllWsprSpots(benchmark::State &state)
{
    const QStringList lines = wsprdLines(int(state.range(0)));
    if (!readWhole(lines)) {
        state.SkipWithError("a generated line is refused");
        return;
    }
    bench::timePaired(
        state, [&] { splitAll(lines); },
        [&] {
            SpotComposer composer;
            QList<Spot> spots;
            spots.reserve(lines.size());
            for (const QString &line : lines) {
                const AllWspr::Line read = AllWspr::readLine(line);
                if (read.kind != AllWspr::LineKind::Decode)
                    continue;
                if (std::optional<Spot> spot =
                        AllWspr::spotOf(read.decode, u"G4XYZ", u"IO91wm", composer))
                    spots << std::move(*spot);
            }
            benchmark::DoNotOptimize(spots.size());
        });
}

} // namespace

BENCHMARK(BM_AllWsprLines)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllWsprSpots)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
