// Painting 5,000 spot paths on the map (great-circle paths, their ends and the legend)
// against stroking as many straight lines between the same ends on the same image, in the
// same run; times are the painting thread's processor time.
#include "map/map_scene.h"
#include "paired_timing.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>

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
    void paint(QImage &image) const
    {
        QPainter painter(&image);
        QPen pen;
        pen.setCosmetic(true);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            pen.setColor(colours[i]);
            painter.setPen(pen);
            painter.drawLine(lines[i]);
        }
    }
};

// A repaint of the map's spots (paths, ends, legend) against the floor; with `newSpots`
// other spots are handed to the scene each time (two lists in turn, as fetches bring), so
// that their paths are projected and made ready for drawing again, as after a fetch.
void BM_PathsVersusLines(benchmark::State &state)
{
    const bool azimuthal = state.range(0) == 1;
    const bool newSpots = state.range(2) == 1;
    const QVector<MapSpot> spots = randomSpots(int(state.range(1)));
    // The other list: the same spots in another order, so that both turns draw alike.
    QVector<MapSpot> otherSpots = spots;
    std::reverse(otherSpots.begin(), otherSpots.end());
    MapScene scene;
    scene.setProjection(azimuthal ? MapProjection::azimuthal({51.5, 1}) : MapProjection::world());
    scene.setSpots(spots, MapScene::Colouring::Snr);
    const StraightLines floor(scene, spots);
    bool turn = false;
    QImage image(MapSize, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&image);
        scene.paintBackground(painter, MapSize);
    }
    bench::timePaired(
        state, [&] { floor.paint(image); },
        [&] {
            if (newSpots) {
                turn = !turn;
                scene.setSpots(turn ? otherSpots : spots, MapScene::Colouring::Snr);
            }
            QPainter painter(&image);
            scene.paintSpots(painter, MapSize);
        });
}

// The same spots handed to the scene again, as a refresh that left them as they were: the
// scene keeps their projection.
void BM_SameSpotsAgain(benchmark::State &state)
{
    const QVector<MapSpot> spots = randomSpots(int(state.range(0)));
    MapScene scene;
    scene.setProjection(MapProjection::world());
    scene.setSpots(spots, MapScene::Colouring::Snr);
    const StraightLines floor(scene, spots);
    QImage image(MapSize, QImage::Format_ARGB32_Premultiplied);
    bench::timePaired(
        state, [&] { floor.paint(image); },
        [&] { scene.setSpots(spots, MapScene::Colouring::Snr); });
}

} // namespace

BENCHMARK(BM_PathsVersusLines)
    ->ArgNames({"azimuthal", "paths", "new_spots"})
    ->ArgsProduct({{0, 1}, {5000}, {0, 1}})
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
