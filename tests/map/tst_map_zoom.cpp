// The map's zoom: a point under the mouse stays there, the map never leaves the view, a box of
// paths is fitted inside the widget, and only sound stored texts are taken back.
#include "map/map_projection.h"
#include "map/map_zoom.h"

#include <QTest>

using namespace spotmira;

namespace {

const QSizeF Size(800, 500);

QTransform fitOf(const MapProjection &projection)
{
    return projection.fit(QRectF(QPointF(0, 0), Size).adjusted(8, 8, -8, -8));
}

bool near(QPointF a, QPointF b)
{
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
}

} // namespace

class TestMapZoom : public QObject {
    Q_OBJECT
private slots:
    void wholeFrameIsTheFit()
    {
        for (const MapProjection &projection :
             {MapProjection::world(), MapProjection::azimuthal({51.5, 1})}) {
            const QTransform fit = fitOf(projection);
            const MapZoom whole(projection.frame());
            QVERIFY(whole.isWhole());
            QCOMPARE(whole.applied(fit, Size), fit);
            // Zooming out of the whole map, or panning it, leaves it whole.
            QCOMPARE(whole.zoomedAt({100, 100}, 0.5, fit, Size), whole);
            QCOMPARE(whole.pannedBy({300, -200}, fit, Size), whole);
        }
    }

    void pointUnderTheMouseStays_data()
    {
        QTest::addColumn<int>("projection");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<double>("factor");
        QTest::newRow("world, centre") << 0 << QPointF(400, 250) << 2.0;
        QTest::newRow("world, Europe") << 0 << QPointF(410, 120) << 8.0;
        QTest::newRow("world, corner, small step") << 0 << QPointF(60, 400) << 1.25;
        QTest::newRow("azimuthal, off centre") << 1 << QPointF(500, 300) << 3.0;
    }
    void pointUnderTheMouseStays()
    {
        QFETCH(int, projection);
        QFETCH(QPointF, at);
        QFETCH(double, factor);
        const MapProjection map =
            projection == 0 ? MapProjection::world() : MapProjection::azimuthal({51.5, 1});
        const QTransform fit = fitOf(map);
        const MapZoom zoom = MapZoom(map.frame()).zoomedAt(at, factor, fit, Size);
        QCOMPARE(zoom.magnification(), factor);
        const QPointF under = fit.inverted().map(at);
        QVERIFY(near(zoom.applied(fit, Size).map(under), at));
        // A second step in, then back out by both: the whole frame again.
        const MapZoom further = zoom.zoomedAt(at, 2, fit, Size);
        QVERIFY(near(further.applied(fit, Size).map(under), at));
        QVERIFY(further.zoomedAt(at, 1 / (2 * factor), fit, Size).isWhole());
    }

    void staysInsideItsRange()
    {
        const MapProjection map = MapProjection::world();
        const QTransform fit = fitOf(map);
        const MapZoom deep = MapZoom(map.frame()).zoomedAt({400, 250}, 1e9, fit, Size);
        QCOMPARE(deep.magnification(), MapZoom::Most);
        // Dragged far beyond the map's edge: its centre stops at the frame.
        const MapZoom dragged = deep.pannedBy({-1e9, 1e9}, fit, Size);
        QVERIFY(map.frame().contains(dragged.centre()));
        QCOMPARE(dragged.centre().x(), map.frame().right());
        QCOMPARE(dragged.centre().y(), map.frame().top());
        // A drag of d pixels moves every point by d.
        const MapZoom two = MapZoom(map.frame()).zoomedAt({400, 250}, 2, fit, Size);
        const QPointF point = fit.inverted().map(QPointF(420, 240));
        const QPointF before = two.applied(fit, Size).map(point);
        const QPointF after = two.pannedBy({30, -20}, fit, Size).applied(fit, Size).map(point);
        QVERIFY(near(after - before, QPointF(30, -20)));
        // Nonsense factors change nothing.
        for (double factor : {0.0, -2.0, std::nan(""), HUGE_VAL})
            QCOMPARE(two.zoomedAt({1, 1}, factor, fit, Size), two);
    }

    void fitsABoxOfPaths()
    {
        const MapProjection map = MapProjection::world();
        const QTransform fit = fitOf(map);
        // A European 6 m opening: a few hundred km across, a few pixels on the whole map.
        const QRectF box(map.forward(GeoPoint{52, -2}), map.forward(GeoPoint{45, 12}));
        const MapZoom zoom = MapZoom(map.frame()).fitting(box.normalized(), fit, Size);
        QVERIFY(zoom.magnification() > 10);
        const QRectF shown = zoom.applied(fit, Size).mapRect(box.normalized());
        QVERIFY(QRectF(QPointF(0, 0), Size).contains(shown));
        QVERIFY(shown.width() >= Size.width() * 0.75 || shown.height() >= Size.height() * 0.75);
        // One point: as deep as allowed, centred on it.
        const QPointF point = map.forward(GeoPoint{40, 20});
        const MapZoom onPoint = MapZoom(map.frame()).fitting(QRectF(point, point), fit, Size);
        QCOMPARE(onPoint.magnification(), MapZoom::Most);
        QVERIFY(near(onPoint.applied(fit, Size).map(point), QPointF(400, 250)));
        // The whole world needs no zoom.
        QVERIFY(MapZoom(map.frame()).fitting(map.frame(), fit, Size).isWhole());
    }

    void storedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::newRow("sound") << QStringLiteral("4 0.05 -0.25") << true;
        QTest::newRow("whole") << QStringLiteral("1 0 0") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("words") << QStringLiteral("big zoom please") << false;
        QTest::newRow("two numbers") << QStringLiteral("4 0.05") << false;
        QTest::newRow("huge") << QStringLiteral("1e300 0 0") << false;
        QTest::newRow("below one") << QStringLiteral("0.5 0 0") << false;
        QTest::newRow("negative") << QStringLiteral("-3 0 0") << false;
        QTest::newRow("not a number") << QStringLiteral("4 nan 0") << false;
        QTest::newRow("off the map") << QStringLiteral("4 -32767 32767") << false;
    }
    void storedText()
    {
        QFETCH(QString, text);
        QFETCH(bool, taken);
        const QRectF frame = MapProjection::world().frame();
        const std::optional<MapZoom> zoom = MapZoom::fromText(frame, text);
        QCOMPARE(zoom.has_value(), taken);
        if (zoom)
            QCOMPARE(MapZoom::fromText(frame, zoom->toText()), zoom);
    }
};

QTEST_GUILESS_MAIN(TestMapZoom)
#include "tst_map_zoom.moc"
