// The row that a click in the grid or on the map selects is framed on screen, visibly over
// every row colour the grid can paint.
#include "view/cell_style.h"
#include "view/colour_scheme.h"
#include "view/spot_grid.h"
#include "view/spot_grid_model.h"

#include <QImage>
#include <QTest>

using namespace spotmira;

class TestGridSelection : public QObject {
    Q_OBJECT
private slots:
    void selectedRowIsFramed_data()
    {
        QTest::addColumn<QString>("background");
        QTest::addColumn<bool>("byMap");
        QStringList names = lineBackgroundNames() + highlightBackgroundNames();
        names.removeDuplicates();
        for (const QString &name : std::as_const(names)) {
            QTest::addRow("%s, clicked", qPrintable(name)) << name << false;
            QTest::addRow("%s, from the map", qPrintable(name)) << name << true;
        }
    }

    void selectedRowIsFramed()
    {
        QFETCH(QString, background);
        QFETCH(bool, byMap);
        SpotGrid grid;
        grid.cells()->setSize(13, 6);
        for (int row = 0; row < 6; ++row)
            grid.cells()->setCell(1, row, QStringLiteral("Q%1ABC").arg(row));
        const QColor fill = ColourOfName(background);
        grid.setStyler([fill](int, int) {
            CellStyle style;
            style.background = fill;
            style.text = Qt::black;
            return style;
        });
        grid.resize(900, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        const QModelIndex chosen = grid.cells()->index(3, 5);
        if (byMap)
            grid.setCurrentIndex(chosen); // what the map's click does
        else
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                              grid.visualRect(chosen).center());
        QVERIFY(grid.selectionModel()->isRowSelected(3, {}));

        const QImage shot = grid.viewport()->grab().toImage();
        const auto contrast = [&fill](const QColor &pixel) {
            return std::abs(pixel.lightnessF() - fill.lightnessF());
        };
        // Along the whole row, in every column, its top and bottom edges stand out.
        for (const int column : {0, 1, 5, 11}) {
            const QRect cell = grid.visualRect(grid.cells()->index(3, column));
            // Right of the text, which starts at the cell's left edge.
            const int x = cell.right() - 4;
            const QColor top = shot.pixelColor(x, cell.top() + 2);
            const QColor bottom = shot.pixelColor(x, cell.bottom() - 2);
            QVERIFY2(contrast(top) >= 0.45 && contrast(bottom) >= 0.45,
                     qPrintable(QStringLiteral("column %1: %2 and %3 on %4")
                                    .arg(column)
                                    .arg(top.name(), bottom.name(), fill.name())));
            // A row not selected keeps its colour.
            const QRect other = grid.visualRect(grid.cells()->index(4, column));
            QCOMPARE(shot.pixelColor(x, other.top() + 2), fill);
        }
    }
};

QTEST_MAIN(TestGridSelection)
#include "tst_grid_selection.moc"
