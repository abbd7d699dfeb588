// Painting 5,000 spot paths on the map against drawing the outline alone (sea, land and the
// graticule or range rings), measured in the same run: the "ratio" counter is paths time /
// outline time, "paths_ms" the window thread's time to project and paint the paths. Times
// are the thread's processor time, so that other work on a shared machine does not count.
#include "map/map_scene.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>

#include <time.h>

using namespace spotmira;

namespace {

const QSize MapSize(900, 480);

// The calling thread's processor time.
struct ThreadClock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ThreadClock>;
    static time_point now()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
    }
};

QVector<MapSpot> randomSpots(int count)
{
    QVector<MapSpot> spots;
    quint32 seed = 12345;
    const auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % quint32(range));
    };
    for (int i = 0; i < count; ++i) {
        MapSpot spot;
        spot.from = {next(160) - 80 + 0.5, next(360) - 180 + 1.0};
        spot.to = {next(160) - 80 + 0.5, next(360) - 180 + 1.0};
        spot.snr = next(40) - 30;
        spot.band = next(17);
        if (i % 50 == 0) {
            spot.alertText = Qt::red;
            spot.alertBackground = QColor(255, 200, 200);
        }
        spots << spot;
    }
    return spots;
}

void BM_PathsVersusOutline(benchmark::State &state)
{
    const bool azimuthal = state.range(0) == 1;
    const QVector<MapSpot> spots = randomSpots(int(state.range(1)));
    MapScene scene;
    scene.setProjection(azimuthal ? MapProjection::azimuthal({51.5, 1}) : MapProjection::world());
    QImage image(MapSize, QImage::Format_ARGB32_Premultiplied);
    using Clock = ThreadClock;
    Clock::duration outline{};
    Clock::duration paths{};
    Clock::duration projecting{};
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            QPainter painter(&image);
            scene.paintBackground(painter, MapSize);
        }
        const auto middle = Clock::now();
        scene.setSpots(spots, MapScene::Colouring::Snr);
        const auto projected = Clock::now();
        {
            QPainter painter(&image);
            scene.paintSpots(painter, MapSize);
        }
        const auto end = Clock::now();
        outline += middle - start;
        paths += end - middle;
        projecting += projected - middle;
        state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
    }
    state.counters["ratio"] = double(paths.count()) / double(outline.count());
    state.counters["paths_ms"] =
        std::chrono::duration<double, std::milli>(paths).count() / double(state.iterations());
    state.counters["projecting_ms"] =
        std::chrono::duration<double, std::milli>(projecting).count() / double(state.iterations());
    state.counters["outline_ms"] =
        std::chrono::duration<double, std::milli>(outline).count() / double(state.iterations());
}

} // namespace

BENCHMARK(BM_PathsVersusOutline)
    ->ArgNames({"azimuthal", "paths"})
    ->Args({0, 5000})
    ->Args({1, 5000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Painting needs fonts, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
