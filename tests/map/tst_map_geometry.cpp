// Locators, great circles, projections and the built-in land outline.
#include "map/geo.h"
#include "map/land_outline.h"
#include "map/map_projection.h"

#include <QTest>

#include <cmath>

using namespace spotmira;

// Checks the geography under the map as it builds up: locators to points, points to distances,
// bearings and paths, then points to map units and the land outline. Qt Test calls a slot ending
// in _data first and then its namesake once per row, and QFETCH finds a column by name and type,
// so both slots must change together. Several later tests take their points from locatorCentre, so
// they can fail with it.
class TestMapGeometry : public QObject {
    Q_OBJECT
private slots:
    // The expected values are centres, not corners. For JO01, J = 9 gives 9 x 20 - 180 = 0, digit
    // 0 adds 0 x 2, and half the 2 degree width makes 1 E; O = 14 gives 14 x 10 - 90 = 50, digit 1
    // adds 1, and half a degree makes 51.5 N.
    void locatorCentre_data()
    {
        QTest::addColumn<QString>("locator");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::newRow("4 upper") << "JO01" << true << 51.5 << 1.0;
        QTest::newRow("4 lower") << "jo01" << true << 51.5 << 1.0;
        QTest::newRow("4 mixed") << "Fn42" << true << 42.5 << -71.0;
        // The last two letters cut a square into 24 by 24 parts, each 1/24 degree high: m = 12, so
        // the middle lies 12.5/24 above 51 N.
        QTest::newRow("6 lower") << "io91wm" << true << 51.5 + 12.5 / 24 - 0.5 << -0.125;
        QTest::newRow("6 upper") << "IO91WM" << true << 51.0 + 12.5 / 24 << -0.125;
        QTest::newRow("6 mixed case") << "iO91Wm" << true << 51.0 + 12.5 / 24 << -0.125;
        // The two corner rows pin the ends of the range: the centre stays half a part inside,
        // 0.5/24 degree from the pole and 1/24 from the date line.
        QTest::newRow("south-west corner") << "AA00aa" << true << -90 + 0.5 / 24 << -180 + 1.0 / 24;
        QTest::newRow("north-east corner") << "RR99xx" << true << 90 - 0.5 / 24 << 180 - 1.0 / 24;
        QTest::newRow("southern hemisphere") << "QF56" << true << -33.5 << 151.0;
        // From here on the locator is refused, and the zeros only fill the columns.
        QTest::newRow("empty") << "" << false << 0.0 << 0.0;
        QTest::newRow("2 chars") << "JO" << false << 0.0 << 0.0;
        QTest::newRow("3 chars") << "JO0" << false << 0.0 << 0.0;
        QTest::newRow("5 chars") << "JO01a" << false << 0.0 << 0.0;
        QTest::newRow("8 chars") << "IO91wm12" << false << 0.0 << 0.0;
        // Eighteen letters of 20 degrees make up 360, so R is the last; S would start at 180 E.
        QTest::newRow("field beyond R") << "SS00" << false << 0.0 << 0.0;
        QTest::newRow("letter for digit") << "JOA1" << false << 0.0 << 0.0;
        QTest::newRow("digit for letter") << "1O01" << false << 0.0 << 0.0;
        QTest::newRow("subsquare beyond X") << "JO01yz" << false << 0.0 << 0.0;
        QTest::newRow("subsquare digits") << "JO0112" << false << 0.0 << 0.0;
        QTest::newRow("blank inside") << "JO 1" << false << 0.0 << 0.0;
        QTest::newRow("leading blank") << " JO01" << false << 0.0 << 0.0;
        // QChar::isDigit accepts U+0661, so this row fails if the parser takes Unicode digits
        // instead of 0 to 9.
        QTest::newRow("non-ASCII digit") << QStringLiteral("JO0\u0661") << false << 0.0 << 0.0;
    }

    void locatorCentre()
    {
        QFETCH(QString, locator);
        QFETCH(bool, valid);
        QFETCH(double, lat);
        QFETCH(double, lon);
        // Qualified because the slot of the same name hides the free function inside the class.
        const std::optional<GeoPoint> place = spotmira::locatorCentre(locator);
        QCOMPARE(place.has_value(), valid);
        // A refused locator leaves the optional empty, so it must not be dereferenced below.
        if (!valid)
            return;
        QVERIFY2(std::abs(place->lat - lat) < 1e-9, qPrintable(QString::number(place->lat)));
        QVERIFY2(std::abs(place->lon - lon) < 1e-9, qPrintable(QString::number(place->lon)));
    }

    // Reference distances: the WGS-84 ellipsoid (Vincenty) between the same locator centres,
    // the way a listing's "km" field is worked out; the sphere must come within 1 %.
    // Reference bearings from the same ellipsoid: within half a degree.
    void distanceAndBearing_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("km");
        QTest::addColumn<double>("bearing");
        QTest::newRow("London to New England") << "IO91wm"
                                               << "FN42" << 5265 << 288.4;
        QTest::newRow("England to Australia") << "JO01"
                                              << "QF56" << 16878 << 61.7;
        QTest::newRow("Bavaria to Japan") << "JN58td"
                                          << "PM95" << 9374 << 40.5;
        QTest::newRow("Connecticut to Berlin") << "FN31pr"
                                               << "JO62qm" << 6244 << 47.1;
        QTest::newRow("New Zealand to Wales") << "RE78"
                                              << "IO83" << 18662 << 354.4;
        QTest::newRow("Finland to the Indian Ocean") << "KP20"
                                                     << "OH22" << 11148 << 107.1;
        QTest::newRow("Brazil to New York") << "GG66"
                                            << "FN20" << 7656 << 337.4;
        QTest::newRow("one square north") << "io91"
                                          << "IO92" << 111 << 0.0;
    }

    void distanceAndBearing()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, km);
        QFETCH(double, bearing);
        // Rows need two valid locators, as the optionals are dereferenced unchecked.
        const GeoPoint a = *spotmira::locatorCentre(from);
        const GeoPoint b = *spotmira::locatorCentre(to);
        const double distance = greatCircleKm(a, b);
        QVERIFY2(std::abs(distance - km) <= 0.01 * km,
                 qPrintable(QStringLiteral("%1 km").arg(distance)));
        const double initial = initialBearing(a, b);
        // The difference is not wrapped at 360: in the row due north, which expects 0, a result of
        // 359.9 would fail.
        QVERIFY2(std::abs(initial - bearing) <= 0.5, qPrintable(QString::number(initial)));
        // The way back is as long.
        QVERIFY(std::abs(greatCircleKm(b, a) - distance) < 1e-6);
    }

    void greatCirclePointsFollowTheCircle()
    {
        const GeoPoint from{0, 0};
        const GeoPoint to{0, 90};
        const QVector<GeoPoint> points = greatCirclePoints(from, to, 1000);
        QCOMPARE(points.size(), 12); // 10,008 km in 11 steps of at most 1,000 km
        // QCOMPARE's tolerance is relative and leaves no slack at zero, so the first longitude
        // must be exactly 0.
        QCOMPARE(points.first().lon, 0.0);
        QCOMPARE(points.last().lon, 90.0);
        for (const GeoPoint &point : points)
            QVERIFY(std::abs(point.lat) < 1e-9);
        // A meridian path passes the pole's side, not the equator.
        const QVector<GeoPoint> polar = greatCirclePoints({45, 0}, {45, 180}, 500);
        // The way over the pole is again 10,008 km, so 500 km steps make 21 of them. That is odd,
        // so the pole falls midway between two points, and the nearest lie half a step, 90 / 21 /
        // 2 = 2.14 degrees, from it: about 87.86, hence the limit of 87 below.
        double highest = 0;
        for (const GeoPoint &point : polar) {
            highest = std::max(highest, point.lat);
            // Beyond the pole the longitude may come out as 180 or -180, which are the same
            // meridian.
            QVERIFY(std::abs(point.lon) < 1e-6 || std::abs(std::abs(point.lon) - 180) < 1e-6);
        }
        QVERIFY(highest > 87);
        // A path of no length is its two ends.
        QCOMPARE(greatCirclePoints(from, from, 100).size(), 2);
    }

    // Both maps use units of 180 degrees with y growing downwards. The world map gives x = lon /
    // 180 and y = -lat / 180, so 45 S 90 E lands at (0.5, 0.25); the azimuthal radius is the angle
    // from the centre / 180.
    void projectionForward_data()
    {
        QTest::addColumn<bool>("azimuthal");
        QTest::addColumn<double>("centreLat");
        QTest::addColumn<double>("centreLon");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("world origin") << false << 0.0 << 0.0 << 0.0 << 0.0 << QPointF(0, 0);
        QTest::newRow("world north pole") << false << 0.0 << 0.0 << 90.0 << 0.0 << QPointF(0, -0.5);
        QTest::newRow("world 45 S 90 E")
            << false << 0.0 << 0.0 << -45.0 << 90.0 << QPointF(0.5, 0.25);
        // -180 has to stay on the left edge and not turn into +1.
        QTest::newRow("world date line") << false << 0.0 << 0.0 << 0.0 << -180.0 << QPointF(-1, 0);
        QTest::newRow("azimuthal centre") << true << 51.5 << 1.0 << 51.5 << 1.0 << QPointF(0, 0);
        QTest::newRow("azimuthal east") << true << 0.0 << 0.0 << 0.0 << 90.0 << QPointF(0.5, 0);
        QTest::newRow("azimuthal west") << true << 0.0 << 0.0 << 0.0 << -90.0 << QPointF(-0.5, 0);
        QTest::newRow("azimuthal north pole")
            << true << 0.0 << 0.0 << 90.0 << 0.0 << QPointF(0, -0.5);
        QTest::newRow("azimuthal 45 S") << true << 0.0 << 0.0 << -45.0 << 0.0 << QPointF(0, 0.25);
        // The pole is 90 - 51.5 = 38.5 degrees from the centre, straight up.
        QTest::newRow("azimuthal pole from England")
            << true << 51.5 << 1.0 << 90.0 << 1.0 << QPointF(0, -38.5 / 180);
        // Every direction from the centre leads to the antipode, so it could lie anywhere on the
        // rim; this row pins it to the bottom.
        QTest::newRow("azimuthal antipode")
            << true << 51.5 << 1.0 << -51.5 << -179.0 << QPointF(0, 1);
    }

    void projectionForward()
    {
        QFETCH(bool, azimuthal);
        QFETCH(double, centreLat);
        QFETCH(double, centreLon);
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(QPointF, expected);
        const MapProjection projection =
            azimuthal ? MapProjection::azimuthal({centreLat, centreLon}) : MapProjection::world();
        const QPointF p = projection.forward(GeoPoint{lat, lon});
        QVERIFY2(std::abs(p.x() - expected.x()) < 1e-6 && std::abs(p.y() - expected.y()) < 1e-6,
                 qPrintable(QStringLiteral("%1, %2").arg(p.x()).arg(p.y())));
    }

    // On the azimuthal map a place lies at its bearing, at a radius in proportion to its
    // distance: the rings every 2,000 km are true.
    void azimuthalKeepsBearingAndDistance()
    {
        const GeoPoint centre = *spotmira::locatorCentre(QStringLiteral("JO01"));
        const GeoPoint far = *spotmira::locatorCentre(QStringLiteral("PM95"));
        const QPointF p = MapProjection::azimuthal(centre).forward(far);
        const double radius = std::hypot(p.x(), p.y());
        QVERIFY(std::abs(radius - greatCircleKm(centre, far) * MapProjection::unitsPerKm()) < 1e-9);
        // The swapped arguments and -y give an angle clockwise from north. atan2 turns negative
        // for places to the west, while initialBearing counts on past 180, so this comparison
        // needs a target to the east.
        const double angle = std::atan2(p.x(), -p.y()) * 180 / M_PI;
        QVERIFY(std::abs(angle - initialBearing(centre, far)) < 1e-6);
    }

    void worldLineBreaksAtTheDateLine()
    {
        const MapProjection world = MapProjection::world();
        const QPainterPath path = world.polyline({{0, 170}, {0, 179}, {0, -179}, {0, -170}});
        // Two pieces, neither crossing the map.
        QCOMPARE(path.elementCount(), 4);
        // An unbroken line through four points also has four elements; only a move at the third
        // one shows the break between 179 and -179.
        QVERIFY(path.elementAt(2).isMoveTo());
    }

    void landOutlineIsBuiltIn()
    {
        const QVector<GeoRing> &rings = landRings();
        QVERIFY(rings.size() > 100);
        int points = 0;
        for (const GeoRing &ring : rings) {
            points += int(ring.size());
            for (const GeoPoint &p : ring)
                QVERIFY(std::abs(p.lat) <= 90 && std::abs(p.lon) <= 180);
        }
        // The counts are lower bounds, so the outline can be replaced by a finer one without
        // touching the test.
        QVERIFY(points > 4000);
        // The length is passed because the literal holds a zero byte, where QByteArray would
        // otherwise stop after four characters. Input that cannot be parsed yields no rings.
        QVERIFY(parseLandOutline(QByteArray("SMLO\0\1\xff\xff\xff\xff", 10)).isEmpty());
        QVERIFY(parseLandOutline(QByteArray("not an outline")).isEmpty());
    }
};

// QPainterPath and the projections need no display, so a core application is enough.
QTEST_GUILESS_MAIN(TestMapGeometry)
#include "tst_map_geometry.moc"
