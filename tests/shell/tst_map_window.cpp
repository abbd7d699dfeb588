// The spot map through the main window: the "Map" button opens it over spots fetched from
// the stand-in server, it follows the refresh into the single-band view, a click on a path
// selects the grid cell of that spot, and its place, size and grid are kept.
// With SPOTMIRA_MAP_SCREENSHOTS set to a folder it also saves the pictures the README shows.
#include "map/map_window.h"
#include "settings/settings_store.h"
#include "shell/main_window.h"
#include "support/listing_page.h"
#include "support/standin_server.h"
#include "support/window_test.h"
#include "view/spot_grid.h"
#include "view/spot_grid_model.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// Stations spread over the world, and a grid that is no locator.
const char *const Grids[] = {"IO91wm", "JO01", "FN42", "FN31pr", "EM12", "DM79",   "CN87",
                             "QF56",   "PM95", "OH22", "KP20",   "GG66", "JN58td", "KG33",
                             "RE78",   "BL11", "LK04", "OL72",   "PF95", "NN66",   "JO62qm"};
const char *const Mhz[] = {"14.097110", "14.097150", "7.040120", "10.140210", "28.126110"};

QString spotRow(int n)
{
    const int count = int(std::size(Grids));
    // Forty different pairs of different places.
    const char *from = Grids[n % count];
    const char *to = Grids[(n * 8 + 3 + n / count) % count];
    const QString grid = n == 5 ? QStringLiteral("ZZ99") : QLatin1String(from);
    const auto a = locatorCentre(QString::fromLatin1(from));
    const auto b = locatorCentre(QString::fromLatin1(to));
    const int km = int(std::lround(greatCircleKm(*a, *b)));
    return listingRowLine(
        {QStringLiteral("2026-12-15 10:%1").arg(28 - n % 20 / 2, 2, 10, QLatin1Char('0')),
         QStringLiteral("Q%1T%2").arg(n % 10).arg(QChar(u'A' + n % 26)), QLatin1String(Mhz[n % 5]),
         QString::number(-28 + (n * 13) % 37), QStringLiteral("0"), grid, QStringLiteral("37"),
         QStringLiteral("5"), QStringLiteral("Q%1R%2").arg(n % 7).arg(QChar(u'A' + n % 19)),
         QLatin1String(to), QString::number(km), QString::number(km * 5 / 8)});
}

} // namespace

class TestMapWindow : public QObject, public WindowTest {
    Q_OBJECT
public:
    TestMapWindow()
        : WindowTest({.now = QDateTime(QDate(2026, 12, 15), QTime(10, 30, 10), Qt::UTC),
                      .localAddress = QStringLiteral("192.0.2.10")})
    {
    }

private:
    std::unique_ptr<StandinServer> m_server;

    // Saves the map window's picture when screenshots are asked for.
    static void screenshot(MapWindow &map, const char *name)
    {
        const QString folder = qEnvironmentVariable("SPOTMIRA_MAP_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QVERIFY(map.grab().save(folder + QLatin1Char('/') + QLatin1String(name)));
    }

    // Moves onto the path of `index` where no other path is nearer, and clicks there.
    static void clickPath(MapView &view, int index)
    {
        const MapSpot spot = view.scene().spots().at(index);
        const QVector<GeoPoint> points = greatCirclePoints(spot.from, spot.to, 50);
        for (qsizetype i = 1; i + 1 < points.size(); ++i) {
            const QPoint at = view.pointOf(points[i]).toPoint();
            if (view.scene().spotAt(at, view.size(), 4) != index)
                continue;
            // A plain move event: the offscreen platform has no pointer to move.
            QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(QPointF(at)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&view, &move);
            QTRY_COMPARE(view.scene().highlighted(), index);
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), spot.description());
            QTest::mouseClick(&view, Qt::LeftButton, {}, at);
            return;
        }
        QFAIL("no point of the path is nearest to it");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QStringList rows;
        for (int n = 0; n < 40; ++n)
            rows << spotRow(n);
        QFile listing(m_dir.filePath(QStringLiteral("listing.html")));
        QVERIFY(listing.open(QIODevice::WriteOnly));
        listing.write(listingPage(rows).join(QStringLiteral("\r\n")).toLatin1());
        listing.close();
        m_server = std::make_unique<StandinServer>(
            QStringList{QStringLiteral("--listing"), listing.fileName()});
        QVERIFY(m_server->isRunning());
        serveFrom(*m_server);
    }

    void mapFollowsTheGridAndSelectsClickedSpots()
    {
        clearStoredSettings();
        auto window = start();
        QVERIFY(window);
        control<QLineEdit>(*window, "Edit1")->clear();
        control<QLineEdit>(*window, "Edit2")->clear();
        window->RefreshView();
        QVERIFY(waitUntilSettled(*window));
        auto *grid = control<SpotGrid>(*window, "XStringGrid1");

        // All bands: every listed spot, coloured by band; the bad grid is only counted.
        QTest::mouseClick(control<QPushButton>(*window, "MapButton"), Qt::LeftButton);
        auto *map = window->findChild<MapWindow *>(QStringLiteral("MapWindow"));
        QVERIFY(map);
        QVERIFY(map->isVisible());
        QVERIFY(map->isWindow());
        QVERIFY(!map->isModal());
        QVERIFY(QTest::qWaitForWindowExposed(map));
        // Opened beside the main window, or else over its grid: no control is hidden.
        const QRect gridArea(grid->mapToGlobal(QPoint(0, 0)), grid->size());
        QVERIFY(!map->frameGeometry().intersects(window->frameGeometry()) ||
                gridArea.contains(map->frameGeometry()));
        MapView &view = *map->view();
        QCOMPARE(view.scene().spots().size(), 39);
        QCOMPARE(control<QLabel>(*map, "NotPlaced")->text(), QStringLiteral("1 not placed"));
        screenshot(*map, "map-world-all-bands.png");

        int listed = -1;
        for (int i = 0; i < view.scene().spots().size() && listed < 0; ++i) {
            if (view.scene().spots().at(i).gridRow >= 2)
                listed = i;
        }
        QVERIFY(listed >= 0);
        const MapSpot allBandsSpot = view.scene().spots().at(listed);
        clickPath(view, listed);
        QCOMPARE(grid->currentIndex().row(), allBandsSpot.gridRow);
        QCOMPARE(grid->currentIndex().column(), allBandsSpot.gridColumn);
        QCOMPARE(grid->cells()->cell(allBandsSpot.gridColumn, allBandsSpot.gridRow),
                 allBandsSpot.reported);
        // Selecting from the map switches no band.
        QCOMPARE(control<QComboBox>(*window, "ComboBox1")->currentText(), QStringLiteral("All"));

        // A click on the "20" column fetches that band; the map follows the refresh.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(1, 7)).center());
        QCOMPARE(control<QComboBox>(*window, "ComboBox1")->currentText(), QStringLiteral("20"));
        QVERIFY(waitUntilSettled(*window));
        const int rows = grid->cells()->rowCount() - 1;
        QVERIFY(rows > 3);
        int placed = 0;
        for (int row = 1; row <= rows; ++row)
            placed += locatorCentre(grid->cells()->cell(5, row)) ? 1 : 0;
        QCOMPARE(view.scene().spots().size(), placed);
        screenshot(*map, "map-world.png");

        const int last = int(view.scene().spots().size()) - 1;
        clickPath(view, last);
        QCOMPARE(grid->currentIndex().row(), view.scene().spots().at(last).gridRow);
        QCOMPARE(grid->cells()->cell(1, grid->currentIndex().row()),
                 view.scene().spots().at(last).reported);

        // The azimuthal map centred on the user's grid.
        control<QLineEdit>(*map, "MyGrid")->setText(QStringLiteral("jo01"));
        control<QComboBox>(*map, "MapProjection")->setCurrentIndex(1);
        QCOMPARE(view.scene().projection().kind(), MapProjection::Kind::Azimuthal);
        QCOMPARE(view.scene().projection().centre().lat, 51.5);
        QCOMPARE(view.scene().projection().centre().lon, 1.0);
        screenshot(*map, "map-azimuthal.png");
        clickPath(view, 0);
        QCOMPARE(grid->currentIndex().row(), view.scene().spots().at(0).gridRow);

        // Place, size, projection and grid are kept for this instance.
        map->resize(720, 430);
        map->close();
        SettingsStore store;
        QCOMPARE(store.integer(QStringLiteral("WSPRMapWidth"), 1, 0), 720);
        QCOMPARE(store.integer(QStringLiteral("WSPRMapHeight"), 1, 0), 430);
        QCOMPARE(store.integer(QStringLiteral("WSPRMapProjection"), 1, 0), 1);
        QCOMPARE(store.text(QStringLiteral("WSPRMyGrid"), 1, QString()), QStringLiteral("jo01"));
        // The next start is not a first start, whose reset would clear the instance's values.
        store.setInteger(QStringLiteral("WSPRRunCount"), 1, 3);
        store.sync();
        window.reset();

        window = start();
        QVERIFY(window);
        QTest::mouseClick(control<QPushButton>(*window, "MapButton"), Qt::LeftButton);
        map = window->findChild<MapWindow *>(QStringLiteral("MapWindow"));
        QVERIFY(map);
        QCOMPARE(map->size(), QSize(720, 430));
        QCOMPARE(control<QLineEdit>(*map, "MyGrid")->text(), QStringLiteral("jo01"));
        QCOMPARE(control<QComboBox>(*map, "MapProjection")->currentIndex(), 1);
    }

    // Wheel, drag and keys zoom and pan both projections; "Fit to spots" shows every path;
    // each projection's zoom is kept for the instance; "Map" brings a minimised map back.
    void mapZoomsPansAndIsBroughtBack()
    {
        clearStoredSettings();
        auto window = start();
        QVERIFY(window);
        control<QLineEdit>(*window, "Edit1")->clear();
        control<QLineEdit>(*window, "Edit2")->clear();
        window->RefreshView();
        QVERIFY(waitUntilSettled(*window));
        QTest::mouseClick(control<QPushButton>(*window, "MapButton"), Qt::LeftButton);
        auto *map = window->findChild<MapWindow *>(QStringLiteral("MapWindow"));
        QVERIFY(map);
        QVERIFY(QTest::qWaitForWindowExposed(map));
        MapView &view = *map->view();
        QVERIFY(view.scene().zoom().isWhole());

        // The wheel magnifies round the mouse: the place under it stays under it.
        const QPointF at(view.width() * 0.55, view.height() * 0.3);
        const QPointF frameAt = view.scene().transformFor(view.size()).inverted().map(at);
        QWheelEvent wheel(at, view.mapToGlobal(at), {}, {0, 240}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &wheel);
        QCOMPARE(view.scene().zoom().magnification(), 1.25 * 1.25);
        const QPointF stays = view.scene().transformFor(view.size()).map(frameAt);
        QVERIFY(std::abs(stays.x() - at.x()) < 0.01 && std::abs(stays.y() - at.y()) < 0.01);

        // A drag pans by as much as the mouse moved, and selects nothing.
        const QPoint from = at.toPoint();
        const QPoint to = from + QPoint(-60, 25);
        const QPointF before = view.scene().transformFor(view.size()).map(frameAt);
        QTest::mousePress(&view, Qt::LeftButton, {}, from);
        QMouseEvent drag(QEvent::MouseMove, to, view.mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &drag);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
        const QPointF moved = view.scene().transformFor(view.size()).map(frameAt) - before;
        QVERIFY(std::abs(moved.x() + 60) < 0.01 && std::abs(moved.y() - 25) < 0.01);

        // Keys: + and - zoom, 0 shows the whole map.
        view.setFocus();
        const double magnification = view.scene().zoom().magnification();
        QTest::keyClick(&view, Qt::Key_Plus);
        QCOMPARE(view.scene().zoom().magnification(), magnification * 1.25);
        QTest::keyClick(&view, Qt::Key_Minus);
        QCOMPARE(view.scene().zoom().magnification(), magnification);
        const QPointF centre = view.scene().zoom().centre();
        QTest::keyClick(&view, Qt::Key_Right);
        QVERIFY(view.scene().zoom().centre().x() > centre.x());
        QTest::keyClick(&view, Qt::Key_0);
        QVERIFY(view.scene().zoom().isWhole());

        // "Fit to spots" on a European 6 m opening's paths: every end inside the map, the map
        // as large as they allow.
        QVector<MapSpot> paths;
        for (const auto &[from, to] : {std::pair("IO91wm", "JN58td"), std::pair("JO01", "JN45"),
                                       std::pair("IO83", "JO62qm")}) {
            MapSpot spot;
            spot.from = *locatorCentre(QString::fromLatin1(from));
            spot.to = *locatorCentre(QString::fromLatin1(to));
            spot.reported = QStringLiteral("Q1ABC");
            paths << spot;
        }
        map->showPaths(QStringLiteral("6 m IO-JN"), paths, {});
        QTest::mouseClick(control<QPushButton>(*map, "MapFitSpots"), Qt::LeftButton);
        const QRectF area(QPointF(0, 0), QSizeF(view.size()));
        for (const MapSpot &spot : view.scene().spots()) {
            QVERIFY(area.contains(view.pointOf(spot.from)));
            QVERIFY(area.contains(view.pointOf(spot.to)));
        }
        QVERIFY(view.scene().zoom().magnification() > 5);
        const QString worldZoom = view.scene().zoom().toText();

        // The azimuthal map zooms on its own; the world's zoom waits for its return.
        control<QComboBox>(*map, "MapProjection")->setCurrentIndex(1);
        QVERIFY(view.scene().zoom().isWhole());
        QTest::keyClick(&view, Qt::Key_Plus);
        const QString azimuthalZoom = view.scene().zoom().toText();
        control<QComboBox>(*map, "MapProjection")->setCurrentIndex(0);
        QCOMPARE(view.scene().zoom().toText(), worldZoom);
        control<QComboBox>(*map, "MapProjection")->setCurrentIndex(1);
        QCOMPARE(view.scene().zoom().toText(), azimuthalZoom);

        // "Map" on a minimised map brings it back to the front.
        map->showMinimized();
        QTRY_VERIFY(map->isMinimized());
        QTest::mouseClick(control<QPushButton>(*window, "MapButton"), Qt::LeftButton);
        QTRY_VERIFY(!map->isMinimized());
        QVERIFY(map->isVisible());
        QTRY_VERIFY(map->isActiveWindow());

        // Both zooms are kept for the instance.
        map->close();
        SettingsStore store;
        QCOMPARE(store.text(QStringLiteral("WSPRMapZoomWorld"), 1, QString()), worldZoom);
        QCOMPARE(store.text(QStringLiteral("WSPRMapZoomAzimuthal"), 1, QString()), azimuthalZoom);
        store.setInteger(QStringLiteral("WSPRRunCount"), 1, 3);
        store.sync();
        window.reset();
        window = start();
        QVERIFY(window);
        QTest::mouseClick(control<QPushButton>(*window, "MapButton"), Qt::LeftButton);
        map = window->findChild<MapWindow *>(QStringLiteral("MapWindow"));
        QVERIFY(map);
        QCOMPARE(map->view()->scene().zoom().toText(), azimuthalZoom);
    }

    // A stored place far off every screen is brought inside the screen at start, and the
    // place saved is that one.
    void corruptStoredPlaceIsBroughtOnScreen()
    {
        clearStoredSettings();
        {
            SettingsStore store;
            store.setInteger(QStringLiteral("WSPRRunCount"), 1, 3);
            store.setInteger(QStringLiteral("WSPRMapLeft"), 1, -32767);
            store.setInteger(QStringLiteral("WSPRMapTop"), 1, 32767);
            store.setInteger(QStringLiteral("WSPRMapWidth"), 1, 640);
            store.setInteger(QStringLiteral("WSPRMapHeight"), 1, 400);
            store.sync();
        }
        auto window = start();
        QVERIFY(window);
        QTest::mouseClick(control<QPushButton>(*window, "MapButton"), Qt::LeftButton);
        auto *map = window->findChild<MapWindow *>(QStringLiteral("MapWindow"));
        QVERIFY(map);
        QVERIFY(QTest::qWaitForWindowExposed(map));
        const QRect available = map->screen()->availableGeometry();
        QVERIFY2(available.contains(map->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                     .arg(map->x())
                                                                     .arg(map->y())
                                                                     .arg(map->width())
                                                                     .arg(map->height()) +
                                                                 QStringLiteral(" in %1,%2 %3x%4")
                                                                     .arg(available.x())
                                                                     .arg(available.y())
                                                                     .arg(available.width())
                                                                     .arg(available.height())));
        QCOMPARE(map->size(), QSize(640, 400));
        map->close();
        SettingsStore store;
        QVERIFY(available.contains(QPoint(store.integer(QStringLiteral("WSPRMapLeft"), 1, 0),
                                          store.integer(QStringLiteral("WSPRMapTop"), 1, 0))));
    }
};

QTEST_MAIN(TestMapWindow)
#include "tst_map_window.moc"
