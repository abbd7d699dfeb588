// Painting 5,000 spot paths on the map (great-circle paths, their ends and the legend)
// against stroking as many straight lines between the same ends on the same image, in the
// same run; times are the painting thread's processor time.
#include "map/map_scene.h"
#include "paired_timing.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <optional>

using namespace spotmira;

namespace {

const QSize MapSize(900, 480);

QVector<MapSpot> randomSpots(int count, quint32 seed = 12345)
{
    QVector<MapSpot> spots;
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

// The floor: one straight line per spot between its projected ends, each in the spot's
// colour, one pixel wide, on the same image.
struct StraightLines {
    QVector<QLineF> lines;
    QVector<QColor> colours;

    StraightLines(const MapScene &scene, const QVector<MapSpot> &spots)
    {
        const QTransform transform = scene.transformFor(MapSize);
        for (const MapSpot &spot : spots) {
            lines << transform.map(
                QLineF(scene.projection().forward(spot.from), scene.projection().forward(spot.to)));
            colours << scene.colourOf(spot);
        }
    }
    // `clipped`: through a clip of the whole image, with which the raster engine writes a
    // thin line's pixels itself (as the scene paints its paths).
    void paint(QImage &image, bool clipped = false) const
    {
        QPainter painter(&image);
        if (clipped)
            painter.setClipRect(image.rect());
        QPen pen;
        pen.setCosmetic(true);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            pen.setColor(colours[i]);
            painter.setPen(pen);
            painter.drawLine(lines[i]);
        }
    }
};

// A repaint of the map's spots (paths, ends, legend) against the floor, both on the same
// image. With `newSpots` other spots are handed to the scene each time (lists of other random
// spots in turn, as fetches bring), so that their paths are projected and made ready for
// drawing again, as after a fetch; the floor then projects each line's two ends anew too.
void pathsVersusLines(benchmark::State &state, bool clippedFloor)
{
    const bool azimuthal = state.range(0) == 1;
    const bool newSpots = state.range(2) == 1;
    const int count = int(state.range(1));
    QVector<QVector<MapSpot>> lists;
    for (quint32 seed : {12345u, 23456u, 34567u, 45678u})
        lists << randomSpots(count, seed);
    MapScene scene;
    scene.setProjection(azimuthal ? MapProjection::azimuthal({51.5, 1}) : MapProjection::world());
    scene.setSpots(lists.first(), MapScene::Colouring::Snr);
    // Each side moves to the next list once per iteration: both draw the same list.
    qsizetype lineTurn = 0;
    qsizetype spotTurn = 0;
    QImage image(MapSize, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&image);
        scene.paintBackground(painter, MapSize);
    }
    std::optional<StraightLines> lines(std::in_place, scene, lists.first());
    bench::timePaired(
        state,
        [&] {
            if (newSpots) {
                lineTurn = (lineTurn + 1) % lists.size();
                lines.emplace(scene, lists[lineTurn]);
            }
            lines->paint(image, clippedFloor);
        },
        [&] {
            if (newSpots) {
                spotTurn = (spotTurn + 1) % lists.size();
                scene.setSpots(lists[spotTurn], MapScene::Colouring::Snr);
            }
            QPainter painter(&image);
            scene.paintSpots(painter, MapSize);
        });
}

void BM_PathsVersusLines(benchmark::State &state)
{
    pathsVersusLines(state, false);
}

// The same against straight lines drawn through the clip the scene paints its paths in.
void BM_PathsVersusClippedLines(benchmark::State &state)
{
    pathsVersusLines(state, true);
}

// The whole map image as the window's drawing lane makes it for each change (background,
// paths, ends, legend into a new image, the spots projected anew) against the floor of the
// same work: the background drawn and the straight lines between the projected ends.
void BM_MapImage(benchmark::State &state)
{
    const bool azimuthal = state.range(0) == 1;
    const QVector<MapSpot> spots = randomSpots(int(state.range(1)));
    const MapProjection projection =
        azimuthal ? MapProjection::azimuthal({51.5, 1}) : MapProjection::world();
    const QFont font;
    bench::timePaired(
        state,
        [&] {
            MapScene scene;
            scene.setProjection(projection);
            QImage image(MapSize, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            scene.paintBackground(painter, MapSize);
            painter.end();
            StraightLines(scene, spots).paint(image);
            benchmark::DoNotOptimize(image.constBits());
        },
        [&] {
            MapScene scene;
            scene.setProjection(projection);
            scene.setSpots(spots, MapScene::Colouring::Snr);
            const QImage image = scene.image(MapSize, 1, font);
            benchmark::DoNotOptimize(image.constBits());
        });
}

// A refresh that hands the scene spots equal to those it shows (a list made anew, as each
// refresh makes it), then the repaint, against the floor's repaint on the same image: the
// scene finds them equal and keeps their projection, so the two do the same work.
void BM_SameSpotsAgain(benchmark::State &state)
{
    const QVector<MapSpot> spots = randomSpots(int(state.range(0)));
    MapScene scene;
    scene.setProjection(MapProjection::world());
    scene.setSpots(spots, MapScene::Colouring::Snr);
    const StraightLines floor(scene, spots);
    // Equal, not shared: the comparison reads every spot.
    const QVector<MapSpot> again = randomSpots(int(state.range(0)));
    QImage image(MapSize, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&image);
        scene.paintSpots(painter, MapSize);
    }
    bench::timePaired(
        state, [&] { floor.paint(image); },
        [&] {
            scene.setSpots(again, MapScene::Colouring::Snr);
            QPainter painter(&image);
            scene.paintSpots(painter, MapSize);
        });
}

} // namespace

BENCHMARK(BM_PathsVersusLines)
    ->ArgNames({"azimuthal", "paths", "new_spots"})
    ->ArgsProduct({{0, 1}, {5000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PathsVersusClippedLines)
    ->ArgNames({"azimuthal", "paths", "new_spots"})
    ->ArgsProduct({{0, 1}, {5000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapImage)
    ->ArgNames({"azimuthal", "paths"})
    ->ArgsProduct({{0, 1}, {5000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SameSpotsAgain)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);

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
