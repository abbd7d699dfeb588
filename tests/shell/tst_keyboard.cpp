// The windows by keyboard alone: Tab and Shift+Tab through every control of every window
// (the grid and the tables pass them on), Ctrl+F into the find box, and the band box that
// completes a band being typed and fetches once, when the band is whole.
#include "shell/main_window.h"
#include "support/listing_page.h"
#include "support/standin_server.h"
#include "support/tab_round.h"
#include "support/window_test.h"
#include "view/spot_grid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// Finds a visible top-level window by object name. A window that exists but is still hidden does
// not count, so the result stays null until it shows, which lets callers poll with QTRY_VERIFY.
QWidget *topLevel(const char *name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(name) && widget->isVisible())
            return widget;
    }
    return nullptr;
}

} // namespace

class TestKeyboard : public QObject, public WindowTest {
    Q_OBJECT
public:
    TestKeyboard()
        : WindowTest({.now = QDateTime(QDate(2026, 12, 15), QTime(10, 30, 10), Qt::UTC),
                      .localAddress = QStringLiteral("192.0.2.10")})
    {
    }

private:
    std::unique_ptr<StandinServer> m_server;

    // Returns null when the folder cannot be set up, so each caller checks the pointer first. The
    // caller owns the window, which goes at the end of its test.
    std::unique_ptr<MainWindow> started()
    {
        if (!enterFreshFolder(m_dir))
            return {};
        return start();
    }

    // Only paths that begin with "/olddb" are kept, in the order they were asked for, so requests
    // for other pages do not disturb the exact comparisons below.
    QStringList listingRequests() const
    {
        QStringList listings;
        for (const QString &path : m_server->requestPaths()) {
            if (path.startsWith(QLatin1String("/olddb")))
                listings << path;
        }
        return listings;
    }

    // The whole path is compared, not only the band: listing("20") gives
    // "/olddb.php?mode=html&band=20&limit=1000", so a changed limit fails the test as well.
    static QString listing(const char *band)
    {
        return QStringLiteral("/olddb.php?mode=html&band=%1&limit=1000").arg(QLatin1String(band));
    }

private slots:
    // One server serves all the tests, and its record of requests grows until clearRequests. If it
    // does not run, QVERIFY leaves before its address is used, and Qt Test then skips the tests.
    void initTestCase()
    {
        m_server = std::make_unique<StandinServer>();
        QVERIFY(m_server->isRunning());
        serveFrom(*m_server);
        // No wspr.live outside: the History window's server is the stand-in as well.
        m_config.wsprLiveAddress = m_server->url(QStringLiteral("/"));
    }

    void tabGoesRoundEveryWindow_data()
    {
        // The first four values pick a branch in the test and stay with the main window. The
        // others are object names of the buttons that open a window of their own.
        QTest::addColumn<QString>("what");
        QTest::newRow("main window") << QStringLiteral("main");
        QTest::newRow("main window, one band") << QStringLiteral("band");
        QTest::newRow("setup panel open") << QStringLiteral("setup");
        QTest::newRow("find panel open") << QStringLiteral("find");
        QTest::newRow("map window") << QStringLiteral("MapButton");
        QTest::newRow("history window") << QStringLiteral("HistoryButton");
        QTest::newRow("openings window") << QStringLiteral("OpeningsButton");
        QTest::newRow("compare window") << QStringLiteral("CompareButton");
    }

    void tabGoesRoundEveryWindow()
    {
        QFETCH(QString, what);
        auto window = started();
        QVERIFY(window);
        QWidget *top = window.get();
        // The walk waits for the window to settle, so that a running fetch does not change the
        // controls halfway round.
        if (what == QLatin1String("band")) {
            comboBox(*window, "Band")->setCurrentText(QStringLiteral("20"));
            QVERIFY(waitUntilSettled(*window));
        } else if (what == QLatin1String("setup")) {
            button(*window, "Setup")->click();
        } else if (what == QLatin1String("find")) {
            QTest::keyClick(control(*window, "XStringGrid1"), Qt::Key_F, Qt::ControlModifier);
        } else if (what != QLatin1String("main")) {
            // The button's name leads to the name of the window it opens, so "HistoryButton" gives
            // "HistoryWindow". "OpeningsWindow" is what is left over, so a new row in the data
            // needs its own case here.
            control<QPushButton>(*window, what.toLatin1().constData())->click();
            const char *name = what == QLatin1String("MapButton")       ? "MapWindow"
                               : what == QLatin1String("HistoryButton") ? "HistoryWindow"
                               : what == QLatin1String("CompareButton") ? "CompareWindow"
                                                                        : "OpeningsWindow";
            QTRY_VERIFY(topLevel(name));
            top = topLevel(name);
        }
        checkRound(top);
        // The grid and the tables take Tab as a move to the next control.
        for (auto *view : top->findChildren<QAbstractItemView *>()) {
            // Hidden views and those Tab does not reach are passed over. The focus is put back
            // before Shift+Tab, because the Tab before it has moved it away; each direction is
            // thus tried from the view itself.
            if (view->isVisible() && (view->focusPolicy() & Qt::TabFocus)) {
                view->setFocus(Qt::TabFocusReason);
                QTest::keyClick(view, Qt::Key_Tab);
                QVERIFY2(QApplication::focusWidget() != view, qPrintable(nameOf(view)));
                view->setFocus(Qt::TabFocusReason);
                QTest::keyClick(view, Qt::Key_Backtab);
                QVERIFY2(QApplication::focusWidget() != view, qPrintable(nameOf(view)));
            }
        }
    }

    void ctrlFPutsTheFocusInTheFindBox()
    {
        auto window = started();
        QVERIFY(window);
        window->activateWindow();
        // QApplication::focusWidget() names a control only in the active window, so the test has
        // to wait for activation before it compares the focus.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto *spotted = control<QLineEdit>(*window, "Edit1");
        spotted->setText(QStringLiteral("VK"));
        spotted->setFocus();
        QTest::keyClick(spotted, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(control(*window, "Panel2")->isVisible());
        auto *search = control<QLineEdit>(*window, "Edit28");
        QCOMPARE(QApplication::focusWidget(), search);
        // The keys go to whatever has the focus rather than straight to the find box. "zl"
        // arriving there as "ZL", with "VK" unchanged in the other box, shows where typing really
        // lands.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("zl"));
        QCOMPARE(search->text(), QStringLiteral("ZL"));
        QCOMPARE(spotted->text(), QStringLiteral("VK"));
        // From the grid as well.
        search->clear();
        control(*window, "XStringGrid1")->setFocus();
        QTest::keyClick(control(*window, "XStringGrid1"), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), search);
    }

    void bandTypedFetchesOnceWhenWhole()
    {
        auto window = started();
        QVERIFY(window);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto *bands = comboBox(*window, "Band");
        // Forgets what the window asked for so far, so that the lists compared below hold only
        // what the typing causes.
        m_server->clearRequests();

        // "20" typed: completed and kept in the box, nothing fetched until Enter.
        bands->setFocus();
        // With the old text selected, the first key replaces it instead of being added to it.
        bands->lineEdit()->selectAll();
        QTest::keyClick(bands, Qt::Key_2);
        // One key is completed to "2190"; the next gives "20", so the completed tail gives way to
        // typing. Neither text may start a fetch, though both are whole bands.
        QCOMPARE(bands->currentText(), QStringLiteral("2190"));
        QTest::keyClick(bands, Qt::Key_0);
        QCOMPARE(bands->currentText(), QStringLiteral("20"));
        QVERIFY(bands->hasFocus());
        QVERIFY(waitUntilSettled(*window));
        QCOMPARE(listingRequests(), QStringList());
        QTest::keyClick(bands, Qt::Key_Return);
        QVERIFY(waitUntilSettled(*window));
        QCOMPARE(listingRequests(), QStringList{listing("20")});
        // The cell is named column first, then row: this is the second heading, which reads
        // "Reported" in the one-band layout.
        QCOMPARE(control<SpotGrid>(*window, "XStringGrid1")->cells()->cell(1, 0),
                 QStringLiteral("Reported"));

        // "4" completed to "40", chosen when the focus leaves by Tab; the focus goes on.
        m_server->clearRequests();
        bands->setFocus();
        bands->lineEdit()->selectAll();
        QTest::keyClick(bands, Qt::Key_4);
        QCOMPARE(bands->currentText(), QStringLiteral("40"));
        QTest::keyClick(bands, Qt::Key_Tab);
        QVERIFY(!bands->hasFocus());
        // Remembered before the fetch ends and compared afterwards, so a fetch that pulls the
        // focus back to the band box or elsewhere is noticed.
        QWidget *next = QApplication::focusWidget();
        QVERIFY(waitUntilSettled(*window));
        QCOMPARE(listingRequests(), QStringList{listing("40")});
        QCOMPARE(QApplication::focusWidget(), next);

        // A click in the list.
        m_server->clearRequests();
        bands->showPopup();
        QAbstractItemView *list = bands->view();
        QTRY_VERIFY(list->isVisible());
        // The row is looked up by its text, so the test does not depend on the band's place in the
        // list.
        const QModelIndex ten = list->model()->index(bands->findText(QStringLiteral("10")), 0);
        list->scrollTo(ten);
        // The item's rectangle is in the viewport's coordinates, so the click goes to the
        // viewport. Without the scrolling before it, the rectangle could lie outside the visible
        // part.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(ten).center());
        QTRY_COMPARE(bands->currentText(), QStringLiteral("10"));
        QVERIFY(waitUntilSettled(*window));
        QCOMPARE(listingRequests(), QStringList{listing("10")});
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
