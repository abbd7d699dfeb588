// The spot view through the main window: fetched spots in both layouts, the click that
// switches band, alert tags and recording while painting, find, and the alerts history.
#include "shell/main_window.h"
#include "support/listing_page.h"
#include "support/standin_server.h"
#include "support/window_test.h"
#include "view/message_box.h"
#include "view/spot_grid.h"
#include "view/spot_grid_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// Builds one line of the listing from the fields the tests vary; the rest are fixed. The last
// column is the distance in miles, taken as 5/8 of the kilometres in whole numbers: 1000 km gives
// 625 and 10 km gives 6.
QString row(const char *time, const char *call, const char *mhz, int snr, const char *reporter,
            int km)
{
    return listingRowLine({QLatin1String(time), QLatin1String(call), QLatin1String(mhz),
                           QString::number(snr), QStringLiteral("0"), QStringLiteral("JO01"),
                           QStringLiteral("37"), QStringLiteral("5.012"), QLatin1String(reporter),
                           QStringLiteral("IO91"), QString::number(km),
                           QString::number(km * 5 / 8)});
}

} // namespace

class TestSpotView : public QObject, public WindowTest {
    Q_OBJECT
public:
    TestSpotView()
        : WindowTest({.now = QDateTime(QDate(2026, 12, 15), QTime(10, 30, 10), Qt::UTC),
                      .localAddress = QStringLiteral("192.0.2.10")})
    {
    }

private:
    std::unique_ptr<StandinServer> m_server;
    QStringList m_messages;

    std::unique_ptr<MainWindow> started()
    {
        clearStoredSettings();
        // The spot alerts on their own: no opening of two paths joins them in the list.
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"))
            .setValue(QStringLiteral("WSPROpeningPaths1"), QStringLiteral("50"));
        return start();
    }

    // Takes the column before the row, as the grid model does. Row 0 is the caption, so spots
    // begin at row 1.
    static QString cell(const MainWindow &window, int column, int row)
    {
        return control<SpotGrid>(window, "XStringGrid1")->cells()->cell(column, row);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir::setCurrent(m_dir.path()));
        const QStringList page = listingPage({
            row("2026-12-15 10:29", "Q0SKIP", "50.294500", 0, "Q9ZZZ", 10),
            row("2026-12-15 10:28", "Q1AAA", "50.294512", 3, "Q9ZZZ", 1000),
            row("2026-12-15 10:28", "Q2BBB", "50.294520", -5, "Q8YYY", 1000),
            row("2026-12-15 10:26", "Q3CCC", "50.294530", 3, "Q7XXX", 100),
            row("2026-12-15 10:26", "Q4DDD", "14.097100", -12, "Q6WWW", 5000),
            row("2026-12-15 10:24", "Q1AAA", "14.097110", -10, "Q5VVV", 4000),
            row("2026-12-15 10:22", "Q5EEE", "7.040100", -8, "Q4UUU", 3000),
        });
        QFile listing(m_dir.filePath(QStringLiteral("listing.html")));
        QVERIFY(listing.open(QIODevice::WriteOnly));
        listing.write(page.join(QStringLiteral("\r\n")).toLatin1());
        listing.close();
        m_server = std::make_unique<StandinServer>(
            QStringList{QStringLiteral("--listing"), listing.fileName()});
        QVERIFY(m_server->isRunning());
        serveFrom(*m_server);
        setMessageHandler([this](const QString &caption, const QString &text) {
            m_messages << caption + QLatin1Char('|') + text;
        });
    }

    void allBandsClickAlertsFindAndHistory()
    {
        auto window = started();
        QVERIFY(window);
        control<QLineEdit>(*window, "Edit1")->clear();
        control<QLineEdit>(*window, "Edit2")->clear();
        window->RefreshView();
        QVERIFY(waitUntilSettled(*window));
        // One column per band; a call heard twice on 6 m is listed once.
        QCOMPARE(cell(*window, 13, 1), QStringLiteral("Q0SKIP"));
        QCOMPARE(cell(*window, 13, 2), QStringLiteral("Q1AAA"));
        QCOMPARE(cell(*window, 13, 4), QStringLiteral("Q3CCC"));
        QCOMPARE(cell(*window, 7, 1), QStringLiteral("Q4DDD"));
        QCOMPARE(cell(*window, 7, 2), QStringLiteral("Q1AAA"));
        QCOMPARE(cell(*window, 5, 1), QStringLiteral("Q5EEE"));
        QCOMPARE(control<QLineEdit>(*window, "Edit16")->text(), QStringLiteral("5"));
        QCOMPARE(control<QLineEdit>(*window, "Edit14")->text(), QStringLiteral("10:22 UTC"));
        // The last spot time is the newest spot's.
        QCOMPARE(control<QLineEdit>(*window, "Edit15")->text(), QStringLiteral("10:29 UTC"));

        // A click on the "6" column switches to that band and fetches it.
        auto *grid = control<SpotGrid>(*window, "XStringGrid1");
        m_server->clearRequests();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(1, 13)).center());
        QCOMPARE(control<QComboBox>(*window, "ComboBox1")->currentText(), QStringLiteral("6"));
        QVERIFY(control(*window, "CheckBox9")->isVisible());
        QVERIFY(control(*window, "Edit8")->isVisible());
        QCOMPARE(cell(*window, 1, 0), QStringLiteral("Reported"));
        QVERIFY(waitUntilSettled(*window));
        QCOMPARE(m_server->requestPaths().last(),
                 QStringLiteral("/olddb.php?mode=html&band=6&limit=1000"));
        // Every listed spot is a row, the newest first.
        QCOMPARE(grid->cells()->rowCount(), 8);
        QCOMPARE(cell(*window, 1, 1), QStringLiteral("Q0SKIP"));
        QCOMPARE(cell(*window, 1, 2), QStringLiteral("Q1AAA"));

        // VHF distance mode 300 to 2000 km, SNR threshold 0 dB: Q1AAA is an alert.
        control<QScrollBar>(*window, "ScrollBar2")->setValue(6);
        control<QScrollBar>(*window, "ScrollBar6")->setValue(40);
        control<QScrollBar>(*window, "ScrollBar3")->setValue(30);
        control<QScrollBar>(*window, "ScrollBar4")->setValue(50);
        control<QCheckBox>(*window, "CheckBox9")->setChecked(true);
        control<QCheckBox>(*window, "CheckBox4")->setChecked(true);
        window->RefreshView();
        QVERIFY(waitUntilSettled(*window));
        QCOMPARE(grid->cells()->rowCount(), 3);
        QCOMPARE(cell(*window, 12, 1), QStringLiteral("al"));
        QCOMPARE(cell(*window, 12, 2), QStringLiteral("bd"));
        QCOMPARE(window->alertBody().size(), 2);
        QCOMPARE(window->alertBody().at(1),
                 QStringLiteral("2026-12-15 10:28,Q1AAA,50.294512,3,Q9ZZZ,IO91,1000,"));

        // The refresh records the alert row before anything paints; painting adds nothing.
        const QStringList recorded = {
            QStringLiteral("2026-12-15 10:28,Q1AAA,50.294512,3dBm,Q9ZZZ,1000Km. ")};
        QCOMPARE(window->alerts().lines(), recorded);
        grid->grab();
        grid->grab();
        window->RefreshView();
        QVERIFY(waitUntilSettled(*window));
        QCOMPARE(window->alerts().lines(), recorded);
        // The grid's paint of the refreshed rows, which follows the refresh, clears the
        // alert the refresh offered.
        QTRY_VERIFY(window->currentAlert().isEmpty());

        // Find: Ctrl+F in the grid, a search, the next match, and "Not found!".
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(control(*window, "Panel2")->isVisible());
        QTest::keyClicks(control(*window, "Edit28"), QStringLiteral("q"));
        QCOMPARE(control<QLineEdit>(*window, "Edit28")->text(), QStringLiteral("Q"));
        control<QPushButton>(*window, "Button17")->click();
        QCOMPARE(grid->styleOf(1, 1).background, QColor(255, 0, 255));
        QVERIFY(!control<QPushButton>(*window, "Button17")->isEnabled());
        QVERIFY(control<QPushButton>(*window, "Button18")->isEnabled());
        // With 3 grid rows only row 1 is searched: the next match is not found.
        QVERIFY(m_messages.isEmpty());
        QTest::keyClick(grid, Qt::Key_F3);
        QCOMPARE(m_messages, QStringList({QStringLiteral("Find:|Not found!")}));
        QVERIFY(grid->styleOf(1, 1).background != QColor(255, 0, 255));
        control<QPushButton>(*window, "Button18")->click();
        QTest::keyClick(grid, Qt::Key_F3);
        QCOMPARE(m_messages.size(), 1);
        control<QPushButton>(*window, "Button19")->click();
        QVERIFY(!control(*window, "Panel2")->isVisible());
        QVERIFY(control<QLineEdit>(*window, "Edit28")->text().isEmpty());

        // The alerts history is saved and opened in the text editor.
        control<QPushButton>(*window, "Button6")->click();
        QCOMPARE(m_launcher.started.last(),
                 QStringList({QStringLiteral("xdg-open"), QStringLiteral("WSPR_Alerts1.txt")}));
        QFile log(QStringLiteral("WSPR_Alerts1.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(),
                 QByteArray("2026-12-15 10:28,Q1AAA,50.294512,3dBm,Q9ZZZ,1000Km. \r\n"));
    }

    // A refresh's rows are painted once: the refresh asks for the paint that the model's own
    // change asks for too, and the window thread paints them when it next runs its events.
    void refreshPaintsTheGridOnce()
    {
        auto window = started();
        QVERIFY(window);
        auto *grid = control<SpotGrid>(*window, "XStringGrid1");
        QTRY_VERIFY(window->isSettled());
        QCoreApplication::processEvents();
        struct PaintCounter : QObject {
            int paints = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                paints += event->type() == QEvent::Paint ? 1 : 0;
                return false;
            }
        } counter;
        grid->viewport()->installEventFilter(&counter);
        window->RefreshView();
        QVERIFY(window->spotView().isRefreshing());
        QVERIFY(waitUntilSettled(*window));
        QTRY_COMPARE(counter.paints, 1);
        // Nothing the refresh asked for is left to paint again.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        QCOMPARE(counter.paints, 1);
        QCOMPARE(cell(*window, 13, 1), QStringLiteral("Q0SKIP"));
    }

    void captionRowClicks()
    {
        auto window = started();
        QVERIFY(window);
        auto *grid = control<SpotGrid>(*window, "XStringGrid1");
        auto *bands = control<QComboBox>(*window, "ComboBox1");
        QCOMPARE(bands->currentText(), QStringLiteral("All"));
        // A click on the caption cell that is already the current cell.
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(0, 0)).center());
        QCOMPARE(bands->currentText(), QStringLiteral("2190"));

        // Scrolled down, row 0 stays at the top and its clicks still select the band.
        bands->setCurrentText(QStringLiteral("All"));
        grid->cells()->setRowCount(80);
        QTRY_VERIFY(grid->verticalScrollBar()->maximum() >= 40);
        grid->verticalScrollBar()->setValue(40);
        QCOMPARE(grid->verticalScrollBar()->value(), 40);
        QTableView *heading = grid->headingRow();
        QVERIFY(heading->isVisible());
        QCOMPARE(heading->geometry().topLeft(), grid->viewport()->geometry().topLeft());
        QCOMPARE(heading->model()->index(0, 7).data().toString(), QStringLiteral("20"));
        QTest::mouseClick(heading->viewport(), Qt::LeftButton, {},
                          heading->visualRect(heading->model()->index(0, 7)).center());
        QCOMPARE(bands->currentText(), QStringLiteral("20"));
    }
};

QTEST_MAIN(TestSpotView)
#include "tst_spot_view.moc"
