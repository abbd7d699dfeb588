// The map painted offscreen into an image, and the spots built from the grid's rows.
#include "map/map_scene.h"
#include "map/map_spots.h"
#include "map/map_window.h"
#include "spots/band_table.h"
#include "spots/spot.h"
#include "view/colour_scheme.h"
#include "view/refresh_engine.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <array>
#include <cmath>
#include <memory>

using namespace spotmira;

namespace {

// A 6 m spot 1000 km long.
QString spotLine(const char *call, int snr, const char *grid, const char *reporterGrid)
{
    return QStringLiteral("2026-12-15 10:28,%1,50.294512,%2,0,%3,37,5,Q9ZZZ,%4,1000,621,")
        .arg(QLatin1String(call))
        .arg(snr)
        .arg(QLatin1String(grid), QLatin1String(reporterGrid));
}

// The single-band rows of the spots as a refresh shows them, an alert where `alerts` says.
std::shared_ptr<const SingleBandRows> shownRows(const QStringList &lines, const QList<bool> &alerts)
{
    auto rows = std::make_shared<SingleBandRows>(sharedSpotsOf(lines), QString(), 20000);
    const quint32 watts = rows->keepWatts(QStringLiteral("5"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        AlertFlags flags;
        flags.highSignal = true;
        flags.alert = alerts.value(i);
        rows->append(i, watts, flags, 1000);
    }
    return rows;
}

// How far a pixel is from a colour: the largest channel difference.
int colourDistance(QRgb pixel, const QColor &colour)
{
    return std::max({std::abs(qRed(pixel) - colour.red()), std::abs(qGreen(pixel) - colour.green()),
                     std::abs(qBlue(pixel) - colour.blue())});
}

// The nearest colour to `colour` among the pixels round `at` (a line may fall between two).
int nearestAround(const QImage &image, QPointF at, const QColor &colour)
{
    int best = 255;
    const QPoint centre = at.toPoint();
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx)
            best = std::min(best, colourDistance(image.pixel(centre + QPoint(dx, dy)), colour));
    }
    return best;
}

// CIE76 colour difference: the distance of two sRGB colours in CIE L*a*b* (D65).
double cie76(const QColor &a, const QColor &b)
{
    const auto lab = [](const QColor &c) {
        const auto linear = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        const double r = linear(c.redF()), g = linear(c.greenF()), bl = linear(c.blueF());
        const auto f = [](double t) {
            return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
        };
        const double x = f((0.4124 * r + 0.3576 * g + 0.1805 * bl) / 0.95047);
        const double y = f(0.2126 * r + 0.7152 * g + 0.0722 * bl);
        const double z = f((0.0193 * r + 0.1192 * g + 0.9505 * bl) / 1.08883);
        return std::array<double, 3>{116 * y - 16, 500 * (x - y), 200 * (y - z)};
    };
    const auto p = lab(a), q = lab(b);
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

MapSpot spotOnBand(int band, int snr, QColor alert = {})
{
    MapSpot spot;
    spot.from = {51.5, 1};
    spot.to = {-33.5, 151};
    spot.band = band;
    spot.snr = snr;
    spot.alertText = alert;
    spot.alertBackground = alert.isValid() ? QColor(Qt::yellow) : QColor();
    return spot;
}

} // namespace

class TestMapScene : public QObject {
    Q_OBJECT
private:
    static constexpr QSize Size{800, 420};

    static MapInput sixMetreInput()
    {
        MapInput input;
        input.bandText = QStringLiteral("6");
        input.singleBand = shownRows(
            {spotLine("Q1AAA", 5, "JO01", "FN42"), spotLine("Q2BBB", -25, "JN58td", "PM95"),
             spotLine("Q3CCC", -10, "XX99", "IO91"), spotLine("Q4DDD", 0, "KP20", "GG66")},
            {false, false, false, true});
        return input;
    }

private slots:
    void spotsFromSingleBandRows()
    {
        const MapSpots spots = mapSpots(sixMetreInput());
        // "XX99" is no locator: counted, never drawn.
        QCOMPARE(spots.notPlaced, 1);
        QCOMPARE(spots.spots.size(), 3);
        QCOMPARE(spots.spots[1].reported, QStringLiteral("Q2BBB"));
        QCOMPARE(spots.spots[1].snr, -25);
        QCOMPARE(spots.spots[1].gridRow, 2);
        QCOMPARE(spots.spots[2].gridRow, 4);
        QVERIFY(!spots.spots[0].isAlert());
        // The alert row in the grid's alert colours: alert font on the highlight background.
        const ColourScheme scheme;
        QCOMPARE(spots.spots[2].alertText, ColourOfName(scheme.fontColour[ColourScheme::Alert]));
        QCOMPARE(spots.spots[2].alertBackground, ColourOfName(scheme.highlightLines));
        QCOMPARE(spots.spots[2].description(),
                 QStringLiteral("Q4DDD KP20 -> Q9ZZZ GG66\n1000 km, 0 dB, 2026-12-15 10:28"));
    }

    void spotsFromTheAllBandsList()
    {
        MapInput input;
        input.allBands = true;
        input.spots = sharedSpotsOf(
            {QStringLiteral(
                 "2026-12-15 10:28,Q1AAA,14.097100,-12,0,JO01,37,5,Q9ZZZ,FN42,5265,3271,"),
             QStringLiteral(
                 "2026-12-15 10:26,Q2BBB,7.040100,-3,0,jo01,37,5,Q8YYY,qf56,16878,10487,"),
             QStringLiteral("2026-12-15 10:24,Q3CCC,7.040100,-3,0,,37,5,Q8YYY,QF56,16878,10487,")});
        // The table lists the calls as the refresh placed them: the earlier spot's call
        // first under its band.
        AllBandsTable table;
        RefreshSettings settings;
        settings.filter.logic = QStringLiteral("AND");
        input.allBandsShown = table.refresh(input.spots, settings).shown;
        QCOMPARE(table.column(5).mid(1, 2), QStringList({"Q2BBB", "Q3CCC"}));
        input.callSign = QStringLiteral("q8yyy");
        const MapSpots spots = mapSpots(input);
        QCOMPARE(spots.notPlaced, 1);
        QCOMPARE(spots.spots.size(), 2);
        QCOMPARE(spots.spots[0].band, 7);
        QCOMPARE(spots.spots[1].band, 5);
        QCOMPARE(spots.spots[0].gridColumn, 7);
        QCOMPARE(spots.spots[0].gridRow, 1);
        QCOMPARE(spots.spots[1].gridColumn, 5);
        QCOMPARE(spots.spots[1].gridRow, 1);
        // The user's station: the reporter grid of the "/mycall" station's spot.
        const std::optional<GeoPoint> own = ownStationGrid(input);
        QVERIFY(own);
        QCOMPARE(own->lat, -33.5);
    }

    // Ends and a point on the path in the spot's colour, the alert path in the alert colour.
    void paintsSpotsWhereTheyAre_data()
    {
        QTest::addColumn<bool>("azimuthal");
        QTest::newRow("world") << false;
        QTest::newRow("azimuthal") << true;
    }

    void paintsSpotsWhereTheyAre()
    {
        QFETCH(bool, azimuthal);
        const GeoPoint home = *locatorCentre(QStringLiteral("JO01"));
        MapScene scene;
        scene.setProjection(azimuthal ? MapProjection::azimuthal(home) : MapProjection::world());
        const MapSpots spots = mapSpots(sixMetreInput());
        scene.setSpots(spots.spots, MapScene::Colouring::Snr);
        QImage background(Size, QImage::Format_RGB32);
        {
            QPainter backgroundPainter(&background);
            scene.paintBackground(backgroundPainter, Size);
        }
        QImage image(Size, QImage::Format_RGB32);
        QPainter painter(&image);
        scene.paint(painter, Size);
        painter.end();

        const QTransform transform = scene.transformFor(Size);
        const auto at = [&](GeoPoint p) { return transform.map(scene.projection().forward(p)); };
        for (const MapSpot &spot : spots.spots) {
            const QColor colour = scene.colourOf(spot);
            QVERIFY2(nearestAround(image, at(spot.from), colour) <= 8, qPrintable(spot.reported));
            QVERIFY2(nearestAround(image, at(spot.to), colour) <= 8, qPrintable(spot.reported));
            // A point of the path, away from its ends: a line one pixel wide may share its
            // colour between two pixels, so it must have turned the map towards its colour.
            const QVector<GeoPoint> path = greatCirclePoints(spot.from, spot.to, MapScene::StepKm);
            const QPointF middle = at(path[path.size() / 2]);
            QVERIFY2(nearestAround(image, middle, colour) <= 80, qPrintable(spot.reported));
            QVERIFY2(nearestAround(image, middle, colour) + 40 <=
                         nearestAround(background, middle, colour),
                     qPrintable(spot.reported));
        }
        // Weak and strong signals differ in colour; the alert uses the grid's alert font colour.
        QVERIFY(colourDistance(MapScene::snrColour(-25).rgb(), MapScene::snrColour(5)) > 100);
        QCOMPARE(scene.colourOf(spots.spots[2]), spots.spots[2].alertText);
        // Nowhere near a path: sea or land, not a spot colour.
        const QPointF away = at({-10, -120});
        QCOMPARE(scene.spotAt(away, Size, 4), -1);
        QCOMPARE(scene.spotAt(at(spots.spots[1].from), Size, 4), 1);
    }

    // The paths kept for drawing follow the size, the projection and the spots: a scene
    // painted before at another size and projection, with other spots, paints the same
    // image as a new one.
    void keptPathsFollowSizeProjectionAndSpots()
    {
        const GeoPoint home = *locatorCentre(QStringLiteral("JO01"));
        const MapSpots spots = mapSpots(sixMetreInput());
        MapInput fewer = sixMetreInput();
        fewer.singleBand = shownRows({spotLine("Q2BBB", -25, "JN58td", "PM95"),
                                      spotLine("Q3CCC", -10, "XX99", "IO91"),
                                      spotLine("Q4DDD", 0, "KP20", "GG66")},
                                     {false, false, true});
        const auto painted = [](const MapScene &scene, QSize size) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            scene.paintSpots(painter, size);
            return image;
        };
        const auto freshScene = [&spots](const MapProjection &projection) {
            auto scene = std::make_unique<MapScene>();
            scene->setProjection(projection);
            scene->setSpots(spots.spots, MapScene::Colouring::Snr);
            return scene;
        };
        MapScene used;
        used.setProjection(MapProjection::world());
        used.setSpots(mapSpots(fewer).spots, MapScene::Colouring::Snr);
        painted(used, Size);
        used.setSpots(spots.spots, MapScene::Colouring::Snr);
        QCOMPARE(painted(used, Size), painted(*freshScene(MapProjection::world()), Size));
        used.setProjection(MapProjection::azimuthal(home));
        const QImage azimuthal = painted(*freshScene(MapProjection::azimuthal(home)), Size);
        QCOMPARE(painted(used, Size), azimuthal);
        painted(used, QSize(500, 300));
        QCOMPARE(painted(used, Size), azimuthal);
    }

    // Every band the selector offers is drawn in a colour told apart from its neighbours'
    // (CIE76 at least 40) and from every other band's (at least 35).
    // A refresh that brings the spots the map shows already asks for no repaint; other spots,
    // or another projection, do.
    void unchangedRefreshRepaintsNothing()
    {
        MapWindow window(1);
        window.setInput(sixMetreInput());
        const int asked = window.view()->repaintsAsked();
        QVERIFY(asked > 0);
        window.setInput(sixMetreInput());
        window.setInput(sixMetreInput());
        QCOMPARE(window.view()->repaintsAsked(), asked);

        MapInput fewer = sixMetreInput();
        fewer.singleBand = shownRows({spotLine("Q1AAA", 5, "JO01", "FN42"),
                                      spotLine("Q2BBB", -25, "JN58td", "PM95"),
                                      spotLine("Q3CCC", -10, "XX99", "IO91")},
                                     {});
        window.setInput(fewer);
        QCOMPARE(window.view()->repaintsAsked(), asked + 1);
        window.setInput(fewer);
        QCOMPARE(window.view()->repaintsAsked(), asked + 1);

        auto *projection = window.findChild<QComboBox *>(QStringLiteral("MapProjection"));
        QVERIFY(projection);
        projection->setCurrentIndex(1 - projection->currentIndex());
        QCOMPARE(window.view()->repaintsAsked(), asked + 2);
    }

    // The map is drawn into an image off the window thread and shown once ready; an input
    // handed over while an older one is still to be drawn supersedes it: only the newer is
    // shown, and it is the map the scene draws.
    void newerInputSupersedesOneStillDrawing()
    {
        MapWindow window(1);
        window.resize(820, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        MapView &view = *window.view();
        QTRY_VERIFY(view.framesShown() >= 1);
        const int shown = view.framesShown();

        MapInput fewer = sixMetreInput();
        fewer.singleBand = shownRows({spotLine("Q1AAA", 5, "JO01", "FN42"),
                                      spotLine("Q2BBB", -25, "JN58td", "PM95"),
                                      spotLine("Q3CCC", -10, "XX99", "IO91")},
                                     {});
        window.setInput(sixMetreInput());
        view.repaint();
        window.setInput(fewer);
        view.repaint();
        QTRY_COMPARE(view.framesShown(), shown + 1);
        QCOMPARE(view.scene().spots().size(), 2);
        QCOMPARE(view.frame(),
                 view.scene().image(view.size(), view.devicePixelRatioF(), view.font()));
    }

    void bandColoursAreToldApart()
    {
        QVector<std::pair<QString, int>> bands;
        for (const Band &band : Bands) {
            if (!band.selector.empty())
                bands.append({QString::fromLatin1(band.selector), band.column});
        }
        QCOMPARE(bands.size(), BandTable::selectorTexts().size());
        for (qsizetype i = 0; i < bands.size(); ++i) {
            for (qsizetype j = i + 1; j < bands.size(); ++j) {
                const double difference = cie76(MapScene::bandColour(bands[i].second),
                                                MapScene::bandColour(bands[j].second));
                QVERIFY2(difference >= (j == i + 1 ? 40 : 35),
                         qPrintable(QStringLiteral("%1 and %2: %3")
                                        .arg(bands[i].first, bands[j].first)
                                        .arg(difference)));
            }
        }
    }

    // The legend's texts, samples, colour bar and marks never run into each other and stay
    // inside its box, whatever the font's size.
    void legendPartsKeepApart_data()
    {
        QTest::addColumn<bool>("byBand");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<int>("pixelSize");
        for (const bool byBand : {false, true}) {
            const char *colouring = byBand ? "bands" : "SNR";
            for (const int points : {6, 9, 14, 24})
                QTest::addRow("%s, %d pt", colouring, points) << byBand << points << 0;
            QTest::addRow("%s, 30 px", colouring) << byBand << 0 << 30;
        }
    }

    void legendPartsKeepApart()
    {
        QFETCH(bool, byBand);
        QFETCH(int, pointSize);
        QFETCH(int, pixelSize);
        QFont font;
        if (pointSize > 0)
            font.setPointSize(pointSize);
        else
            font.setPixelSize(pixelSize);
        MapScene scene;
        scene.setSpots({spotOnBand(6, -20), spotOnBand(0, 3), spotOnBand(14, 9),
                        spotOnBand(4, -5, QColor(Qt::red))},
                       byBand ? MapScene::Colouring::Band : MapScene::Colouring::Snr,
                       BandTable::allBandsCaptions());
        const MapLegend legend = scene.legend(font, Size);
        QCOMPARE(legend.entries.size(), byBand ? 5 : 1);
        QCOMPARE(legend.entries.last().text, QStringLiteral("Alert"));
        QCOMPARE(legend.marks.size(), byBand ? 0 : 5);

        QVector<std::pair<QString, QRectF>> parts;
        if (!byBand) {
            parts << std::pair{QStringLiteral("title"), legend.title}
                  << std::pair{QStringLiteral("bar"), legend.bar};
            for (const auto &[text, rect] : legend.marks)
                parts << std::pair{QStringLiteral("mark ") + text, rect};
        }
        const QFontMetricsF metrics(font);
        for (const MapLegend::Entry &entry : legend.entries) {
            parts << std::pair{entry.text + QStringLiteral(" sample"), entry.sample}
                  << std::pair{entry.text, entry.label};
            QVERIFY(entry.label.width() >= metrics.horizontalAdvance(entry.text));
            QVERIFY(entry.label.height() >= metrics.height());
            // The widest sample pen (5 px) fits its row.
            QVERIFY(entry.sample.height() >= 5);
        }
        QVERIFY(QRectF(QPointF(0, 0), QSizeF(Size)).contains(legend.box));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            QVERIFY2(!parts[i].second.isEmpty(), qPrintable(parts[i].first));
            QVERIFY2(legend.box.contains(parts[i].second), qPrintable(parts[i].first));
            for (qsizetype j = i + 1; j < parts.size(); ++j) {
                QVERIFY2(!parts[i].second.intersects(parts[j].second),
                         qPrintable(parts[i].first + QStringLiteral(" and ") + parts[j].first));
            }
        }
    }

    void marksTheUsersStation()
    {
        const GeoPoint home = *locatorCentre(QStringLiteral("JO01"));
        MapScene scene;
        scene.setProjection(MapProjection::azimuthal(home));
        scene.setHome(home);
        QImage image(Size, QImage::Format_RGB32);
        QPainter painter(&image);
        scene.paint(painter, Size);
        painter.end();
        // The centre of the azimuthal map: the black dot in a white ring.
        const QPointF centre = scene.transformFor(Size).map(QPointF(0, 0));
        QCOMPARE(colourDistance(image.pixel(centre.toPoint()), Qt::black), 0);
        QVERIFY(colourDistance(image.pixel((centre + QPointF(4, 0)).toPoint()), Qt::white) <= 16);
    }
};

QTEST_MAIN(TestMapScene)
#include "tst_map_scene.moc"
