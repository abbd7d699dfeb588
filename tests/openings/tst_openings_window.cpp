// Openings through the real main window against the WSPRnet stand-in serving a 6 m opening
// fetch by fetch: found, announced once at a dispatch mark, its end logged, listed in the
// Openings window, its paths shown on the map with their midpoints marked; and the replay
// over the history file the window wrote gives the alerts the live run gave.
#include "history/clickhouse_client.h"
#include "history/history_store.h"
#include "map/map_window.h"
#include "opening_spots.h"
#include "openings/openings_controller.h"
#include "openings/replay.h"
#include "openings_view/openings_panel.h"
#include "openings_view/openings_window.h"
#include "platform/launcher.h"
#include "shell/main_window.h"
#include "support/listing_page.h"
#include "support/notification_bus.h"
#include "support/sqlite_holder.h"
#include "support/standin_server.h"
#include "support/window_test.h"
#include "view/alert_log.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// A listing row of a spot line's cells.
QString row(const QString &spotLine)
{
    QStringList cells = spotLine.split(QLatin1Char(','));
    cells.removeLast();
    return listingRowLine(cells);
}

QString spot(int minute, const QString &tx, const QString &txGrid, const QString &rx,
             const QString &rxGrid, int km, int snr)
{
    return openingSpot(spotTimeText(14, minute), tx, txGrid, rx, rxGrid, km, snr);
}

bool writeListing(const QString &path, const QStringList &spotLines)
{
    QStringList rows;
    for (const QString &line : spotLines)
        rows << row(line);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(listingPage(rows).join(QStringLiteral("\r\n")).toLatin1());
    return true;
}

// How many desktop notifications told `text`.
qsizetype told(const NotificationBus &bus, const QString &text)
{
    qsizetype count = 0;
    for (const QJsonObject &call : bus.calls())
        count += call.value(QStringLiteral("body")).toString().contains(text) ? 1 : 0;
    return count;
}

// The lines the user's script was run with, as the script logged them.
QStringList scriptLog()
{
    QFile file(QStringLiteral("script.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

qsizetype countContaining(const QStringList &lines, const QString &text)
{
    return std::count_if(lines.cbegin(), lines.cend(),
                         [&text](const QString &line) { return line.contains(text); });
}

// A fresh profile's listing with openings on three bands: 6 m (IO-JN), 10 m (EM-IO) and
// 20 m (FN-JN), two paths each.
QStringList threeBands(bool extraPath)
{
    QStringList spots;
    if (extraPath)
        spots << spot(27, "Q1NEW", "IO91", "Q2NEW", "JN61", 1300, -9);
    spots
        << spot(24, "Q3AA", "JN33", "Q4BB", "IO80", 1500, -8)
        << openingSpot(spotTimeText(14, 24), "Q5EE", "FN42", "Q6FF", "JN58", 9100, -12, "14.097100")
        << openingSpot(spotTimeText(14, 23), "Q9AA", "EM15", "Q0BB", "IO83", 7600, -11, "28.126100")
        << openingSpot(spotTimeText(14, 22), "Q5CC", "FN31", "Q6DD", "JN45", 9000, -10, "14.097100")
        << openingSpot(spotTimeText(14, 21), "Q7AA", "EM12", "Q8BB", "IO91", 7500, -10, "28.126100")
        << spot(20, "Q1ABC", "IO91", "Q2XYZ", "JN45", 1200, -12);
    return spots;
}

const QString SixOpen = QStringLiteral("6 m open IO-JN since 14:20 UTC");
const QString TenOpen = QStringLiteral("10 m open EM-IO since 14:21 UTC");
const QString TwentyOpen = QStringLiteral("20 m open FN-JN");
// The same in a notification's words.
const QString SixTold = QStringLiteral("Opening on 6 m between IO and JN since 14:20 UTC");
const QString TenTold = QStringLiteral("Opening on 10 m between EM and IO since 14:21 UTC");
const QString TwentyTold = QStringLiteral("Opening on 20 m between FN and JN");

} // namespace

class TestOpeningsWindow : public QObject, public WindowTest {
    Q_OBJECT
public:
    TestOpeningsWindow()
        : WindowTest({.now = utcAt(14, 25), .localAddress = QStringLiteral("192.0.2.10")})
    {
    }

private:
    QTemporaryDir m_pages;
    std::unique_ptr<StandinServer> m_server;
    std::unique_ptr<NotificationBus> m_bus;
    // Runs the user's script, where a test reads what it was run with.
    SystemLauncher m_system;

    QString page(int n) const { return m_pages.filePath(QStringLiteral("fetch%1.html").arg(n)); }

    // Band 6, VHF distance mode 300 to 2000 km at -20 dB or more, alerts on, 50 rows.
    std::unique_ptr<MainWindow> started()
    {
        clearStoredSettings();
        {
            QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"));
            const std::pair<const char *, const char *> values[] = {
                {"WSPRRunCount1", "3"}, {"WSPRBand1", "6"},         {"WSPRDistMode1", "1"},
                {"WSPRDist1", "6"},     {"WSPRMaxD1", "40"},        {"WSPRdBmAlert1", "1"},
                {"WSPRdBmVal1", "10"},  {"WSPRGridNos1", "50"},     {"WSPRSigAlert1", "1"},
                {"WSPRUpdate1", "5"},   {"WSPROpeningPaths1", "2"}, {"WSPROpeningMinutes1", "30"}};
            for (const auto &[name, value] : values)
                store.setValue(QLatin1String(name), QLatin1String(value));
        }
        return start({QStringLiteral("/log")});
    }

    // A fresh profile ("All", the default bands), VHF distances 300 to 2000 km, the far
    // distance at 2,500 km, "Alerts" as given, the history as given; the user's script logs
    // its alert.
    std::unique_ptr<MainWindow> freshProfile(bool alertsTicked, bool history)
    {
        {
            QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"));
            store.setValue(QStringLiteral("WSPRRunCount1"), QStringLiteral("3"));
            store.setValue(QStringLiteral("WSPRDist1"), QStringLiteral("6"));
            store.setValue(QStringLiteral("WSPRMaxD1"), QStringLiteral("40"));
            store.setValue(QStringLiteral("WSPRSigAlert1"), alertsTicked ? "1" : "0");
            if (!history)
                store.setValue(QStringLiteral("WSPRHistoryDays1"), QStringLiteral("0"));
        }
        QFile script(QStringLiteral("runcode.sh"));
        if (!script.open(QIODevice::WriteOnly))
            return {};
        script.write("printf '%s\\n' \"$1\" >> script.log\n");
        script.close();
        return start({QStringLiteral("/log")}, m_config, &m_system);
    }

    // Dispatch marks from `second` on, every ten seconds, up to the minute's end.
    void marksFrom(MainWindow &window, int hour, int minute, int second)
    {
        for (; second < 60; second += 10)
            tickAt(window, utcAt(hour, minute, second));
    }

    void fetchAt(MainWindow &window, int minute, int pageNumber)
    {
        m_clock.setLocal(utcAt(14, minute));
        QVERIFY(m_server->set(QStringLiteral("listing"), page(pageNumber)));
        window.UpdateNow();
        QVERIFY(waitUntilSettled(window));
    }

    // A tick at a ten-second mark (and a minute mark at second 0).
    void tickAt(MainWindow &window, const QDateTime &utc)
    {
        m_clock.setLocal(utc);
        window.onTimerTick();
    }

private slots:
    void initTestCase()
    {
        m_bus = std::make_unique<NotificationBus>();
        QVERIFY(m_bus->isRunning());
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address().toUtf8());
        QVERIFY(m_bus->startService());

        // Each fetch brings the spots of the five minutes before it, newest first, with the
        // earlier ones below them, as a listing does; quiet spots fail the rules.
        const QStringList quiet = {spot(22, "Q7QT", "IO91", "Q8QT", "JN45", 1200, -25),
                                   spot(20, "Q5QT", "IO91", "Q6QT", "JO01", 150, 3)};
        const QStringList first =
            QStringList{spot(20, "Q1ABC", "IO91", "Q2XYZ", "JN45", 1200, -12)} + quiet;
        const QStringList second =
            QStringList{spot(28, "Q3AA", "JN33", "Q4BB", "IO80", 1500, -8),
                        spot(26, "Q1ABC", "IO91", "Q2DEF", "JN61", 1850, -15)} +
            first;
        const QStringList third =
            QStringList{spot(32, "Q5CC", "IO83", "Q6DD", "JN18", 1100, -2)} + second;
        QVERIFY(writeListing(page(1), first));
        QVERIFY(writeListing(page(2), second));
        QVERIFY(writeListing(page(3), third));
        QVERIFY(writeListing(page(4), threeBands(false)));
        QVERIFY(writeListing(page(5), threeBands(true)));
        m_server =
            std::make_unique<StandinServer>(QStringList{QStringLiteral("--listing"), page(1)});
        QVERIFY(m_server->isRunning());
        serveFrom(*m_server);
    }

    void init() { QVERIFY(enterFreshFolder(m_dir)); }

    void openingFoundListedMappedAnnouncedOnceAndReplayed()
    {
        m_clock.setLocal(utcAt(14, 25));
        QVERIFY(m_server->set(QStringLiteral("listing"), page(1)));
        auto window = started();
        QVERIFY(window);
        OpeningsController &openings = *window->openings().controller();
        QTRY_VERIFY(openings.isPrimed());
        QVERIFY(openings.listed().isEmpty());

        fetchAt(*window, 30, 2);
        const QString opened =
            QStringLiteral("6 m open IO-JN since 14:20 UTC: 3 paths, best 1,850 km Q1ABC-Q2DEF");
        QTRY_COMPARE(openings.listed().size(), 1);
        QVERIFY(window->alerts().lines().contains(QStringLiteral("2026-06-15 14:30,") + opened));
        tickAt(*window, utcAt(14, 30, 10));
        // Told in words, as spot alerts are.
        const QString openedWords =
            QStringLiteral("Opening on 6 m between IO and JN since 14:20 UTC: 3 paths, the "
                           "longest 1,850 km from Q1ABC to Q2DEF");
        QTRY_COMPARE(told(*m_bus, openedWords), 1);
        QVERIFY(window->statusText().contains(openedWords));

        // More paths keep it open, told no more.
        fetchAt(*window, 35, 3);
        QCOMPARE(openings.listed().constFirst().paths.size(), 4);
        tickAt(*window, utcAt(14, 35, 10));
        tickAt(*window, utcAt(14, 35, 20));
        // The new path's own alert goes out; the opening is not told again.
        QTRY_VERIFY(told(*m_bus, QStringLiteral("Q5CC")) == 1);
        QCOMPARE(told(*m_bus, openedWords), 1);

        // The list, and a click that shows the opening's paths on the map.
        button(*window, "Openings")->click();
        OpeningsWindow *list = window->openings().window();
        QVERIFY(list);
        QTRY_VERIFY(list->isVisible());
        auto *table = list->findChild<QTableWidget *>(QStringLiteral("OpeningsTable"));
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("6 m"));
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("IO-JN"));
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("2026-06-15 14:20"));
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("open, 12 min"));
        QCOMPARE(table->item(0, 4)->text(), QStringLiteral("4"));
        QCOMPARE(table->item(0, 5)->text(), QStringLiteral("1,850 km Q1ABC-Q2DEF"));
        QCOMPARE(table->item(0, 6)->text(), QStringLiteral("-2 dB"));
        const QRect cell = table->visualItemRect(table->item(0, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        auto *map = window->findChild<MapWindow *>();
        QVERIFY(map);
        QTRY_VERIFY(map->isVisible());
        QVERIFY(map->showsPaths());
        QCOMPARE(map->view()->scene().spots().size(), 4);
        QCOMPARE(map->view()->scene().marks().size(), 4);
        // The README's pictures, when asked for.
        if (const QString folder = qEnvironmentVariable("SPOTMIRA_OPENINGS_SCREENSHOTS");
            !folder.isEmpty()) {
            map->resize(900, 560);
            list->resize(760, 300);
            QCoreApplication::processEvents();
            QVERIFY(map->grab().save(folder + QStringLiteral("/openings-map.png")));
            QVERIFY(list->grab().save(folder + QStringLiteral("/openings-list.png")));
        }
        // A refresh leaves the opening on the map.
        window->RefreshView();
        QVERIFY(waitUntilSettled(*window));
        QCOMPARE(map->view()->scene().marks().size(), 4);

        // Ends 30 minutes after its last path (14:32), logged once, by the minute mark.
        tickAt(*window, utcAt(15, 1, 0));
        QVERIFY(openings.listed().constFirst().isOpen());
        tickAt(*window, utcAt(15, 2, 0));
        QTRY_VERIFY(!openings.listed().constFirst().isOpen());
        const QString closed = QStringLiteral("2026-06-15 15:02,6 m IO-JN closed at 15:02 UTC "
                                              "after 42 min");
        QCOMPARE(window->alerts().lines().count(closed), 1);
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("42 min"));

        // Replay over the history the window kept gives what the live run gave.
        HistoryStore store;
        QVERIFY(store.open(QDir::current().filePath(HistoryStore::fileName())).isEmpty());
        QTRY_COMPARE(store.count(), qint64(6));
        ReplayRange range{QStringLiteral("6"), utcAt(14, 20).toSecsSinceEpoch(),
                          utcAt(15, 2).toSecsSinceEpoch(), 5};
        const ReplayResult replayed = replayHistory(
            &store, nullptr, range, window->spotView().readSettings(), openings.settings());
        QVERIFY(replayed.storeFailure.isEmpty() && replayed.liveFailure.isEmpty());
        QStringList live;
        for (const QString &line : window->alerts().lines()) {
            if (line == closed)
                continue;
            const qsizetype comma = line.indexOf(QLatin1Char(','));
            const bool opening = line.mid(comma + 1) == opened;
            live << line.left(comma) + QLatin1Char(' ') + (opening ? opened : alertInWords(line));
        }
        QStringList again;
        for (const ReplayAlert &alert : replayed.alerts)
            again << QDateTime::fromSecsSinceEpoch(alert.time, Qt::UTC)
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
                         QLatin1Char(' ') + alert.text;
        live.sort();
        again.sort();
        QCOMPARE(again, live);
        QVERIFY(live.size() >= 4);
        QCOMPARE(replayed.perDay.value(QDate(2026, 6, 15)), live.size());
    }

    // A fresh profile with "Alerts" unticked finds the openings and lists them, but tells
    // none: no notification, no script run.
    void noOpeningToldWithAlertsUnticked()
    {
        clearStoredSettings();
        m_clock.setLocal(utcAt(14, 25));
        QVERIFY(m_server->set(QStringLiteral("listing"), page(4)));
        const qsizetype before = m_bus->calls().size();
        auto window = freshProfile(false, true);
        QVERIFY(window);
        OpeningsController &openings = *window->openings().controller();
        QTRY_COMPARE(openings.listed().size(), 3);
        marksFrom(*window, 14, 25, 10);
        QCOMPARE(m_bus->calls().size(), before);
        QTest::qWait(300);
        QVERIFY(scriptLog().isEmpty());
        for (const QString &line : window->alerts().lines())
            QVERIFY2(!line.contains(QStringLiteral(" open ")), qPrintable(line));
    }

    // With "Alerts" ticked, the openings of the bands chosen (by default 10, 6, 4, 2 m and
    // 70 cm) are told once each, in one burst, through the notification and the script; an
    // opening of 20 m is listed only. Each end is one alert-log line, never a notification
    // or a script run. The Openings window ticks the default bands.
    void chosenBandsToldOnceEndsOnlyLogged()
    {
        clearStoredSettings();
        m_clock.setLocal(utcAt(14, 25));
        QVERIFY(m_server->set(QStringLiteral("listing"), page(4)));
        const qsizetype six = told(*m_bus, SixTold);
        const qsizetype ten = told(*m_bus, TenTold);
        const qsizetype twenty = told(*m_bus, TwentyTold);
        auto window = freshProfile(true, true);
        QVERIFY(window);
        OpeningsController &openings = *window->openings().controller();
        QTRY_COMPARE(openings.listed().size(), 3);
        marksFrom(*window, 14, 25, 10);
        QTRY_COMPARE(told(*m_bus, SixTold), six + 1);
        QTRY_COMPARE(told(*m_bus, TenTold), ten + 1);
        QTRY_COMPARE(countContaining(scriptLog(), SixOpen), 1);
        QTRY_COMPARE(countContaining(scriptLog(), TenOpen), 1);
        marksFrom(*window, 14, 26, 0);
        QCOMPARE(told(*m_bus, SixTold), six + 1);
        QCOMPARE(told(*m_bus, TenTold), ten + 1);
        QCOMPARE(told(*m_bus, TwentyTold), twenty);
        QCOMPARE(countContaining(scriptLog(), TwentyOpen), 0);

        button(*window, "Openings")->click();
        auto *bands =
            window->openings().window()->findChild<QListWidget *>(QStringLiteral("OpeningBands"));
        QVERIFY(bands);
        QStringList ticked;
        for (int i = 0; i < bands->count(); ++i) {
            if (bands->item(i)->checkState() == Qt::Checked)
                ticked << bands->item(i)->text();
        }
        QCOMPARE(ticked, QStringList({"10 m", "6 m", "4 m", "2 m", "70 cm"}));

        // Both end by 14:54; each end is one line in the alert log, and goes no further.
        const qsizetype calls = m_bus->calls().size();
        const QStringList scripted = scriptLog();
        tickAt(*window, utcAt(15, 0, 0));
        marksFrom(*window, 15, 0, 10);
        marksFrom(*window, 15, 1, 0);
        // The detector's minute step comes back from its lane.
        QTRY_COMPARE(
            countContaining(window->alerts().lines(), QStringLiteral("6 m IO-JN closed at")), 1);
        QTRY_COMPARE(
            countContaining(window->alerts().lines(), QStringLiteral("10 m EM-IO closed at")), 1);
        QVERIFY(waitUntilSettled(*window));
        const QStringList lines = window->alerts().lines();
        QCOMPARE(countContaining(lines, QStringLiteral("20 m FN-JN closed")), 0);
        QTest::qWait(300);
        QCOMPARE(m_bus->calls().size(), calls);
        QCOMPARE(scriptLog(), scripted);
    }

    // A restart in the middle of an opening, with the history off: the openings told before
    // are kept with the settings, so the first fetch after the start, which brings them
    // again with a new path, tells nothing new.
    void restartInTheMiddleOfAnOpeningTellsItOnce()
    {
        clearStoredSettings();
        m_clock.setLocal(utcAt(14, 25));
        QVERIFY(m_server->set(QStringLiteral("listing"), page(4)));
        {
            auto window = freshProfile(true, false);
            QVERIFY(window);
            QTRY_COMPARE(window->openings().controller()->listed().size(), 3);
            marksFrom(*window, 14, 25, 10);
            QTRY_COMPARE(countContaining(scriptLog(), SixOpen), 1);
            QTRY_COMPARE(countContaining(scriptLog(), TenOpen), 1);
            window->close();
        }
        QVERIFY(!QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"))
                     .value(QStringLiteral("WSPROpeningsTold1"))
                     .toString()
                     .isEmpty());
        const qsizetype calls = m_bus->calls().size();

        m_clock.setLocal(utcAt(14, 28));
        QVERIFY(m_server->set(QStringLiteral("listing"), page(5)));
        auto again = freshProfile(true, false);
        QVERIFY(again);
        OpeningsController &openings = *again->openings().controller();
        QTRY_COMPARE(openings.listed().size(), 3);
        marksFrom(*again, 14, 28, 10);
        marksFrom(*again, 14, 29, 0);
        const QList<Opening> listed = openings.listed();
        const auto six = std::find_if(listed.cbegin(), listed.cend(),
                                      [](const Opening &o) { return o.band == "6 m"; });
        QVERIFY(six != listed.cend());
        QCOMPARE(six->paths.size(), 3);
        QVERIFY(six->announced);
        QTest::qWait(300);
        QCOMPARE(countContaining(scriptLog(), SixOpen), 1);
        QCOMPARE(countContaining(scriptLog(), TenOpen), 1);
        QCOMPARE(m_bus->calls().size(), calls);
    }

    void openingFoundWhileAnotherProgramHoldsTheHistory()
    {
        if (!SqliteHolder::isInstalled())
            QSKIP("the sqlite3 shell is not installed (scripts/install-deps.sh installs it)");
        {
            HistoryStore store;
            QCOMPARE(store.open(HistoryStore::fileName()), QString());
        }
        SqliteHolder other(QDir::current().absoluteFilePath(HistoryStore::fileName()),
                           "BEGIN EXCLUSIVE;");
        QVERIFY(other.isHolding());
        m_clock.setLocal(utcAt(14, 25));
        QVERIFY(m_server->set(QStringLiteral("listing"), page(1)));
        auto window = started();
        QVERIFY(window);
        OpeningsController &openings = *window->openings().controller();
        // The look back at start does not wait for the file: the opening is found by the
        // fetch that brings it.
        fetchAt(*window, 30, 2);
        QTRY_COMPARE(openings.listed().size(), 1);
        QCOMPARE(openings.listed().constFirst().paths.size(), 3);
    }

    // A server's rows dated more than ten minutes after the range's end, the clock's time,
    // are refused and counted; the summary says so.
    void replayRefusesSpotsAheadOfTheClock()
    {
        const qint64 to = utcAt(15, 0).toSecsSinceEpoch();
        QByteArray answer;
        for (const auto &[time, call] : {std::pair{utcAt(14, 40).toSecsSinceEpoch(), "Q1AA"},
                                         {to - 120, "Q2BB"},
                                         {to + 660, "Q3CC"},
                                         {qint64(4102444800), "Q4DD"}})
            answer += QByteArray::number(time) + '\t' + call +
                      "\t50294512\t-10\t0\tIO91\t23\tQ9ZZ\tJN45\t1200\n";
        const QString file = m_pages.filePath(QStringLiteral("ahead.tsv"));
        QFile tsv(file);
        QVERIFY(tsv.open(QIODevice::WriteOnly) && tsv.write(answer) == answer.size());
        tsv.close();
        QVERIFY(m_server->set(QStringLiteral("listing"), file));
        const ClickHouseClient live(m_server->url(QStringLiteral("/olddb")));
        RefreshSettings settings;
        settings.band = QStringLiteral("6");
        const ReplayResult result =
            replayHistory(nullptr, &live, {QStringLiteral("6"), to - 3600, to, 5}, settings, {});
        QCOMPARE(result.liveFailure, QString());
        QCOMPARE(result.liveSpots, qint64(2));
        QCOMPARE(result.aheadSpots, qint64(2));
        OpeningsController controller(m_clock);
        OpeningsWindow shown(&controller);
        shown.showReplay(result);
        QVERIFY(shown.findChild<QLabel *>(QStringLiteral("ReplaySummary"))
                    ->text()
                    .contains(QLatin1String("2 spots dated after this computer's clock left out")));
    }
};

QTEST_MAIN(TestOpeningsWindow)
#include "tst_openings_window.moc"
