/*
 * Drives a SummaryWindow through its controls and grid, then checks the cells, boxes, exported
 * bytes and saved settings. A test writes a small spots file, builds a settings store, a recording
 * launcher and a window, and replaces the file chooser with a lambda so that no dialog opens.
 * Setup makes a temporary folder the current directory, so relative input names and exports meet
 * there. That folder, its Harnok.ini and the collected messages outlive a single test, so later
 * tests can see what earlier ones left.
 */
#include "settings/settings_store.h"
#include "summary/summary_window.h"
#include "support/find_control.h"
#include "support/recording_launcher.h"
#include "support/tab_round.h"
#include "view/message_box.h"
#include "view/spot_grid.h"
#include "view/spot_grid_model.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// Replaces whatever the file held. It has to return void because QVERIFY expands to a plain
// return, which leaves this helper but not the calling test. The file is closed on return, so the
// bytes are on disk before a window reads them.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Reads without text translation, so CRLF endings are compared exactly. A missing file gives the
// same empty result as an empty one.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// K1AA appears twice, on different bands and with a different grid and distance, so merging into
// one row can be checked. VK2B comes first here but sorts last, so load order cannot pass for call
// order.
const QByteArray Spots = "2026-12-15 10:00,Q1ABC,14.0971,-10,VK2B,QF56,16000,\r\n"
                         "2026-12-15 10:02,Q1ABC,14.0972,-12,K1AA,FN42,5000,\r\n"
                         "2026-12-15 10:04,Q1ABC,7.0386,-8,K1AA,FN43,5100,\r\n";

} // namespace

// Qt Test runs the private slots in declaration order on one object, with initTestCase before the
// others.
class TestSummaryWindow : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // Holds "caption|text" entries in arrival order. Nothing empties it between tests, so a test
    // that counts messages must clear it first or rely on silence before it.
    QStringList m_messages;

private slots:
    void initTestCase()
    {
        QVERIFY(QDir::setCurrent(m_dir.path()));
        setMessageHandler([this](const QString &caption, const QString &text) {
            m_messages << caption + QLatin1Char('|') + text;
        });
    }

    // A spots file named by Spotmira (from another folder) is summarised without a dialog;
    // the window carries the desktop entry's icon.
    void namedFileOpensWithoutAsking()
    {
        QTemporaryDir elsewhere;
        const QString path = elsewhere.filePath(QStringLiteral("Q1ABC-spots.txt"));
        writeFile(path, Spots);
        // A separate ini keeps this window's settings out of Harnok.ini, which the next test
        // expects to be absent.
        SettingsStore store(m_dir.filePath(QStringLiteral("Named.ini")));
        RecordingLauncher launcher;
        SummaryWindow window(store, launcher);
        // qFatal aborts the run, so an unwanted dialog cannot pass for a cancelled one, which
        // returns an empty string.
        window.setFileChooser([](QWidget *) -> QString {
            qFatal("no dialog for a named file");
            return {};
        });
        QVERIFY(!window.windowIcon().isNull());
        window.show();
        window.openPath(path);
        QCOMPARE(control<QLineEdit>(window, "recordsBox")->text(), QStringLiteral("3"));
        // cell() takes the column first, then the row. Row 0 holds the headings, so row 1 is the
        // first call.
        QCOMPARE(window.grid()->cells()->cell(0, 1), QStringLiteral("K1AA"));
    }

    void openSortExportAndPlacement()
    {
        writeFile(QStringLiteral("Q1ABC-spots.txt"), Spots);
        const QString ini = m_dir.filePath(QStringLiteral("Harnok.ini"));
        SettingsStore store(ini);
        RecordingLauncher launcher;
        SummaryWindow window(store, launcher);
        QCOMPARE(window.windowTitle(), QStringLiteral("Spotmira Summary for MySpots data file"));
        // This is the size with nothing saved; the ini does not exist until this test's window
        // stores its settings.
        QCOMPARE(window.size(), QSize(800, 450));
        window.setFileChooser([](QWidget *) { return QStringLiteral("Q1ABC-spots.txt"); });
        window.show();

        // Nothing to export before a file is open.
        control<QPushButton>(window, "saveSummaryButton")->click();
        // The whole list is compared, so this also needs the earlier test to have raised no
        // message.
        QCOMPARE(m_messages, QStringList({QStringLiteral(
                                 "Nothing to do !|No spots data in this column so no data to "
                                 "save to file..")}));

        control<QPushButton>(window, "openFileButton")->click();
        // The reference is used again after the second file is loaded, so it relies on the window
        // refilling the same model.
        const SpotGridModel &cells = *window.grid()->cells();
        // One heading row plus two calls: the two K1AA records share a row.
        QCOMPARE(cells.rowCount(), 3);
        QCOMPARE(cells.cell(0, 0), QStringLiteral("Spotter"));
        // Sorted by call when loaded.
        QCOMPARE(cells.cell(0, 1), QStringLiteral("K1AA"));
        // Column 7 is 20M, from 14.0972, and column 5 is 40M, from 7.0386.
        QCOMPARE(cells.cell(7, 1), QStringLiteral("1"));
        QCOMPARE(cells.cell(5, 1), QStringLiteral("1"));
        QCOMPARE(control<QLineEdit>(window, "recordsBox")->text(), QStringLiteral("3"));
        QCOMPARE(control<QLineEdit>(window, "uniqueCallsBox")->text(), QStringLiteral("2"));
        // Both calls have one spot on 20M, which makes 2. A band without spots shows an empty box,
        // not "0".
        QCOMPARE(control<QLineEdit>(window, "total7")->text(), QStringLiteral("2"));
        QCOMPARE(control<QLineEdit>(window, "total1")->text(), QString());

        // Export right after opening: the "Callsign" file, opened in the editor.
        control<QPushButton>(window, "saveSummaryButton")->click();
        // Bands without spots stay blank. K1AA carries FN43 and 5100 from its second record. Call
        // rows end with a comma and the heading row does not.
        QCOMPARE(readBytes(QStringLiteral("Callsign Spots Summary.txt")),
                 QByteArray("Spotter,630M,160M,80M,60M,40M,30M,20M,17M,15M,12M,10M,6M,4M,2M,"
                            "432,Error,Grid,KM\r\n"
                            "K1AA,,,,,1,,1,,,,,,,,,,FN43,5100,\r\n"
                            "VK2B,,,,,,,1,,,,,,,,,,QF56,16000,\r\n"
                            "Totals,,,,,1,,2,,,,,,,,,,\r\n"
                            "Record Count:3, Unique callsigns: 2\r\n"
                            "Start:2026-12-15 10:00, Finish: 2026-12-15 10:04\r\n"));
        QCOMPARE(launcher.started.last(), QStringList({"xdg-open", "Callsign Spots Summary.txt"}));
        QCOMPARE(control<QLabel>(window, "exportLabel")->text(),
                 QStringLiteral("Exported as: Callsign Spots Summary.txt"));

        // A click on the "KM" heading sorts largest first; the column is highlighted.
        SpotGrid *grid = window.grid();
        // The model's index() takes row then column, the reverse of cell(). visualRect() is in
        // viewport coordinates, so the click goes to the viewport.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(0, 18)).center());
        QCOMPARE(window.selectedColumn(), 18);
        // 16000 comes before 5100, which also shows a numeric sort: as text, "5100" would be the
        // larger.
        QCOMPARE(cells.cell(0, 1), QStringLiteral("VK2B"));
        QCOMPARE(grid->styleOf(18, 1).background, QColor(255, 251, 240));
        QCOMPARE(grid->styleOf(18, 0).background, QColor(192, 220, 192));
        // A data cell only selects.
        window.pressCell(5, 2);
        window.releaseCell();
        QCOMPARE(window.selectedColumn(), 5);
        QCOMPARE(cells.cell(0, 1), QStringLiteral("VK2B"));

        // "AutoOpen" unticked: written, nothing opened.
        control<QCheckBox>(window, "autoOpenBox")->setChecked(false);
        // The selected column names the export: column 5 gives "40M", where column 0 gave
        // "Callsign".
        const int opened = int(launcher.started.size());
        control<QPushButton>(window, "saveSummaryButton")->click();
        QVERIFY(QFile::exists(QStringLiteral("40M Spots Summary.txt")));
        QCOMPARE(int(launcher.started.size()), opened);

        // A smaller second file leaves nothing of the first.
        writeFile(QStringLiteral("Q2XYZ-spots.txt"),
                  "2026-12-16 08:00,Q2XYZ,50.2941,-3,G4CC,IO91,800,\n");
        window.setFileChooser([](QWidget *) { return QStringLiteral("Q2XYZ-spots.txt"); });
        control<QPushButton>(window, "openFileButton")->click();
        // Loading moves the selection from column 5 back to 0. The 20M total, which was 2, must go
        // blank because this file's one spot is on 6M, column 12.
        QCOMPARE(window.selectedColumn(), 0);
        QCOMPARE(cells.rowCount(), 2);
        QCOMPARE(cells.cell(0, 1), QStringLiteral("G4CC"));
        QCOMPARE(cells.cell(12, 1), QStringLiteral("1"));
        QCOMPARE(control<QLineEdit>(window, "total7")->text(), QString());

        // A cancelled dialog changes nothing.
        window.setFileChooser([](QWidget *) { return QString(); });
        control<QPushButton>(window, "openFileButton")->click();
        QCOMPARE(cells.cell(0, 1), QStringLiteral("G4CC"));

        window.move(40, 50);
        window.resize(700, 400);
        window.close();
        // The default of 0 differs from both expected values, so a key that was not saved fails
        // the comparison.
        SettingsStore reread(ini);
        QCOMPARE(reread.integer(QStringLiteral("SpotmiraSWidth"), SettingsStore::Shared, 0), 700);
        QCOMPARE(reread.integer(QStringLiteral("SpotmiraSHeight"), SettingsStore::Shared, 0), 400);
    }

    // Sixty different calls make the grid tall enough to scroll. Distances repeat after 17 rows
    // and peak at 1000 + 37 * 16 = 1592.
    void headingRowStaysInView()
    {
        QByteArray spots;
        for (int i = 0; i < 60; ++i)
            spots += QByteArray("2026-12-15 10:00,Q1ABC,14.0971,-10,K") + QByteArray::number(i) +
                     "AA,FN42," + QByteArray::number(1000 + 37 * (i % 17)) + ",\r\n";
        writeFile(QStringLiteral("Q4MANY-spots.txt"), spots);
        SettingsStore store(m_dir.filePath(QStringLiteral("Harnok.ini")));
        RecordingLauncher launcher;
        SummaryWindow window(store, launcher);
        window.setFileChooser([](QWidget *) { return QStringLiteral("Q4MANY-spots.txt"); });
        window.show();
        control<QPushButton>(window, "openFileButton")->click();
        SpotGrid *grid = window.grid();
        QCOMPARE(grid->cells()->rowCount(), 61);
        // The window must be on screen before scroll range, geometry and painted pixels are
        // checked.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        const int scrolled = grid->verticalScrollBar()->value();
        QVERIFY(scrolled > 10);

        // The headings are painted at the top of the scrolled grid.
        QTableView *heading = grid->headingRow();
        QVERIFY(heading->isVisible());
        QCOMPARE(heading->geometry().top(), grid->viewport()->geometry().top());
        const QRect callCell = heading->visualRect(heading->model()->index(0, 0));
        const QImage shown = grid->grab().toImage();
        // mapTo() needs the heading view to be a descendant of the grid. Stepping three pixels in
        // from the corner keeps the sample inside the cell.
        const QPoint corner = heading->mapTo(grid, callCell.bottomRight() - QPoint(3, 3));
        QCOMPARE(shown.pixelColor(corner), grid->styleOf(0, 0).background);
        const QRect kmCell = heading->visualRect(heading->model()->index(0, 18));

        // A heading click sorts as ever, and the rows stay scrolled.
        QTest::mouseClick(heading->viewport(), Qt::LeftButton, {}, kmCell.center());
        QCOMPARE(window.selectedColumn(), 18);
        // Row 1 is read from the model, so it can be checked while scrolled out of view. The calls
        // numbered 16, 33 and 50 tie at 1592.
        QCOMPARE(grid->cells()->cell(18, 1), QStringLiteral("1592"));
        QCOMPARE(grid->verticalScrollBar()->value(), scrolled);
        window.close();
    }

    // Tab goes round every control, through the grid, which passes it on.
    void tabGoesRound()
    {
        writeFile(QStringLiteral("Q4TAB-spots.txt"),
                  "2026-12-15 10:00,Q1ABC,14.0971,-10,K1AA,FN42,1000,\r\n");
        SettingsStore store(m_dir.filePath(QStringLiteral("Harnok.ini")));
        RecordingLauncher launcher;
        SummaryWindow window(store, launcher);
        window.setFileChooser([](QWidget *) { return QStringLiteral("Q4TAB-spots.txt"); });
        window.show();
        control<QPushButton>(window, "openFileButton")->click();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        checkRound(&window);
        // A QTableView normally uses Tab to step between cells, so focus leaving the grid has to
        // be checked separately.
        window.grid()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window.grid(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != window.grid());
        window.close();
    }

    // Loads a full file and then a zero-byte one in the same window, so leftover rows, totals or
    // export data would show up.
    void emptyFileAfterAFullOne()
    {
        writeFile(QStringLiteral("Q1ABC-spots.txt"), Spots);
        writeFile(QStringLiteral("Q3NIL-spots.txt"), "");
        SettingsStore store(m_dir.filePath(QStringLiteral("Harnok.ini")));
        RecordingLauncher launcher;
        SummaryWindow window(store, launcher);
        window.show();
        window.setFileChooser([](QWidget *) { return QStringLiteral("Q1ABC-spots.txt"); });
        control<QPushButton>(window, "openFileButton")->click();
        QCOMPARE(window.grid()->cells()->rowCount(), 3);

        window.setFileChooser([](QWidget *) { return QStringLiteral("Q3NIL-spots.txt"); });
        control<QPushButton>(window, "openFileButton")->click();
        const SpotGridModel &cells = *window.grid()->cells();
        // The heading row remains. The record and call boxes show "0", while a band total goes
        // blank.
        QCOMPARE(cells.rowCount(), 1);
        QCOMPARE(cells.cell(0, 0), QStringLiteral("Spotter"));
        QCOMPARE(control<QLineEdit>(window, "recordsBox")->text(), QStringLiteral("0"));
        QCOMPARE(control<QLineEdit>(window, "uniqueCallsBox")->text(), QStringLiteral("0"));
        QCOMPARE(control<QLineEdit>(window, "total7")->text(), QString());

        // Nothing of the first file is exported.
        m_messages.clear();
        // An earlier test exports under this same name in the shared folder, so an old copy would
        // defeat the check below.
        QFile::remove(QStringLiteral("Callsign Spots Summary.txt"));
        control<QPushButton>(window, "saveSummaryButton")->click();
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(!QFile::exists(QStringLiteral("Callsign Spots Summary.txt")));
        window.close();
    }
};

// Supplies main() with an application object for the widgets. The moc file is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestSummaryWindow)
#include "tst_summary_window.moc"
