// Where the map window opens when no place is stored: beside the main window where a
// usable map fits, else over the grid and never over the controls.
#include "map/map_window.h"

#include <QTest>

using namespace spotmira;

class TestMapPlacement : public QObject {
    Q_OBJECT
private slots:
    void placement_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QRect>("expected");
        const QSize screen(1920, 1050);
        // The main window (1306 x 672) with its grid from (20, 180) to its lower right.
        const QRect owner(40, 30, 1306, 672);
        QTest::newRow("room on the right: beside it, as wanted")
            << QRect(QPoint(0, 30), screen) << owner << QRect(1346, 30, 574, 520);
        QTest::newRow("room on the left only")
            << QRect(QPoint(0, 30), screen) << owner.translated(600, 0) << QRect(0, 30, 640, 520);
        QTest::newRow("low on the screen: lifted to fit")
            << QRect(QPoint(0, 30), screen) << owner.translated(0, 700)
            << QRect(1346, 560, 574, 520);
        QTest::newRow("no room beside it: over the grid")
            << QRect(0, 0, 1366, 768) << owner << QRect(60, 210, 900, 492);
        QTest::newRow("grid partly off the screen: its visible part")
            << QRect(0, 0, 1280, 600) << owner << QRect(60, 210, 900, 390);
    }

    void placement()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, owner);
        QFETCH(QRect, expected);
        const QRect grid(owner.left() + 20, owner.top() + 180, owner.width() - 20,
                         owner.height() - 180);
        const QRect placed =
            mapWindowFrame(available, owner, grid, QSize(900, 520), QSize(400, 300));
        QCOMPARE(placed, expected);
        QVERIFY(available.contains(placed));
        // Beside the main window, or inside its grid: no control is hidden.
        QVERIFY(!placed.intersects(owner) || grid.contains(placed));
    }
};

QTEST_MAIN(TestMapPlacement)
#include "tst_map_placement.moc"
