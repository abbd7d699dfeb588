// One whole fetch as the program runs it: the main window asks for an update, the page
// (5,000 spot rows) arrives, is parsed, its report files and the spots file are written and
// the grid shows its rows, with the map, History and Openings windows closed and open. The
// window thread's processor time for all of it ("ratio") is set against the window's own
// repaint of what it shows (every visible window painted once, with all its widgets, in the
// same iteration); "split_ratio" sets it against a memchr split of the same page. A 2 ms
// timer on the window thread finds its longest block during the fetch: the most processor
// time the thread spent between two of its ticks ("max_block_ms"), set against the longest
// single repaint ("block_ratio"); "max_block_wall_ms" is the longest gap between two ticks
// by the wall clock, which the machine's other load lengthens. "grid_paints" counts the
// grid's paints per fetch. "all_threads_ms" counts the workers too, "wall_ms" the waiting.
// The pages alternate between two listings, so that every fetch brings other spots. With
// "spotsfile" the own spots are merged into a spots file of 200,000 lines, and
// "max_window_ms" is the longest the window thread worked on one fetch.
#include "net/http_client.h"
#include "paired_timing.h"
#include "platform/clock.h"
#include "support/recording_launcher.h"
#include "support/settable_address.h"
#include "support/spot_samples.h"
#include "support/window_test.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// WSPRnet as the fetch sees it: the activity page, then the listing of the turn; and the
// echo service's answer.
class PageServer final : public HttpGetter {
public:
    QByteArray activity = samples::listingPage(150);
    QByteArray listings[2] = {samples::listingPage(5000), samples::listingPage(5000, true)};
    std::atomic_int turn = 0;

    HttpResponse get(const QString &url, const HttpLimits &) override
    {
        HttpResponse answer;
        answer.ok = true;
        answer.status = 200;
        if (url.endsWith(QLatin1String("/echo")))
            answer.body = "198.51.100.7";
        else
            answer.body =
                url.contains(QLatin1String("activity")) ? activity : listings[turn.load()];
        return answer;
    }
};

struct Setting {
    QTemporaryDir folder;
    PageServer server;
    FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(23, 59, 10), Qt::UTC)};
    SettableAddress address{QStringLiteral("192.0.2.10")};
    RecordingLauncher launcher;
    RecordingTones tones;
};

// The window's own repaint of everything it shows: each visible window painted at once, all
// its widgets with it, as a change of all its contents would have it painted. A window's
// repaint() alone leaves out the viewports of its scroll areas (the grid's rows, the
// openings list), the very part a fetch changes: they are marked for the same paint first.
std::chrono::nanoseconds repaintShown()
{
    using Clock = bench::ThreadClock;
    const auto start = Clock::now();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        for (QAbstractScrollArea *area : window->findChildren<QAbstractScrollArea *>()) {
            if (area->viewport()->isVisible())
                area->viewport()->update();
        }
        window->repaint();
    }
    return Clock::now() - start;
}

// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Watches the window thread from its own event loop: a 2 ms timer. The most processor time
// the thread spent between two ticks is the longest it worked without coming back to its
// events; the longest gap between two ticks by the wall clock also counts the time the
// machine gave other programs meanwhile.
class BlockProbe : public QObject {
public:
    BlockProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const Tick now{bench::ThreadClock::now(), std::chrono::steady_clock::now()};
            if (m_last) {
                m_longest = std::max(m_longest, now.processor - m_last->processor);
                m_longestWall = std::max(m_longestWall, now.wall - m_last->wall);
            }
            m_last = now;
        });
    }
    void start()
    {
        m_last.reset();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double longestBlockMs() const
    {
        return std::chrono::duration<double, std::milli>(m_longest).count();
    }
    // The longest gap by the wall clock, the timer's own interval taken off.
    double longestWallBlockMs() const
    {
        const double gap = std::chrono::duration<double, std::milli>(m_longestWall).count();
        return std::max(0.0, gap - 2.0);
    }

private:
    struct Tick {
        bench::ThreadClock::time_point processor;
        std::chrono::steady_clock::time_point wall;
    };
    QTimer m_timer;
    std::optional<Tick> m_last;
    bench::ThreadClock::duration m_longest{};
    std::chrono::steady_clock::duration m_longestWall{};
};

void BM_WholeFetch(benchmark::State &state)
{
    const bool mapOpen = state.range(0) == 1;
    const bool historyOpen = state.range(1) == 1;
    const bool openingsOpen = state.range(2) == 1;
    Setting setting;
    if (!enterFreshFolder(setting.folder)) {
        state.SkipWithError("no working folder");
        return;
    }
    if (state.range(3) == 1) {
        QFile spots(QStringLiteral("K0AAA-spots.txt"));
        if (!spots.open(QIODevice::WriteOnly) || spots.write(samples::spotsFile(200000, 600)) < 0) {
            state.SkipWithError("no spots file");
            return;
        }
    }
    InstallationConfig config;
    config.wsprnetHost = QStringLiteral("wsprnet.invalid");
    config.echoServiceAddress = QStringLiteral("http://wsprnet.invalid/echo");
    setting.server.turn = 0;
    auto window = startedWindow({QStringLiteral("Spotmira"), QStringLiteral("/mycall=K0AAA")},
                                MainWindowServices{setting.clock, setting.address, setting.server,
                                                   setting.launcher, setting.tones, config});
    if (!window) {
        state.SkipWithError("the window did not start");
        return;
    }
    window->show();
    if (mapOpen)
        QTest::mouseClick(control<QPushButton>(*window, "MapButton"), Qt::LeftButton);
    if (historyOpen)
        QTest::mouseClick(control<QPushButton>(*window, "HistoryButton"), Qt::LeftButton);
    if (openingsOpen)
        QTest::mouseClick(control<QPushButton>(*window, "OpeningsButton"), Qt::LeftButton);
    QCoreApplication::processEvents();

    using Clock = bench::ThreadClock;
    Clock::duration windowTime{};
    Clock::duration repaintTime{};
    Clock::duration floorTime{};
    Clock::duration longestRepaint{};
    std::chrono::nanoseconds processTime{};
    std::chrono::nanoseconds wallTime{};
    const auto processNow = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    };
    Clock::duration longest{};
    PaintCounter gridPaints;
    window->findChild<QAbstractItemView *>(QStringLiteral("XStringGrid1"))
        ->viewport()
        ->installEventFilter(&gridPaints);
    int fetchPaints = 0;
    int baselinePaints = 0;
    BlockProbe probe;
    int turn = 0;
    for (auto _ : state) {
        turn = 1 - turn;
        setting.server.turn = turn;
        const auto floorStart = Clock::now();
        benchmark::DoNotOptimize(bench::memchrLineSplit(setting.server.listings[turn]));
        floorTime += Clock::now() - floorStart;

        const auto wallStart = std::chrono::steady_clock::now();
        const auto processStart = processNow();
        probe.start();
        const auto start = Clock::now();
        window->UpdateNow();
        if (!waitUntilSettled(*window)) {
            state.SkipWithError("the fetch did not end");
            return;
        }
        // The grid's (and the map's) repaint that the fetch asked for.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const auto end = Clock::now();
        probe.stop();
        fetchPaints += std::exchange(gridPaints.paints, 0);
        windowTime += end - start;
        longest = std::max(longest, end - start);
        processTime += processNow() - processStart;
        wallTime += std::chrono::steady_clock::now() - wallStart;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());

        // The baseline: the window's own repaint of what it now shows.
        const auto repaint = repaintShown();
        baselinePaints += std::exchange(gridPaints.paints, 0);
        repaintTime += repaint;
        longestRepaint = std::max(longestRepaint, Clock::duration(repaint));
    }
    const double iterations = double(state.iterations());
    const auto ms = [](auto duration) {
        return std::chrono::duration<double, std::milli>(duration).count();
    };
    state.counters["ratio"] = double(windowTime.count()) / double(repaintTime.count());
    state.counters["repaint_ms"] = ms(repaintTime) / iterations;
    state.counters["split_ratio"] = double(windowTime.count()) / double(floorTime.count());
    state.counters["all_threads_ms"] = ms(processTime) / iterations;
    state.counters["max_window_ms"] = ms(longest);
    state.counters["max_block_ms"] = probe.longestBlockMs();
    state.counters["max_repaint_ms"] = ms(longestRepaint);
    state.counters["block_ratio"] = probe.longestBlockMs() / std::max(ms(longestRepaint), 1e-3);
    state.counters["max_block_wall_ms"] = probe.longestWallBlockMs();
    state.counters["grid_paints"] = double(fetchPaints) / iterations;
    state.counters["baseline_grid_paints"] = double(baselinePaints) / iterations;
    state.counters["wall_ms"] = ms(wallTime) / iterations;
    window->requestClose();
}

} // namespace

BENCHMARK(BM_WholeFetch)
    ->ArgNames({"map", "history", "openings", "spotsfile"})
    ->Args({0, 0, 0, 0})
    ->Args({1, 0, 0, 0})
    ->Args({0, 1, 0, 0})
    ->Args({0, 0, 1, 0})
    ->Args({1, 1, 1, 0})
    ->Args({0, 0, 0, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The settings store of a folder of its own, made before the store is first used.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    HttpClient::initialiseLibrary();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
