// The road of one update through the main window: address check, public address lookup,
// fetch and schedule, against the stand-in server on 127.0.0.1 and a clock the test sets.
#include "shell/main_window.h"
#include "support/log_lines.h"
#include "support/scratch_mount.h"
#include "support/standin_server.h"
#include "support/window_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace spotmira;
using namespace spotmira::testing;

class TestAcquisition : public QObject, public WindowTest {
    Q_OBJECT
public:
    TestAcquisition() : WindowTest({.localAddress = QStringLiteral("192.0.2.10")}) {}

private:
    // Created once in initTestCase() and shared by all tests, so a value set on it outlasts the
    // test that set it unless init() or the test itself puts it back.
    std::unique_ptr<StandinServer> m_server;

    // `stored`: settings written to the emptied store before the start.
    std::unique_ptr<MainWindow> started(const QStringList &options,
                                        const QList<std::pair<QString, QString>> &stored = {})
    {
        // Settings are kept outside the test's folder, so they are emptied here and not by the
        // fresh folder of init(). Otherwise the settings of one window would steer the next.
        clearStoredSettings();
        {
            // The block ends the life of this QSettings before the window starts. Its destructor
            // writes out pending changes, so the window finds the values in the store.
            QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"));
            for (const auto &[name, value] : stored)
                store.setValue(name, value);
        }
        // "/log" goes in front of the test's own options, which is why the expected CMD line reads
        // "/log /mycall=q1abc". The tests that look into the log rely on it.
        return start(QStringList{QStringLiteral("/log")} + options);
    }

    void setTime(int hour, int minute, int second)
    {
        // The day is fixed at 15 December 2026 in the local zone, one day after the "day" given to
        // the server. The expected update times are built on the same date, so the two must change
        // together.
        m_clock.setLocal(QDateTime(QDate(2026, 12, 15), QTime(hour, minute, second)));
    }

    // The status line's text of a local time of the test's day: UTC, in `format`.
    static QString utcOf(int hour, int minute, int second, const char *format)
    {
        // Converting from local time keeps the expected text right in whatever zone the test runs.
        // In a zone one hour ahead of UTC, 10:02:00 becomes 09:02:00.
        return QDateTime(QDate(2026, 12, 15), QTime(hour, minute, second))
            .toUTC()
            .toString(QLatin1String(format));
    }

private slots:
    // Qt Test runs this once before the first test. A failed QVERIFY here ends the run without
    // starting the tests, which would have no server to talk to.
    void initTestCase()
    {
        m_server = std::make_unique<StandinServer>();
        QVERIFY(m_server->isRunning());
        serveFrom(*m_server);
    }

    // Qt Test calls this before each test function and again before each data row, so rows cannot
    // lean on one another either.
    void init()
    {
        // The tests open the log and the report by bare file names. A file left by an earlier test
        // in the same folder would satisfy those checks wrongly.
        QVERIFY(enterFreshFolder(m_dir));
        m_server->clearRequests();
        // The clock is set in the local zone: spots of the day before lie before it in
        // every zone, as listed spots do.
        for (const auto &[name, value] : {std::pair{"activity-lines", "250"},
                                          {"day", "2026-12-14"},
                                          {"rows", "3"},
                                          {"status", "200"},
                                          {"echo", "203.0.113.7"},
                                          {"hang", ""},
                                          {"endless", ""}})
            m_server->set(QLatin1String(name), QLatin1String(value));
        m_address.set(QStringLiteral("192.0.2.10"));
        // The start-up fetch happens at this time. Expected schedules count from it: 10:00:30 plus
        // 15 minutes gives 10:15:30.
        setTime(10, 0, 30);
    }

    void storedIntervalSetsTheBoxAndTheSchedule()
    {
        // The slider starts at 5, so a stored 5 moves nothing.
        auto window = started({}, {{QStringLiteral("WSPRRunCount1"), QStringLiteral("3")},
                                   {QStringLiteral("WSPRUpdInterval1"), QStringLiteral("5")}});
        // QVERIFY leaves the test function when it fails, so the lines below never use a null
        // window. The other tests guard their window in the same way.
        QVERIFY(window);
        QCOMPARE(control<QScrollBar>(*window, "ScrollBar1")->value(), 5);
        // A scroll bar set to the value it already has emits no valueChanged. A box filled by that
        // signal alone would miss the stored 5, so its text is checked apart from the slider.
        QCOMPARE(control<QLineEdit>(*window, "Edit7")->text(), QStringLiteral("5"));
        // Fetched at 10:00:30: due 10:05:30, rounded to the even minute.
        QVERIFY(window->spotsParsed());
        QCOMPARE(window->nextUpdateTime(), QDateTime(QDate(2026, 12, 15), QTime(10, 6)));
    }

    void startUpLooksUpTheAddressAndFetches()
    {
        auto window = started({QStringLiteral("/mycall=q1abc")});
        QVERIFY(window);
        QCOMPARE(window->publicAddress(), QStringLiteral("203.0.113.7"));
        QCOMPARE(control<QLabel>(*window, "Label15")->text(), QStringLiteral("IP: 203.0.113.7"));
        // The lookup and the fetch run side by side.
        QStringList paths = m_server->requestPaths();
        // The lookup may reach the server before, between or after the two fetch requests, so its
        // path is taken out first. What remains has a fixed order: the activity test, then the
        // listing.
        QVERIFY(paths.removeOne(QStringLiteral("/")));
        QCOMPARE(paths, QStringList({QStringLiteral("/drupal/wsprnet/activity"),
                                     QStringLiteral("/olddb.php?mode=html&limit=1000")}));
        QCOMPARE(window->spots().size(), 3);
        QVERIFY(window->spotsParsed());
        QCOMPARE(control<QLineEdit>(*window, "Edit9")->text(), QStringLiteral("3"));
        QVERIFY(QFile::exists(QStringLiteral("WSPRRep1.csv")));
        QVERIFY(!control(*window, "Shape2")->isVisible());
        // Interval box "1", fetch at 10:00:30: 10:01:30 rounds to the even minute.
        QCOMPARE(window->nextUpdateTime(), QDateTime(QDate(2026, 12, 15), QTime(10, 2)));
        QCOMPARE(control<QLineEdit>(*window, "Edit4")->text(), QStringLiteral("10:02:00"));
        QCOMPARE(control<QLineEdit>(*window, "Edit3")->text(), QStringLiteral("10:00:30"));
        QCOMPARE(control<QLineEdit>(*window, "Edit29")->text(), QStringLiteral("0"));

        const QString server = QStringLiteral("http://") + m_server->host();
        QStringList lines = logLines();
        // The log line of the found address also comes at no fixed place, as it depends on when
        // the lookup is answered. With it removed, the other lines can be compared in exact order.
        QVERIFY(lines.removeOne(QStringLiteral("1: E_IP: 203.0.113.7")));
        // Comparing the whole list also catches a line too many. The activity result reads 249 for
        // the 250 that init() sets as "activity-lines".
        QCOMPARE(lines, QStringList({QStringLiteral("1: CMD  /log /mycall=q1abc"),
                                     QStringLiteral("1: L_IP: 192.0.2.10"),
                                     QStringLiteral("1 Activity test : ") + server +
                                         QStringLiteral("/drupal/wsprnet/activity"),
                                     QStringLiteral("1 Activity result: 249"),
                                     QStringLiteral("1: ") + server +
                                         QStringLiteral("/olddb.php?mode=html&limit=1000"),
                                     QStringLiteral("1 Get-HTTP result: 150")}));
    }

    // The echo service fails: WSPRnet is asked all the same, at once, and the address
    // stays unknown until a lookup works.
    void failedLookupHoldsNoFetch()
    {
        // The service does answer here, but with text that is no address. The failure therefore
        // lies in reading the answer, not in reaching the server.
        m_server->set(QStringLiteral("echo"), QStringLiteral("<html>busy</html>"));
        auto window = started({});
        QVERIFY(window);
        QCOMPARE(window->publicAddress(), QString());
        QCOMPARE(window->spots().size(), 3);
        QStringList paths = m_server->requestPaths();
        QVERIFY(paths.removeOne(QStringLiteral("/")));
        QCOMPARE(paths, QStringList({QStringLiteral("/drupal/wsprnet/activity"),
                                     QStringLiteral("/olddb.php?mode=html&limit=1000")}));
        QCOMPARE(control<QLabel>(*window, "Label15")->text(), QStringLiteral("IP: "));
        QVERIFY(
            logLines().contains(QStringLiteral("1: IPLookup error: the answer is not an address")));
        QVERIFY(window->nextUpdateTime().isValid());
        // "wait" is a word of the message shown when there is no network. A failed lookup must not
        // be reported as that state, since fetches go on.
        QVERIFY2(!window->statusText().contains(QStringLiteral("wait")),
                 qPrintable(window->statusText()));

        // "Update NOW" fetches at once and asks for the address again; once known it shows.
        m_server->set(QStringLiteral("echo"), QStringLiteral("203.0.113.7"));
        // With the start-up requests forgotten, the activity path found below can only come from
        // the click.
        m_server->clearRequests();
        control<QPushButton>(*window, "Button1")->click();
        QVERIFY(waitUntilSettled(*window));
        QVERIFY(m_server->requestPaths().contains(QStringLiteral("/drupal/wsprnet/activity")));
        // The lookup runs beside the fetch, so a settled window need not show the address yet. The
        // label is polled instead of read once.
        QTRY_COMPARE(control<QLabel>(*window, "Label15")->text(),
                     QStringLiteral("IP: 203.0.113.7"));
        QVERIFY(!control(*window, "Shape2")->isVisible());
    }

    // "/noip": no lookup at all, the address masked, the fetch as usual.
    void noipMakesNoLookup()
    {
        auto window = started({QStringLiteral("/noip")});
        QVERIFY(window);
        QCOMPARE(window->spots().size(), 3);
        // The exact list proves both halves at once: the two fetch requests are there, and no "/"
        // for a lookup is among them.
        QCOMPARE(m_server->requestPaths(),
                 QStringList({QStringLiteral("/drupal/wsprnet/activity"),
                              QStringLiteral("/olddb.php?mode=html&limit=1000")}));
        QCOMPARE(control<QLabel>(*window, "Label15")->text(),
                 QStringLiteral("IP: vvv.www.xxx.yyy"));
        QVERIFY(!logLines().join(QLatin1Char('\n')).contains(QStringLiteral("L_IP")));
        // The lamp is not red for an address nobody asked for.
        QVERIFY(!control(*window, "Shape2")->isVisible());

        // Nor at the periodic check, nor for "Update NOW".
        window->ticker().addressCheckDue();
        control<QPushButton>(*window, "Button1")->click();
        QVERIFY(waitUntilSettled(*window));
        // The requests were not cleared in this test, so this covers the start, the periodic check
        // and the click together.
        QVERIFY(!m_server->requestPaths().contains(QStringLiteral("/")));
    }

    void offLineReportStopsFetches()
    {
        auto window = started({});
        QVERIFY(window);
        m_address.set(QStringLiteral("127.0.0.1"));
        // Nothing is clicked: the window has to notice the changed local address by itself within
        // 5 seconds, and then shows the loopback address as its public one.
        QTRY_COMPARE_WITH_TIMEOUT(window->publicAddress(), QStringLiteral("127.0.0.1"), 5000);
        // Clearing comes after the window has noticed the change, so requests of the start-up are
        // not taken for ones made off line.
        m_server->clearRequests();
        window->UpdateNow();
        // No wait stands between the call and this check. The window is settled at once because
        // UpdateNow() began nothing.
        QVERIFY(window->isSettled());
        QVERIFY(m_server->requestPaths().isEmpty());
        // Without a fetch, the spots already shown stay.
        QCOMPARE(window->spots().size(), 3);
    }

    void noLookupWithoutNetwork()
    {
        // Must be set before started(), because the start itself looks up the address and fetches
        // when there is a network.
        m_address.set(QStringLiteral("127.0.0.1"));
        auto window = started({});
        QVERIFY(window);
        QVERIFY(m_server->requestPaths().isEmpty());
        QVERIFY(!logLines().join(QLatin1Char('\n')).contains(QStringLiteral("L_IP")));
        // Said, not silent: the status line and a red lamp with the reason.
        const QString reason =
            QStringLiteral("No network: fetches wait until this computer is on line again");
        QVERIFY2(window->statusText().contains(reason), qPrintable(window->statusText()));
        auto *lamp = control(*window, "Shape2");
        QVERIFY(lamp->isVisible());
        QCOMPARE(lamp->palette().color(QPalette::Window), QColor(Qt::red));
        QVERIFY(lamp->toolTip().contains(reason));

        // The network comes back: the lookup and the fetch follow without a click.
        m_address.set(QStringLiteral("192.0.2.10"));
        // The allowance is long because no click or direct call helps: the window has to find the
        // address changed and then finish a whole fetch.
        QTRY_COMPARE_WITH_TIMEOUT(window->spots().size(), 3, 20000);
        QVERIFY(m_server->requestPaths().contains(QStringLiteral("/")));
        QVERIFY(!window->statusText().contains(reason));
    }

    // A listing asked for band 20 that arrives after the switch to 40 is not shown under
    // 40; the update the switch asked for shows 40's.
    void resultForAnEarlierBandIsDropped()
    {
        auto window = started({});
        QVERIFY(window);
        auto *bands = control<QComboBox>(*window, "ComboBox1");
        // Holds back answers to paths that start with "/olddb", the listing, for a second, while
        // the activity test is answered as usual. This leaves time to change the band during band
        // 20's update.
        m_server->set(QStringLiteral("slow"), QStringLiteral("/olddb"));
        m_server->set(QStringLiteral("slow-seconds"), QStringLiteral("1"));
        m_server->clearRequests();
        bands->setCurrentText(QStringLiteral("20"));
        // Waits until the update for band 20 is really under way. Switching sooner could leave no
        // earlier listing to drop.
        QTRY_VERIFY(m_server->requestPaths().contains(QStringLiteral("/drupal/wsprnet/activity")));
        bands->setCurrentText(QStringLiteral("40"));
        // Lets the listing for band 40 come without the delay. init() does not reset "slow", so
        // the test also has to clear it for the tests that follow.
        m_server->set(QStringLiteral("slow"), QString());
        QVERIFY(waitUntilSettled(*window));
        // The window can be settled for a moment between the end of band 20's update and the start
        // of band 40's. Asking for the band=40 request as well keeps that pause from passing as
        // the end, and the count of one rules out a doubled request.
        QTRY_VERIFY(window->isSettled() &&
                    m_server->requestPaths().filter(QStringLiteral("band=40")).size() == 1);
        QVERIFY(waitUntilSettled(*window));
        QVERIFY(logLines().contains(window->context().instanceText() +
                                    QStringLiteral(": Listing for band 20 dropped: the band is "
                                                   "now 40")));
        QCOMPARE(window->spotView().lastFetchBand(), QStringLiteral("40"));
    }

    // The call of the command line, or the setup panel's "My call" alike.
    void myCallFetch_data()
    {
        // Each row fills one source and leaves the other empty: the first stores an empty call,
        // the second gives no option. Both must lead to the same request.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("stored");
        QTest::newRow("/mycall=") << QStringList{QStringLiteral("/mycall=q1abc")} << QString();
        QTest::newRow("My call") << QStringList() << QStringLiteral("q1abc");
    }

    void myCallFetch()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, stored);
        auto window = started(options, {{QStringLiteral("WSPRRunCount1"), QStringLiteral("3")},
                                        {QStringLiteral("WSPRMyCall1"), stored}});
        QVERIFY(window);
        m_server->clearRequests();
        auto *bands = control<QComboBox>(*window, "ComboBox1");
        bands->setEditText(QStringLiteral("MyCall"));
        // The three boxes are ticked only so that the checks below can see the fetch for "MyCall"
        // untick them.
        control<QCheckBox>(*window, "CheckBox3")->setChecked(true);
        control<QCheckBox>(*window, "CheckBox6")->setChecked(true);
        control<QCheckBox>(*window, "CheckBox7")->setChecked(true);
        setTime(10, 3, 31);
        window->UpdateNow();
        QVERIFY(waitUntilSettled(*window));
        // Only the last path counts, whatever the change of band may have requested before. The
        // call given as "q1abc" must appear in upper case, and the band as "all".
        QCOMPARE(m_server->requestPaths().last(),
                 QStringLiteral("/olddb?mode=html&band=all&limit=5000&findcall=Q1ABC"
                                "&findreporter=&sort=date"));
        QVERIFY(!control<QCheckBox>(*window, "CheckBox3")->isChecked());
        QVERIFY(!control<QCheckBox>(*window, "CheckBox6")->isChecked());
        QVERIFY(!control<QCheckBox>(*window, "CheckBox7")->isChecked());
        QCOMPARE(control<QScrollBar>(*window, "ScrollBar1")->value(), 10);
        QCOMPARE(control<QLineEdit>(*window, "Edit7")->text(), QStringLiteral("10"));
        // The interval has moved to 10 minutes, so 10:03:31 gives 10:13:31, which is rounded to
        // the even minute 10:14.
        QCOMPARE(window->nextUpdateTime(), QDateTime(QDate(2026, 12, 15), QTime(10, 14)));
    }

    void intervalChangeMovesTheNextUpdate()
    {
        auto window = started({});
        QVERIFY(window);
        setTime(10, 3, 30);
        control<QScrollBar>(*window, "ScrollBar1")->setValue(15);
        // Counted from the last fetch, unrounded.
        QCOMPARE(window->nextUpdateTime(), QDateTime(QDate(2026, 12, 15), QTime(10, 15, 30)));
        QCOMPARE(control<QLineEdit>(*window, "Edit4")->text(), QStringLiteral("10:15:30"));
        m_server->clearRequests();
        // The clock still stands at 10:03:30, so this tick comes before the due time and must
        // request nothing.
        window->onTimerTick();
        QVERIFY(m_server->requestPaths().isEmpty());
        // Exactly the due second: an update is due when the time is reached, not only once it has
        // passed.
        setTime(10, 15, 30);
        window->onTimerTick();
        QVERIFY(waitUntilSettled(*window));
        // The activity test and the listing make two. A scheduled update brings no new address
        // lookup with it.
        QCOMPARE(m_server->requestPaths().size(), 2);
    }

    void tickShowsClocksAndSlotProgress_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<int>("progress");
        // The expected values fit (second of the two-minute slot + 1) * 100 / 120, cut to a whole
        // number. Second 119 gives 100, second 2 gives 2.5 and so 2, second 8 gives 7.5 and so 7,
        // and second 5 gives exactly 5.
        QTest::newRow("slot start") << QTime(10, 0, 0) << 0;
        QTest::newRow("half minute") << QTime(10, 0, 30) << 25;
        QTest::newRow("odd minute") << QTime(10, 1, 0) << 50;
        QTest::newRow("slot end") << QTime(10, 1, 59) << 100;
        QTest::newRow("position 2 truncates") << QTime(10, 0, 2) << 2;
        QTest::newRow("position 8 truncates") << QTime(10, 0, 8) << 7;
        QTest::newRow("position 5 exact") << QTime(10, 0, 5) << 5;
    }

    void tickShowsClocksAndSlotProgress()
    {
        QFETCH(QTime, time);
        QFETCH(int, progress);
        // Without a network the start makes no fetch, so the clocks and the bar are tested with no
        // request running.
        m_address.set(QStringLiteral("127.0.0.1"));
        auto window = started({});
        QVERIFY(window);
        // Set in UTC, unlike setTime(), because the two boxes show UTC. The row's time can then be
        // compared directly in every zone.
        m_clock.setLocal(QDateTime(QDate(2026, 12, 15), time, Qt::UTC));
        window->onTimerTick();
        QCOMPARE(control<QProgressBar>(*window, "ProgressBar1")->value(), progress);
        QCOMPARE(control<QLineEdit>(*window, "Edit5")->text(),
                 time.toString(QStringLiteral("HH:mm:ss")));
        QCOMPARE(control<QLineEdit>(*window, "Edit18")->text(),
                 time.toString(QStringLiteral("HH:mm")) + QStringLiteral(" UTC"));
    }

    void windowKeepsTurningDuringAHangingListing()
    {
        auto window = started({});
        QVERIFY(window);
        m_server->set(QStringLiteral("hang"), QStringLiteral("/olddb"));
        m_server->clearRequests();
        control<QPushButton>(*window, "Button1")->click();
        // The second request is the listing, which the server leaves hanging. From here on the
        // update cannot finish.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestPaths().size(), 2, 10000);
        // The lamp shows the request under way.
        QVERIFY(control(*window, "Shape2")->isVisible());
        QCOMPARE(control(*window, "Shape2")->palette().color(QPalette::Window), QColor(0, 255, 0));

        // The event loop turns while the listing never comes; asking again requests nothing.
        QElapsedTimer sinceLast;
        qint64 longestGap = 0;
        QTimer ticker;
        ticker.setInterval(10);
        // The timer should fire every 10 ms. When something blocks the event loop the next firing
        // comes late, and the time since the last one shows how long the block was.
        connect(&ticker, &QTimer::timeout, this,
                [&] { longestGap = std::max(longestGap, sinceLast.restart()); });
        // Started before the click and UpdateNow(), so time spent blocking inside those calls
        // counts towards the first gap.
        sinceLast.start();
        ticker.start();
        control<QPushButton>(*window, "Button1")->click();
        window->UpdateNow();
        QTest::qWait(1500);
        ticker.stop();
        // The limit is 25 times the timer's interval: enough for a busy machine, yet far below the
        // 1.5 seconds a blocking wait would show.
        QVERIFY2(longestGap < 250, qPrintable(QString::number(longestGap)));
        QCOMPARE(m_server->requestPaths().size(), 2);
        QVERIFY(!window->isSettled());
    }

    void failedFetchKeepsWhatTheUserHad()
    {
        auto window = started({});
        QVERIFY(window);
        QCOMPARE(window->spots().size(), 3);
        const QString lastUpdate = control<QLineEdit>(*window, "Edit3")->text();
        m_server->set(QStringLiteral("status"), QStringLiteral("503"));
        // Moves the clock away from the start-up fetch. Otherwise a failed fetch that wrongly
        // wrote its own time into Edit3 would leave the same text and go unseen.
        setTime(10, 2, 0);
        window->UpdateNow();
        QVERIFY(waitUntilSettled(*window));

        QCOMPARE(window->spots().size(), 3);
        QCOMPARE(control<QLineEdit>(*window, "Edit3")->text(), lastUpdate);
        // The next try is taken from the window's own schedule, so this also shows that a failed
        // fetch still plans another update.
        QCOMPARE(window->statusText(),
                 QStringLiteral("Fetch failed at ") + utcOf(10, 2, 0, "HH:mm:ss") +
                     QStringLiteral(" UTC: The requested URL returned error: 503; next try ") +
                     window->nextUpdateTime().toUTC().toString(QStringLiteral("HH:mm:ss")) +
                     QStringLiteral(" UTC"));
        auto *lamp = control(*window, "Shape2");
        QVERIFY(lamp->isVisible());
        QCOMPARE(lamp->palette().color(QPalette::Window), QColor(Qt::red));
        QVERIFY(lamp->toolTip().contains(QStringLiteral("red when")));
        QVERIFY(lamp->toolTip().contains(QStringLiteral("returned error: 503")));

        // The next success clears it.
        m_server->set(QStringLiteral("status"), QStringLiteral("200"));
        window->UpdateNow();
        QVERIFY(waitUntilSettled(*window));
        // The clock has stood still since the failure, so the success carries the same 10:02:00.
        QCOMPARE(window->statusText(), QStringLiteral("Fetched at ") + utcOf(10, 2, 0, "HH:mm:ss") +
                                           QStringLiteral(" UTC: 3 spots from WSPRnet"));
        QVERIFY(!lamp->isVisible());
    }

    void echoAnswerThatIsNoAddressIsNotTaken_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("forged log line") << "2099-01-01 00:00:00 1: FAKE LOG LINE";
        // Holds a valid address inside the markup. The answer has to be an address as a whole; one
        // must not be picked out of it.
        QTest::newRow("HTML") << "<html><body>\r\n<p>203.0.113.7</p></body></html>";
        QTest::newRow("control bytes") << QString::fromLatin1("\x1b[2J\x07");
    }

    void echoAnswerThatIsNoAddressIsNotTaken()
    {
        QFETCH(QString, answer);
        m_server->set(QStringLiteral("echo"), answer);
        auto window = started({});
        QVERIFY(window);
        QVERIFY(m_server->requestPaths().contains(QStringLiteral("/")));
        QCOMPARE(window->publicAddress(), QString());
        QCOMPARE(window->spots().size(), 3);
        QVERIFY(
            logLines().contains(QStringLiteral("1: IPLookup error: the answer is not an address")));
        // Reads the file as raw bytes, so that control bytes are looked for exactly as written.
        // The log may hold the fixed error text but nothing of the answer.
        const QByteArray log = [] {
            QFile file(QStringLiteral("WSPRLog1.txt"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QVERIFY(!log.contains("FAKE"));
        QVERIFY(!log.contains("<html>"));
        QVERIFY(!log.contains('\x1b'));
        QVERIFY(window->statusText().contains(
            QStringLiteral("Address lookup failed: the answer is not an address")));
        QVERIFY(control(*window, "Shape2")->isVisible());
    }

    void firstPaintComesBeforeTheFirstRequest()
    {
        // Records when the window first paints, on the clock the stand-in uses.
        struct PaintWatch : QObject {
            qint64 firstPaintMs = 0;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                // Keeps the first paint only, and only of a widget, since a filter on the
                // application sees the events of other objects too.
                if (event->type() == QEvent::Paint && firstPaintMs == 0 && watched->isWidgetType())
                    firstPaintMs = QDateTime::currentMSecsSinceEpoch();
                // False lets the event go on to its receiver. True would swallow it, and the
                // window would never paint.
                return false;
            }
        } watch;
        // Installed before started(), because the first paint falls within that call. It is
        // removed before the checks, as the watch lives only in this function.
        qApp->installEventFilter(&watch);
        auto window = started({});
        qApp->removeEventFilter(&watch);
        QVERIFY(window);
        const QList<RecordedRequest> requests = m_server->requests();
        QVERIFY(!requests.isEmpty());
        QVERIFY(watch.firstPaintMs > 0);
        // The server notes seconds since the epoch with a fraction, the watch whole milliseconds,
        // hence the factor of 1000. Both use real time; the clock set by the test stands still and
        // could not order them.
        QVERIFY2(qint64(requests.first().time * 1000) >= watch.firstPaintMs,
                 qPrintable(QStringLiteral("%1 < %2")
                                .arg(qint64(requests.first().time * 1000))
                                .arg(watch.firstPaintMs)));
    }

    void fileThatCannotBeWrittenShowsInTheWindow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        // The kind travels as an int, a type Qt Test's table knows without registration. The
        // reasons are the system's own error texts for a read-only and a full file system.
        QTest::newRow("read-only") << int(ScratchMount::Kind::ReadOnly) << "Read-only file system";
        QTest::newRow("full") << int(ScratchMount::Kind::Full) << "No space left on device";
    }

    void fileThatCannotBeWrittenShowsInTheWindow()
    {
        QFETCH(int, kind);
        QFETCH(QString, reason);
        // A folder below the test's own one, so that the mount covers only this and the process
        // can step out to the parent before the mount ends.
        const QString folder = m_dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir::setCurrent(folder));
        auto window = started({QStringLiteral("/mycall=q1abc")});
        QVERIFY(window);
        // A file opened for writing in the folder while it is remounted read-only would make
        // the remount fail as busy.
        QVERIFY(waitForBackgroundWrites(*window));
        {
            ScratchMount mount(folder, ScratchMount::Kind(kind));
            if (!mount.isMounted())
                QSKIP("mounting needs root");
            // The working folder is now the mount.
            QVERIFY(QDir::setCurrent(folder));
            window->UpdateNow();
            QVERIFY(waitUntilSettled(*window));
            const QString status = window->statusText();
            for (const QString &file :
                 {window->context().reportTxtFile(), window->context().activityFile()})
                QVERIFY2(status.contains(QStringLiteral("Not saved: %1: %2").arg(file, reason)),
                         qPrintable(status));
            // A file system cannot be unmounted normally while a process has its working folder in
            // it, so this must come before the mount object goes out of scope.
            QVERIFY(QDir::setCurrent(m_dir.path()));
        }
        // A later write that works clears the entries.
        QVERIFY(QDir::setCurrent(folder));
        window->UpdateNow();
        QVERIFY(waitUntilSettled(*window));
        // The history file is written on a thread of its own: its entry clears when it has.
        QTRY_VERIFY2_WITH_TIMEOUT(!window->statusText().contains(QStringLiteral("Not saved")),
                                  qPrintable(window->statusText()), 20000);
    }

    void deferredRefreshRunsThreeTicksLater()
    {
        // Keeps fetches out of the way, so that only the refresh armed by hand is pending.
        m_address.set(QStringLiteral("127.0.0.1"));
        auto window = started({});
        QVERIFY(window);
        window->armDeferredRefresh();
        // The ticks are made by direct calls, with no event loop turned by the test in between, so
        // the count is exact: pending after two, done at the third.
        window->onTimerTick();
        window->onTimerTick();
        QVERIFY(window->isRefreshPending());
        window->onTimerTick();
        QVERIFY(!window->isRefreshPending());

        // Across the reset of the tick counter at tick 300.
        for (int i = 0; i < 298; ++i)
            window->onTimerTick();
        window->armDeferredRefresh();
        window->onTimerTick(); // tick 300: the counter goes back to 0
        window->onTimerTick();
        QVERIFY(window->isRefreshPending());
        window->onTimerTick();
        QVERIFY(!window->isRefreshPending());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestAcquisition)
#include "tst_acquisition.moc"
