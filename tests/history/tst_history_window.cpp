// The History window driven end to end, offscreen: the five charts drawn from the local
// file and from a real ClickHouse server with the same numbers, following a new fetch, the
// empty-range message, the PNG picture, and a click on a spot selecting its grid row.
#include "acquisition/acquisition.h"
#include "history/history_controller.h"
#include "history/history_store.h"
#include "history_fixture.h"
#include "history_view/history_panel.h"
#include "history_view/history_window.h"
#include "settings/password_protection.h"
#include "settings/settings_store.h"
#include "support/clean_settings.h"
#include "support/clickhouse_server.h"
#include "support/clickhouse_standin.h"
#include "support/find_control.h"
#include "view/message_box.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// A beacon's week: Q1ABC heard every two minutes, 40 m at night, 20 m by day, 10 m in the
// afternoon, by reporters near and far; other stations around it.
QList<HistorySpot> beaconWeek(qint64 start)
{
    QList<HistorySpot> spots;
    // A fixed start value makes the sequence the same on each run, so every call with the same
    // start returns an identical list and counts can be compared between runs.
    quint32 seed = 7;
    // Steps a linear congruential generator, letting the unsigned product wrap at 32 bits, and
    // gives a value from 0 to range - 1. The low eight bits are shifted out first because they
    // repeat with short periods. The range must not be 0.
    const auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % quint32(range));
    };
    // One slot every ten minutes, 1008 in the week. The end is exclusive, so the last slot lies
    // 600 seconds before it, which is exactly the moment Now stands for.
    for (qint64 time = start; time < start + 7 * 86400; time += 600) {
        const int hour = int(time / 3600 % 24);
        QList<qint64> bands = {14097100};
        if (hour < 6 || hour >= 20)
            bands = {7040100, 3570100};
        if (hour >= 12 && hour < 18)
            bands << 28126100;
        for (const qint64 hertz : bands) {
            // One to six spots per slot on 20 m, one to three on the other bands.
            const int heard = 1 + next(hertz == 14097100 ? 6 : 3);
            for (int r = 0; r < heard; ++r) {
                HistorySpot spot;
                spot.time = time;
                spot.txSign = next(4) == 0 ? QStringLiteral("Q2XYZ") : QStringLiteral("Q1ABC");
                spot.txLoc = QStringLiteral("JO01");
                // Each pass draws from its own block of 30 numbers, so no reporter comes twice in
                // one slot and band: r = 2 gives R60X to R89X.
                spot.rxSign = QStringLiteral("R%1X").arg(r * 30 + next(30));
                spot.rxLoc = QStringLiteral("FN42");
                // The offset of 0 to 149 Hz varies the frequency within the band, and the band
                // code is then worked out from the final frequency rather than from the table
                // above.
                spot.hertz = hertz + next(150);
                spot.band = HistoryBand::codeOf(spot.hertz);
                // Runs from -28 to 1, and on 10 m from -23 to 6. The distances below likewise
                // reach 7299 on the other bands and 16299 on 10 m.
                spot.snr = -28 + next(30) + (hertz == 28126100 ? 5 : 0);
                spot.power = 37;
                spot.distance = 300 + next(hertz == 28126100 ? 16000 : 7000);
                spots << spot;
            }
        }
    }
    return spots;
}

const qint64 WeekStart = FixtureStart;
const QDateTime Now = QDateTime::fromSecsSinceEpoch(WeekStart + 7 * 86400 - 600, Qt::UTC);

// How many of the picture's pixels have `colour`.
int pixelsOf(const QImage &image, const QColor &colour, const QRectF &area)
{
    int count = 0;
    // The area is widened to whole pixels and then cut to the image, so pixel() is never asked for
    // a position outside it. An area wholly outside gives a count of 0.
    const QRect box = area.toAlignedRect().intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x)
            count += image.pixel(x, y) == colour.rgb();
    }
    return count;
}

} // namespace

// Qt Test runs the slots in the order declared here, after initTestCase, and they share one panel,
// window and history file. A test that changes the source or the call sign must therefore put it
// back before it ends, and a spot stored by one test is still there for the next.
class HistoryWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void chartsHaveTheirPoints();
    void followsNewFetches();
    void emptyRangeSaysSo();
    void clickSelectsTheGridRow();
    void savesPicture();
    void clickHouseSourceGivesTheSameCharts();
    void hostileServerAnswersAreDrawnSafely();
    void clickHousePasswordIsNeverShown();
    void typedDaysApplyOnEnterAfterAsking();

private:
    void showQuery(HistoryWindow &window);

    // Declared first and so destroyed last: the folder with the history file outlives the panel
    // that works in it.
    QTemporaryDir m_folder;
    QWidget m_main;
    // A child of m_main but also a member. Being declared after its parent, it is destroyed first
    // and leaves the parent's child list, so the parent does not delete it a second time.
    QTableView m_grid{&m_main};
    QStandardItemModel m_cells;
    std::unique_ptr<HistoryPanel> m_panel;
    // Fetched from m_panel and not deleted here. It is checked for null in initTestCase, whose
    // failure makes Qt Test skip the other tests, so they use it unchecked.
    HistoryWindow *m_window = nullptr;
};

void HistoryWindowTest::initTestCase()
{
    // Settings left by an earlier run would otherwise be read by the panel made below.
    clearStoredSettings();
    m_grid.setModel(&m_cells);
    m_panel = std::make_unique<HistoryPanel>(1, m_folder.path(), QString(), &m_grid, &m_main);
    // The fixture is older than any retention counted from the real clock.
    m_panel->controller()->setRetentionDays(3650);
    // The spy has to exist before the fetch is stored, or a quick signal would be missed. Waiting
    // for it means the week is in the file before the window opens.
    QSignalSpy stored(m_panel->controller(), &HistoryController::stored);
    m_panel->controller()->storeFetch(fetchOf(beaconWeek(WeekStart)), SpotSource::WsprLive);
    QTRY_COMPARE(stored.size(), 1);
    // Lower case on purpose: chartsHaveTheirPoints expects the query to hold Q1ABC.
    m_panel->open(QStringLiteral("q1abc"));
    m_window = m_panel->window();
    QVERIFY(m_window);
    // The window's clock stands at the last slot of the fixture, so the 7-day range chosen next
    // covers the made-up week whatever the real date is. No later test changes this range.
    m_window->setNow([] { return Now; });
    control<QComboBox>(*m_window, "HistoryRange")->setCurrentIndex(2); // 7 days
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

// Runs one query and waits until its charts are shown. The wait macro returns only from this
// helper when it fails, so the calling test goes on with the failure already recorded.
void HistoryWindowTest::showQuery(HistoryWindow &window)
{
    QSignalSpy shown(&window, &HistoryWindow::chartsShown);
    window.refresh();
    QTRY_VERIFY(!shown.isEmpty());
}

void HistoryWindowTest::chartsHaveTheirPoints()
{
    showQuery(*m_window);
    const HistoryChartScene &scene = m_window->chartView()->scene();
    const HistoryCharts &charts = scene.charts();
    QCOMPARE(charts.query.call, QStringLiteral("Q1ABC"));
    QCOMPARE(charts.query.to - charts.query.from, 7 * 86400);

    // The numbers are the file's.
    HistoryStore store;
    // A second store opened on the same file works out the expected charts from the window's own
    // query, without the window in between. An empty text from open() means success.
    QCOMPARE(store.open(QDir(m_folder.path()).filePath(HistoryStore::fileName())), QString());
    const HistoryCharts expected = store.charts(charts.query);
    // Makes sure the comparisons below are not between two empty results.
    QVERIFY(expected.spotCount() > 1000);
    QCOMPARE(charts.perHourBand, expected.perHourBand);
    QCOMPARE(charts.perHour, expected.perHour);
    QCOMPARE(charts.points, expected.points);
    QVERIFY(m_window->statusText().startsWith(QString::number(expected.spotCount())));

    const QImage picture = m_window->chartView()->picture();
    // Every SNR point is drawn in its band's colour where the scene says it is.
    for (qsizetype i = 0; i < charts.points.size(); i += 97) {
        const QPoint at = scene.pointPosition(i).toPoint();
        QVERIFY(scene.plotRect(HistoryChartScene::Snr).contains(at));
    }
    const qsizetype newest = 0;
    QCOMPARE(picture.pixel(scene.pointPosition(newest).toPoint()),
             HistoryChartScene::bandColour(charts.points.at(newest).band).rgb());
    // The bars of each band, the two hour charts and the band map all have their colours.
    for (const int band : {7, 14, 28}) {
        // More than 20 pixels are asked for, so a stray dot of the same colour is not enough to
        // pass.
        QVERIFY2(pixelsOf(picture, HistoryChartScene::bandColour(band),
                          scene.plotRect(HistoryChartScene::SpotsPerHour)) > 20,
                 qPrintable(QString::number(band)));
    }
    // These two charts are not coloured by band. The literal colours here and below must match
    // what the scene paints, so a change there needs one here.
    QVERIFY(pixelsOf(picture, QColor(200, 90, 40),
                     scene.plotRect(HistoryChartScene::BestDistance)) > 200);
    QVERIFY(pixelsOf(picture, QColor(40, 110, 180), scene.plotRect(HistoryChartScene::Distinct)) >
            200);
    // The band map: a coloured cell where the band was heard at that hour of day, white
    // where not (10 m only in the afternoon, 40 m and 80 m only at night).
    const QRectF map = scene.plotRect(HistoryChartScene::BandByHour);
    const QMap<int, std::array<qint64, 24>> byHour = charts.bandByHourOfDay();
    // QMap returns its keys in ascending order, which is also the order of the map's rows from the
    // top.
    QCOMPARE(byHour.keys(), (QList<int>{3, 7, 14, 28}));
    const QList<int> rows = {3, 7, 14, 28}; // in order of frequency, top down
    for (qsizetype row = 0; row < rows.size(); ++row) {
        for (int hour = 0; hour < 24; ++hour) {
            // The middle of the cell, away from borders. For hour 14 on 10 m, row 3, that is
            // 14.5/24 of the width and 3.5/4 of the height. The divisor 4 is the number of rows.
            const QPointF centre(map.left() + map.width() * (hour + 0.5) / 24,
                                 map.top() + map.height() * (double(row) + 0.5) / 4);
            const bool white = picture.pixel(centre.toPoint()) == QColor(Qt::white).rgb();
            // Tested both ways: a cell without spots must be white, and a cell with spots must not
            // be.
            QCOMPARE(white, byHour.value(rows.at(row))[hour] == 0);
        }
    }
    // Two cells known from the fixture itself, so the test does not rest only on the picture
    // agreeing with the charts: 10 m is added from 12 to 17 hours and at no other time.
    QCOMPARE(byHour.value(28)[3], 0);
    QVERIFY(byHour.value(28)[14] > 0);

    // Runs only when the variable names a folder; an ordinary run writes no screenshot.
    if (const QByteArray folder = qgetenv("SPOTMIRA_HISTORY_SCREENSHOTS"); !folder.isEmpty()) {
        QVERIFY(m_window->grab().save(QString::fromLocal8Bit(folder) +
                                      QStringLiteral("/history-window.png")));
    }
}

void HistoryWindowTest::followsNewFetches()
{
    showQuery(*m_window);
    // Taken as a number, because the charts are replaced when the new spot arrives.
    const qint64 before = m_window->chartView()->scene().charts().spotCount();
    HistorySpot spot = beaconWeek(WeekStart).first();
    // Two minutes before the window's clock, so inside the range. The fixture's slots are 600
    // seconds apart, so this time falls between two of them and the spot is no duplicate.
    spot.time = Now.toSecsSinceEpoch() - 120;
    spot.rxSign = QStringLiteral("NEW1");
    QSignalSpy shown(m_window, &HistoryWindow::chartsShown);
    // The fetch goes through the panel as a finished result, and refresh() is not called: the
    // window has to redraw by itself. Nothing takes the spot out afterwards, so later tests count
    // it too.
    m_panel->storeFetch([&] {
        FetchResult result;
        result.ok = true;
        result.spots = sharedSpotsOf(spotLines({spot}));
        return result;
    }());
    // Storing and redrawing finish later, through the event loop, so the count is polled.
    QTRY_COMPARE(m_window->chartView()->scene().charts().spotCount(), before + 1);
    const QList<HistoryPoint> &points = m_window->chartView()->scene().charts().points;
    QVERIFY(std::any_of(points.cbegin(), points.cend(), [](const HistoryPoint &point) {
        return point.rxSign == QLatin1String("NEW1");
    }));
}

void HistoryWindowTest::emptyRangeSaysSo()
{
    auto *call = control<QLineEdit>(*m_window, "HistoryCall");
    // The text is picked up by the refresh in showQuery; no editing signal is needed for the call
    // sign.
    call->setText(QStringLiteral("Q9NONE"));
    showQuery(*m_window);
    const QString message = m_window->chartView()->scene().message();
    QVERIFY2(message.startsWith(QLatin1String("No spots of Q9NONE from ")), qPrintable(message));
    QCOMPARE(m_window->statusText(), message);
    const QImage picture = m_window->chartView()->picture();
    // Searches the whole picture, so not even a leftover dot or bar of the 20 m colour may remain
    // behind the message.
    QCOMPARE(pixelsOf(picture, HistoryChartScene::bandColour(14), picture.rect()), 0);
    // The other tests expect Q1ABC in the shared window. Asking again also shows that the message
    // goes away once there are spots.
    call->setText(QStringLiteral("Q1ABC"));
    showQuery(*m_window);
    QVERIFY(m_window->chartView()->scene().message().isEmpty());
}

void HistoryWindowTest::clickSelectsTheGridRow()
{
    showQuery(*m_window);
    const HistoryChartScene &scene = m_window->chartView()->scene();
    const qsizetype index = 5;
    // A copy, so it stays valid if the scene gets new charts.
    const HistoryPoint point = scene.charts().points.at(index);
    // A single-band grid showing that spot in its third row.
    m_cells.clear();
    // Four rows numbered from 0, of which only the last, row 3, gets items. The other rows have
    // none that could match.
    m_cells.setRowCount(4);
    m_cells.setColumnCount(13);
    // The cells are made by the same helper that writes fetched lines, then split at the commas,
    // so the columns follow the order of a real line.
    const QStringList cells = spotLine({point.time,
                                        point.txSign,
                                        {},
                                        point.rxSign,
                                        {},
                                        point.hertz,
                                        point.band,
                                        point.snr,
                                        0,
                                        37,
                                        point.distance,
                                        SpotSource::Wsprnet})
                                  .split(QLatin1Char(','));
    // The model takes ownership of the items. value() gives an empty text for a column beyond the
    // end of the line.
    for (int column = 0; column < 12; ++column)
        m_cells.setItem(3, column, new QStandardItem(cells.value(column)));
    // Clears the selection first, so that row 3 can only come from the click.
    m_grid.setCurrentIndex({});
    // Another spot drawn on top of it would take the click: pick the point on top there.
    QTest::mouseClick(m_window->chartView(), Qt::LeftButton, {},
                      scene.pointPosition(index).toPoint());
    // Asks the scene which point is on top at the clicked place. The grid row is checked when that
    // is the chosen point or one with the same sender.
    const qsizetype clicked = scene.pointAt(scene.pointPosition(index).toPoint());
    if (clicked == index || scene.charts().points.at(clicked).txSign == point.txSign)
        QTRY_COMPARE(m_grid.currentIndex().row(), 3);
    // The lookup is also tested directly, whatever the click hit. The cell comes back as a QPoint
    // with the column in x and the row in y.
    QCOMPARE(HistoryPanel::gridCellOf(m_cells, point), QPoint(1, 3));
}

void HistoryWindowTest::savesPicture()
{
    showQuery(*m_window);
    const QString path = m_folder.filePath(QStringLiteral("charts.png"));
    QSignalSpy saved(m_window, &HistoryWindow::pictureSaved);
    m_window->savePicture(path);
    QTRY_COMPARE(saved.size(), 1);
    // The second argument of the signal is the error text, empty when the file was written.
    QCOMPARE(saved.first().at(1).toString(), QString());
    const QImage picture(path);
    QCOMPARE(picture.size(), m_window->chartView()->size());
    // QImage's comparison also looks at the pixel format, and a PNG may be read back in another
    // one than the view painted in, so both sides are brought to the same format.
    QCOMPARE(picture.convertToFormat(QImage::Format_RGB32),
             m_window->chartView()->picture().convertToFormat(QImage::Format_RGB32));
}

void HistoryWindowTest::clickHouseSourceGivesTheSameCharts()
{
    if (!ClickHouseServer::isInstalled())
        QSKIP("clickhouse-server is not installed (scripts/install-deps.sh installs it)");
    ClickHouseServer server;
    QVERIFY2(server.isRunning(), qPrintable(server.log()));
    // The file copied there by the window's own export.
    auto *address = control<QLineEdit>(*m_window, "HistoryAddress");
    address->setText(server.address());
    // setText() does not emit editingFinished, which comes only from Enter or from leaving the
    // field, so the signal is sent by hand to make the window take the address.
    QMetaObject::invokeMethod(address, "editingFinished");
    // With the table dropped, the rows compared below can only have been put there by the export.
    QVERIFY(server.run(QStringLiteral("DROP TABLE wspr.rx")).ok);
    QSignalSpy exported(m_panel->controller(), &HistoryController::exportFinished);
    control<QPushButton>(*m_window, "HistoryExport")->click();
    // Exporting the week to a real server may take longer than the default five seconds of the
    // wait.
    QTRY_COMPARE_WITH_TIMEOUT(exported.size(), 1, 60000);
    QCOMPARE(exported.first().at(0).toString(), QString());

    // Source 0 is the local file and source 1 the server. Both results are copied, since the
    // second query replaces the charts in the scene.
    control<QComboBox>(*m_window, "HistorySource")->setCurrentIndex(0);
    showQuery(*m_window);
    const HistoryCharts local = m_window->chartView()->scene().charts();
    control<QComboBox>(*m_window, "HistorySource")->setCurrentIndex(1);
    showQuery(*m_window);
    const HistoryCharts remote = m_window->chartView()->scene().charts();
    QCOMPARE(remote.failure, QString());
    QCOMPARE(remote.perHourBand, local.perHourBand);
    QCOMPARE(remote.perHour, local.perHour);
    QCOMPARE(remote.points.size(), local.points.size());
    QVERIFY(m_window->statusText().contains(server.address()));
    // Back to the local file, which the following tests start from. The address stays; the tests
    // that use a server set their own.
    control<QComboBox>(*m_window, "HistorySource")->setCurrentIndex(0);
}

// A server whose hours lie before 1970 and in other bands than asked for: the rows are
// dropped and counted in the log, the rest drawn.
void HistoryWindowTest::hostileServerAnswersAreDrawnSafely()
{
    const HistoryQuery query = m_window->currentQuery();
    // The start of the last full hour before the end of the query: an end at 10:50 gives 09:00.
    // Rows with this hour are inside the range and must survive.
    const QByteArray hour = QByteArray::number(query.to - 3600 - query.to % 3600);
    // Each answer is paired with a piece of the query text it belongs to. Of the first four rows,
    // two lie before 1970 and one has an unknown band; the second answer has one row before 1970,
    // and the single point lies there too. That makes 3 + 1 + 1 = 5 dropped rows, with one left in
    // each of the first two answers.
    ClickHouseStandin server(
        {{QStringLiteral("count()"),
          "-3600\t14\t5\n-7200\t14\t2\n" + hour + "\t14\t3\n" + hour + "\t31337\t9\n"},
         {QStringLiteral("uniqExact"), "-3600\t1000\t2\n" + hour + "\t900\t1\n"},
         {QStringLiteral("ORDER BY t DESC"), "-5\t-3\t14\tQ1ABC\tQ2XYZ\t14097100\t900\n"}});
    QVERIFY(server.isRunning());
    auto *address = control<QLineEdit>(*m_window, "HistoryAddress");
    address->setText(server.address());
    QMetaObject::invokeMethod(address, "editingFinished");
    QSignalSpy logged(m_panel.get(), &HistoryPanel::logLine);
    control<QComboBox>(*m_window, "HistorySource")->setCurrentIndex(1);
    showQuery(*m_window);
    const HistoryCharts charts = m_window->chartView()->scene().charts();
    QCOMPARE(charts.failure, QString());
    QCOMPARE(charts.perHourBand.size(), 1);
    QCOMPARE(charts.perHour.size(), 1);
    QVERIFY(charts.points.isEmpty());
    QCOMPARE(charts.droppedRows, 5);
    // Grabbing makes the whole window paint itself with the rows that were left.
    QVERIFY(!m_window->grab().isNull());
    // One log line covers all five rows, instead of one line for each.
    QCOMPARE(logged.size(), 1);
    QVERIFY(logged.first().at(0).toString().startsWith(QStringLiteral("History: 5 rows")));
    // The source goes back to the file before the address is emptied, so the window is not left
    // asking a server without an address.
    control<QComboBox>(*m_window, "HistorySource")->setCurrentIndex(0);
    address->clear();
    QMetaObject::invokeMethod(address, "editingFinished");
}

// Stored settings as the program's file holds them.
QByteArray settingsFileText()
{
    // Reads the file afresh on each call, so the text is what is on disk now. A file that cannot
    // be opened gives an empty text.
    QFile file(SettingsStore().fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The server's password reaches the server and nowhere else: not the address field, the
// status line or the settings file; a clear one stored by an earlier version still works
// and is stored protected from the next start.
void HistoryWindowTest::clickHousePasswordIsNeverShown()
{
    if (!ClickHouseServer::isInstalled())
        QSKIP("clickhouse-server is not installed (scripts/install-deps.sh installs it)");
    ClickHouseServer server;
    QVERIFY2(server.isRunning(), qPrintable(server.log()));
    WsprRxRow row;
    // An hour before the window's clock, so the row falls inside the shown range.
    row.time = Now.toSecsSinceEpoch() - 3600;
    row.txSign = QStringLiteral("Q1ABC");
    row.txLoc = QStringLiteral("JO01");
    row.rxSign = QStringLiteral("R1X");
    row.rxLoc = QStringLiteral("FN42");
    row.distance = 5000;
    row.frequency = 14097100;
    row.power = 37;
    row.snr = -12;
    QVERIFY(server.fill({row}));
    const QString password = QLatin1String(ClickHouseServer::Password);
    // Builds the address in two steps: first with the user name in front of the host, then with
    // the password after the name. The second step looks for the literal "spotter@", which must
    // stay the same as PasswordUser or no password would be put in.
    const QString bare = server.address().replace(
        QStringLiteral("http://"),
        QStringLiteral("http://%1@").arg(QLatin1String(ClickHouseServer::PasswordUser)));
    const QString typed = QString(bare).replace(QStringLiteral("spotter@"),
                                                QStringLiteral("spotter:%1@").arg(password));

    auto *address = control<QLineEdit>(*m_window, "HistoryAddress");
    auto *secret = control<QLineEdit>(*m_window, "HistoryPassword");
    QVERIFY(secret);
    QCOMPARE(secret->echoMode(), QLineEdit::Password);
    address->setText(typed);
    QMetaObject::invokeMethod(address, "editingFinished");
    // The user and the password move to their own fields; the address is the base address.
    QCOMPARE(address->text(), server.address());
    QCOMPARE(control<QLineEdit>(*m_window, "HistoryUser")->text(),
             QLatin1String(ClickHouseServer::PasswordUser));
    QCOMPARE(secret->text(), password);
    control<QComboBox>(*m_window, "HistorySource")->setCurrentIndex(1);
    showQuery(*m_window);
    QCOMPARE(m_window->chartView()->scene().charts().failure, QString());
    QVERIFY2(m_window->statusText().contains(server.address()), qPrintable(m_window->statusText()));
    QVERIFY(!m_window->statusText().contains(password));
    QVERIFY(!settingsFileText().contains(password.toUtf8()));
    // What is stored must be recognisable as protected, not merely absent as clear text.
    const QString kept = SettingsStore().text(QStringLiteral("WSPRHistoryPassword"), 1, {});
    QVERIFY(PasswordProtection::isProtected(kept));

    // A wrong password is refused by the server: the one typed is the one sent.
    secret->setText(QStringLiteral("wrong-pw"));
    QMetaObject::invokeMethod(secret, "editingFinished");
    showQuery(*m_window);
    QVERIFY(!m_window->chartView()->scene().charts().failure.isEmpty());
    QVERIFY(!m_window->statusText().contains(QStringLiteral("wrong-pw")));
    // The right password is put back, so the window ends up with a login the server accepts.
    secret->setText(password);
    QMetaObject::invokeMethod(secret, "editingFinished");

    // An earlier version's clear address: read and used, then stored protected.
    {
        // The braces matter: the settings object writes its changes when it is destroyed, so the
        // file is complete before the panel reads it. The 2 at the end of the keys is the number
        // of the panel made below, and removing the password key leaves the address as the only
        // source of the password.
        QSettings ini(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"));
        ini.setValue(QStringLiteral("WSPRHistoryAddress2"), typed);
        ini.remove(QStringLiteral("WSPRHistoryPassword2"));
    }
    QWidget main;
    QTableView grid(&main);
    HistoryPanel older(2, m_folder.path(), QString(), &grid, &main);
    // Checked before the window is opened: making the panel is enough to take the clear password
    // out of the file.
    QVERIFY(!settingsFileText().contains(password.toUtf8()));
    older.open(QStringLiteral("q1abc"));
    HistoryWindow *window = older.window();
    QCOMPARE(control<QLineEdit>(*window, "HistoryAddress")->text(), server.address());
    QCOMPARE(window->serverAddress(), server.address());
    QCOMPARE(window->login().user, QLatin1String(ClickHouseServer::PasswordUser));
    QCOMPARE(window->login().password, password);
    // This window is given no fixed clock, so nothing is asked about its spots, only that the
    // server took the login and the status line does not show the password.
    control<QComboBox>(*window, "HistorySource")->setCurrentIndex(1);
    showQuery(*window);
    QCOMPARE(window->chartView()->scene().charts().failure, QString());
    QVERIFY(!window->statusText().contains(password));
    window->close();
    control<QComboBox>(*m_window, "HistorySource")->setCurrentIndex(0);
    address->clear();
    secret->clear();
    QMetaObject::invokeMethod(address, "editingFinished");
}

// "History days" is applied on Enter or when the focus leaves the box, never at each
// keystroke; a value that would delete spots asks first, and Cancel keeps them.
void HistoryWindowTest::typedDaysApplyOnEnterAfterAsking()
{
    // A folder and a panel number of its own keep the deletions below away from the history the
    // other tests share.
    QTemporaryDir folder;
    QWidget main;
    QTableView grid(&main);
    {
        // Written before the panel is made, which reads its retention from this key; the scope
        // writes it out in time.
        QSettings ini(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"));
        ini.setValue(QStringLiteral("WSPRHistoryDays3"), QStringLiteral("30"));
    }
    HistoryPanel panel(3, folder.path(), QString(), &grid, &main);
    HistoryController &history = *panel.controller();
    QCOMPARE(history.retentionDays(), 30);
    // One spot every six hours over the 29 days before now.
    const qint64 now = QDateTime(QDate(2026, 12, 31), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
    // Set on the controller, where the retention is counted, so the cutoffs and the dates in the
    // questions are the same on every run.
    history.setNow([now] { return now; });
    QList<HistorySpot> spots;
    // Four spots a day over 29 days, 116 in all. The oldest is younger than 30 days, so nothing is
    // deleted at the start.
    for (qint64 time = now - 29 * 86400; time < now; time += 6 * 3600) {
        HistorySpot spot;
        spot.time = time;
        spot.txSign = QStringLiteral("Q1ABC");
        spot.txLoc = QStringLiteral("JO01");
        spot.rxSign = QStringLiteral("R1X");
        spot.rxLoc = QStringLiteral("FN42");
        spot.hertz = 14097100;
        spot.band = HistoryBand::codeOf(spot.hertz);
        spot.power = 37;
        spot.distance = 5000;
        spots << spot;
    }
    QSignalSpy stored(&history, &HistoryController::stored);
    history.storeFetch(fetchOf(spots), SpotSource::WsprLive);
    QTRY_COMPARE(stored.size(), 1);
    // Asks the store for its count and waits for the answer. The shared atomic allows the function
    // to run on another thread, and to finish after this wait has given up. The result is -1
    // without a store and -3 if no answer came in time; -2 means not answered yet.
    const auto kept = [&history] {
        auto count = std::make_shared<std::atomic<qint64>>(-2);
        history.withStore(
            [count](HistoryStore *store) { count->store(store ? store->count() : -1); });
        return QTest::qWaitFor([count] { return count->load() != -2; }) ? count->load()
                                                                        : qint64(-3);
    };
    QCOMPARE(kept(), qint64(spots.size()));
    // Strictly older: a spot exactly at the cutoff is kept. With ten days this gives 19 * 4 = 76
    // spots, with twenty days 9 * 4 = 36.
    const auto olderThan = [&spots](qint64 cutoff) {
        return std::count_if(spots.cbegin(), spots.cend(),
                             [cutoff](const HistorySpot &spot) { return spot.time < cutoff; });
    };

    QStringList questions;
    bool answer = false;
    // Stands in for the message box, which would otherwise wait for a user. It notes each question
    // and returns the current value of answer: false for Cancel, true for OK. It refers to locals,
    // so it is taken out again at the end.
    setQuestionHandler([&](const QString &caption, const QString &text) {
        questions << caption + QLatin1Char('|') + text;
        return answer;
    });
    panel.open(QStringLiteral("Q1ABC"));
    HistoryWindow *window = panel.window();
    // Keyboard focus needs an active window, and the keystrokes and the focus change below depend
    // on it.
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *days = control<QSpinBox>(*window, "HistoryDays");
    days->setFocus();
    QTRY_VERIFY(days->hasFocus());
    // Selecting everything first makes the typed digits replace the old value instead of being
    // added to it.
    const auto typeDays = [days](const QString &text) {
        days->selectAll();
        QTest::keyClicks(days, text);
    };
    const auto storedDays = [] {
        return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"))
            .value(QStringLiteral("WSPRHistoryDays3"))
            .toString();
    };

    // "10" over "30" passes through "1": nothing is applied while typing.
    typeDays(QStringLiteral("1"));
    // Lets queued signals run, so an unchanged retention means nothing was applied and not merely
    // that it was still pending.
    QCoreApplication::processEvents();
    QCOMPARE(history.retentionDays(), 30);
    typeDays(QStringLiteral("10"));
    QCoreApplication::processEvents();
    QCOMPARE(history.retentionDays(), 30);
    QVERIFY(questions.isEmpty());
    QCOMPARE(kept(), qint64(spots.size()));

    // Enter asks; Cancel keeps the spots and the retention.
    QTest::keyClick(days, Qt::Key_Return);
    QTRY_COMPARE(questions.size(), 1);
    const qint64 cutoff10 = now - 10 * 86400;
    QCOMPARE(questions.first(), QStringLiteral("History days|Delete %1 spots older than %2?")
                                    .arg(olderThan(cutoff10))
                                    .arg(QStringLiteral("2026-12-21")));
    // Cancel also puts the old value back into the box, so box, controller and settings agree on
    // 30.
    QTRY_COMPARE(days->value(), 30);
    QCOMPARE(history.retentionDays(), 30);
    QCOMPARE(storedDays(), QStringLiteral("30"));
    QCOMPARE(kept(), qint64(spots.size()));

    // OK deletes them, and the value is stored under its key.
    answer = true;
    typeDays(QStringLiteral("20"));
    QTest::keyClick(days, Qt::Key_Enter);
    QTRY_COMPARE(questions.size(), 2);
    QCOMPARE(questions.last(), QStringLiteral("History days|Delete %1 spots older than %2?")
                                   .arg(olderThan(now - 20 * 86400))
                                   .arg(QStringLiteral("2026-12-11")));
    QTRY_COMPARE(history.retentionDays(), 20);
    QCOMPARE(storedDays(), QStringLiteral("20"));
    // 116 - 36 = 80 spots are left. The count is polled because the deletion may finish after the
    // new retention is set.
    QTRY_COMPARE(kept(), qint64(spots.size() - olderThan(now - 20 * 86400)));

    // Leaving the box applies it too; a value that deletes nothing asks nothing.
    typeDays(QStringLiteral("25"));
    QCOMPARE(history.retentionDays(), 20);
    // Moving the focus to another field is what applies the typed 25 here; no Enter is pressed.
    control<QLineEdit>(*window, "HistoryCall")->setFocus();
    QTRY_COMPARE(history.retentionDays(), 25);
    // Still two questions: everything older than 20 days is already gone, so keeping 25 days
    // deletes nothing.
    QCOMPARE(questions.size(), 2);
    QCOMPARE(storedDays(), QStringLiteral("25"));

    // No history at all: every spot, asked in those words.
    answer = false;
    days->setFocus();
    QTRY_VERIFY(days->hasFocus());
    typeDays(QStringLiteral("0"));
    QTest::keyClick(days, Qt::Key_Return);
    // Zero days would delete the 80 spots that are left. They are counted with the 20-day cutoff,
    // since going up to 25 brought none back.
    QTRY_COMPARE(questions.size(), 3);
    QVERIFY2(questions.last().contains(QStringLiteral("Delete all %1 spots kept")
                                           .arg(spots.size() - olderThan(now - 20 * 86400))),
             qPrintable(questions.last()));
    QTRY_COMPARE(days->value(), 25);
    QCOMPARE(history.retentionDays(), 25);
    // The handler refers to locals of this function and must not outlive them.
    setQuestionHandler({});
    window->close();
}

// Creates the QApplication before the test object, which the object needs because it has widgets
// as members. The moc file is included below because the class with Q_OBJECT is defined in this
// source file.
QTEST_MAIN(HistoryWindowTest)
#include "tst_history_window.moc"
