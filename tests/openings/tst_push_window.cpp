// Push channels through the real main window: the Push part of Setup refuses a bad address
// with its reason, hides passwords and tokens in the list, keeps them through an edit, stores
// them protected and answers "Send test" with the server's answer; and a 6 m opening, fetch by
// fetch from the WSPRnet stand-in, reaches each channel (ntfy, a JSON webhook, an MQTT
// broker) exactly once, a failing channel told in the status line.
#include "notify/push_engine.h"
#include "opening_spots.h"
#include "openings/openings_controller.h"
#include "openings_view/openings_panel.h"
#include "settings/push_setup.h"
#include "settings/setting_keys.h"
#include "settings/setup_panel.h"
#include "shell/main_window.h"
#include "shell/push_link.h"
#include "support/listing_page.h"
#include "support/log_lines.h"
#include "support/mqtt_peer.h"
#include "support/push_recorder.h"
#include "support/standin_server.h"
#include "support/window_test.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// Turns one spot line into a listing row: the line is cut at its commas and the last cell dropped
// before the rest go to listingRowLine(). A cell must not hold a comma itself, or the columns
// after it would shift by one.
QString row(const QString &spotLine)
{
    QStringList cells = spotLine.split(QLatin1Char(','));
    cells.removeLast();
    return listingRowLine(cells);
}

// A spot in the 14 o'clock hour UTC, so spot(28, ...) is one heard at 14:28. The frequency is left
// to openingSpot()'s default, which these tests count as 6 m.
QString spot(int minute, const QString &tx, const QString &txGrid, const QString &rx,
             const QString &rxGrid, int km, int snr)
{
    return openingSpot(spotTimeText(14, minute), tx, txGrid, rx, rxGrid, km, snr);
}

// Writes the spots in the order given, so the caller puts the newest first. An existing file is
// replaced, and the file is closed on return, complete for the server to read. False when it
// cannot be opened, for the caller's QVERIFY.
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

// The settings file's raw text rather than values read through QSettings, so that a password is
// found wherever it stands in the file. Gives an empty string when the file cannot be opened, so a
// check that something is absent needs another beside it that something is present.
QString settingsFileText()
{
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"));
    // Writes out changes still held in memory; without it the file could lag behind what the
    // window has stored.
    store.sync();
    QFile file(store.fileName());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// The pages and the server are made once and shared by the test functions; each test chooses the
// page served, sets the clock back to 14:25 and, through started(), begins with cleared settings.
// The recorders and the broker that play the push services belong to the single test.
class TestPushWindow : public QObject, public WindowTest {
    Q_OBJECT
public:
    TestPushWindow()
        : WindowTest({.now = utcAt(14, 25), .localAddress = QStringLiteral("192.0.2.10")})
    {
    }

private:
    // Declared before the server, so it is destroyed after it and the pages exist as long as the
    // server runs.
    QTemporaryDir m_pages;
    std::unique_ptr<StandinServer> m_server;

    QString page(int n) const { return m_pages.filePath(QStringLiteral("fetch%1.html").arg(n)); }

    // Band 6, VHF distances 300 to 2000 km, alerts on, the given push channels stored as an
    // earlier version might have left them (in the clear).
    std::unique_ptr<MainWindow> started(const QList<PushChannel> &channels)
    {
        // Channels stored by the test before would otherwise still be there and be sent to as
        // well.
        clearStoredSettings();
        {
            // The block ends the store before start() is called, so the values are in place when
            // the window reads them.
            QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"));
            // With two paths asked for an opening, the single path of page 1 opens nothing, while
            // page 2 brings the count to three and opens 6 m.
            const std::pair<const char *, const char *> values[] = {
                {"WSPRRunCount1", "3"}, {"WSPRBand1", "6"},         {"WSPRDistMode1", "1"},
                {"WSPRDist1", "6"},     {"WSPRMaxD1", "40"},        {"WSPRdBmAlert1", "1"},
                {"WSPRdBmVal1", "10"},  {"WSPRGridNos1", "50"},     {"WSPRSigAlert1", "1"},
                {"WSPRUpdate1", "5"},   {"WSPROpeningPaths1", "2"}, {"WSPROpeningMinutes1", "30"}};
            for (const auto &[name, value] : values)
                store.setValue(QLatin1String(name), QLatin1String(value));
            store.setValue(QStringLiteral("WSPRPushUrls1"), PushChannels::toJson(channels));
        }
        return start({QStringLiteral("/log")});
    }

    // One fetch at 14:`minute`. The clock and the page are set before UpdateNow(), since the fetch
    // works from both. It returns nothing because a failing QVERIFY leaves the function with a
    // plain return.
    void fetchAt(MainWindow &window, int minute, int pageNumber)
    {
        m_clock.setLocal(utcAt(14, minute));
        QVERIFY(m_server->set(QStringLiteral("listing"), page(pageNumber)));
        window.UpdateNow();
        QVERIFY(waitUntilSettled(window));
    }

    // The panel is found by its object name and need not have been opened. The reference dies with
    // the window, so it must be fetched again after each restart.
    PushSetup &pushSetup(MainWindow &window)
    {
        return *window.findChild<PushSetup *>(QStringLiteral("PushSetup"));
    }

private slots:
    void initTestCase()
    {
        // The pages build on each other as a listing does: page 1 holds 14:20, page 2 adds 14:28
        // and 14:26 above it, page 3 adds 14:32. The repeated spots must not count twice, so the
        // opening has three paths after page 2 and four after page 3.
        const QStringList first = {spot(20, "Q1ABC", "IO91", "Q2XYZ", "JN45", 1200, -12)};
        const QStringList second =
            QStringList{spot(28, "Q3AA", "JN33", "Q4BB", "IO80", 1500, -8),
                        spot(26, "Q1ABC", "IO91", "Q2DEF", "JN61", 1850, -15)} +
            first;
        const QStringList third =
            QStringList{spot(32, "Q5CC", "IO83", "Q6DD", "JN18", 1100, -2)} + second;
        QVERIFY(writeListing(page(1), first));
        QVERIFY(writeListing(page(2), second));
        QVERIFY(writeListing(page(3), third));
        m_server =
            std::make_unique<StandinServer>(QStringList{QStringLiteral("--listing"), page(1)});
        QVERIFY(m_server->isRunning());
        serveFrom(*m_server);
    }

    void init() { QVERIFY(enterFreshFolder(m_dir)); }

    // Follows one channel through its life in Setup: refused addresses, adding, editing, a test
    // message, a restart and a reset. The steps build on each other, each using the channel as the
    // one before left it.
    void setupRefusesHidesStoresAndTests()
    {
        PushRecorder server({"--answer", "{\"id\":\"k3Xq\",\"event\":\"message\"}"});
        QVERIFY(server.port() > 0);
        m_clock.setLocal(utcAt(14, 25));
        auto window = started({});
        QVERIFY(window);
        button(*window, "Setup")->click();
        button(*window, "Push...")->click();
        PushSetup &setup = pushSetup(*window);
        QTRY_VERIFY(setup.isVisible());

        const std::pair<const char *, const char *> refused[] = {
            {"ntfy://127.0.0.1/my topic", "Refused: the address holds a space"},
            {"pushover://127.0.0.1/x",
             "Refused: unknown scheme \"pushover://\": use ntfy, ntfys, json, jsons, form, "
             "forms, gotify, gotifys, mqtt or mqtts"}};
        // Each refusal must name its reason and leave the list empty, so nothing is stored from a
        // bad address.
        for (const auto &[address, reason] : refused) {
            setup.address->setText(QString::fromUtf8(address));
            setup.addButton->click();
            QCOMPARE(setup.answer->text(), QString::fromUtf8(reason));
            QCOMPARE(setup.list->count(), 0);
        }
        // A line break cannot be typed into the field; a pasted one is refused all the same.
        setup.address->setText(QStringLiteral("ntfy://127.0.0.1/a"));
        QVERIFY(PushUrl::problem(QStringLiteral("ntfy://127.0.0.1/a\r\nX: y")) ==
                QStringLiteral("the address holds a line break"));

        const QString secretUrl = "ntfy://ham:Sekr3t99@" + server.address() + "/shack";
        setup.address->setText(secretUrl);
        // The range runs over midnight; the restarted window must give back the same text.
        setup.quietHours->setText(QStringLiteral("22:00-07:00"));
        setup.addButton->click();
        QCOMPARE(setup.list->count(), 1);
        // Only the password is masked, the user name stays readable. The address field takes the
        // masked form too, so the edit below starts from "****" and not from the password.
        const QString shown = "ntfy://ham:****@" + server.address() + "/shack";
        QCOMPARE(setup.list->item(0)->text(), shown);
        QCOMPARE(setup.address->text(), shown);
        // An edit that keeps "****" keeps the password.
        setup.bands->setText(QStringLiteral("6m, 2 m"));
        setup.editButton->click();
        QCOMPARE(setup.channels().constFirst().url, secretUrl);
        // The bands come back in one spelling, "6m" as "6 m", in the order typed. The inner
        // parentheses keep the comma in the braces from splitting the macro's arguments.
        QCOMPARE(setup.channels().constFirst().rules.bands, (QStringList{"6 m", "2 m"}));
        // Stored protected: the password is nowhere in the settings file or the report.
        QVERIFY(!settingsFileText().contains(QStringLiteral("Sekr3t99")));
        // An unreadable file gives an empty text, which would pass the check above; finding the
        // key shows that the file was read and the channels are in it.
        QVERIFY(settingsFileText().contains(QStringLiteral("WSPRPushUrls1")));
        QVERIFY(!settingsReport(window->settingsStore(), 1, 50)
                     .join('\n')
                     .contains(QStringLiteral("Sekr3t99")));

        setup.list->setCurrentRow(0);
        setup.testButton->click();
        QTRY_COMPARE(setup.answer->text(),
                     "Test sent to " + shown +
                         ": HTTP 200: {\"id\":\"k3Xq\",\"event\":\"message\"}");
        // The README's picture, when asked for.
        if (const QString folder = qEnvironmentVariable("SPOTMIRA_PUSH_SCREENSHOTS");
            !folder.isEmpty()) {
            QVERIFY(setup.grab().save(folder + QStringLiteral("/push-setup.png")));
            QVERIFY(window->findChild<SetupPanel *>()->grab().save(folder +
                                                                   QStringLiteral("/setup.png")));
        }
        const QJsonObject record = server.records().at(0);
        // The mask is for display alone: the request carries the real password, as user and
        // password joined by a colon in Base64.
        QCOMPARE(record.value("headers").toObject().value("authorization").toString(),
                 QStringLiteral("Basic ") + QByteArray("ham:Sekr3t99").toBase64());

        // The next run reads the channels back, secrets and rules.
        window.reset();
        // start() and not started(), which would clear the very settings this run has to read
        // back.
        window = start({QStringLiteral("/log")});
        button(*window, "Setup")->click();
        button(*window, "Push...")->click();
        QCOMPARE(pushSetup(*window).list->count(), 1);
        QCOMPARE(pushSetup(*window).channels().size(), 1);
        QCOMPARE(pushSetup(*window).channels().constFirst().url, secretUrl);
        QCOMPARE(pushSetup(*window).channels().constFirst().rules.quietText(),
                 QStringLiteral("22:00-07:00"));
        // "/reset" deletes them with every other stored value.
        window.reset();
        window = start({QStringLiteral("/log"), QStringLiteral("/reset")});
        // Both sides are checked: the engine that sends and the panel that edits.
        QVERIFY(window->findChild<PushLink *>()->engine().channels().isEmpty());
        QVERIFY(pushSetup(*window).channels().isEmpty());
    }

    // Five channels get different kinds of alert from the same two fetches, and each must receive
    // its own kind once and no other.
    void openingReachesEachChannelOnce()
    {
        PushRecorder ntfy;
        PushRecorder hook;
        PushRecorder broken({"--status", "403", "--answer", "forbidden topic"});
        MqttPeer broker;
        QVERIFY(ntfy.port() > 0 && hook.port() > 0 && broken.port() > 0 && broker.isRunning());
        PushRules openingsOnly;
        openingsOnly.kinds = {PushKind::Opening};
        PushRecorder spots;
        QVERIFY(spots.port() > 0);
        // Begins with the default kinds and takes two out; what is left lets through the spot
        // alert and the own receiver's alert checked below.
        PushRules spotsAndReceivers;
        spotsAndReceivers.kinds.remove(PushKind::Opening);
        spotsAndReceivers.kinds.remove(PushKind::BeaconWatch);
        const QString mqtt = QStringLiteral("mqtt://127.0.0.1:%1/shack/alerts").arg(broker.port());
        const QString brokenUrl = "ntfy://:tk_secret@" + broken.address() + "/closed";
        m_clock.setLocal(utcAt(14, 25));
        QVERIFY(m_server->set(QStringLiteral("listing"), page(1)));
        auto window = started({{"ntfy://" + ntfy.address() + "/shack", openingsOnly},
                               {"json://" + hook.address() + "/hooks/wspr", openingsOnly},
                               {mqtt, openingsOnly},
                               {brokenUrl, openingsOnly},
                               {"form://" + spots.address() + "/spots", spotsAndReceivers}});
        QVERIFY(window);
        PushEngine &engine = window->findChild<PushLink *>()->engine();
        QCOMPARE(engine.channels().size(), 5);
        QSignalSpy sent(&engine, &PushEngine::sent);
        OpeningsController &openings = *window->openings().controller();
        QTRY_VERIFY(openings.isPrimed());
        // A broker passes a message that is not retained only to clients subscribed at that
        // moment, so its log must show the subscription before the fetch that raises the alert.
        QProcess *live = broker.subscribe(QStringLiteral("shack/alerts"), 1);
        QVERIFY(QTest::qWaitFor([&] { return broker.log().contains("SUBSCRIBE"); }, 20000));

        fetchAt(*window, 30, 2);
        QTRY_COMPARE(openings.listed().size(), 1);
        fetchAt(*window, 35, 3);
        // Five dispatch marks, 14:35:10 to 14:35:50; one would do to send, the others would show
        // an alert sent twice.
        for (int second = 10; second < 60; second += 10) {
            m_clock.setLocal(utcAt(14, 35, second));
            window->onTimerTick();
        }
        // The three opening channels once each, the spot alert channel for the new path's
        // alert.
        QTRY_COMPARE(spots.count(), 1);
        QTRY_COMPARE(sent.size(), 4);
        // The wait above stops as soon as four are counted, even with a fifth on its way. Once
        // nothing is under way the count is final, and the compare after it is the proof. The
        // refused channel adds nothing to `sent`.
        QTRY_COMPARE(engine.underWay(), 0);
        QCOMPARE(sent.size(), 4);
        // Page 3 has brought a fourth path by now, but the alert keeps the words it had when the
        // opening was found at 14:30.
        const QString opened =
            QStringLiteral("6 m open IO-JN since 14:20 UTC: 3 paths, best 1,850 km Q1ABC-Q2DEF");
        QCOMPARE(ntfy.count(), 1);
        const QJsonObject told =
            QJsonDocument::fromJson(ntfy.records().at(0).value("body").toString().toUtf8())
                .object();
        QCOMPARE(told.value("title").toString(), QStringLiteral("Spotmira: 6 m opening"));
        // The headline comes first, then the alert line with its time.
        QCOMPARE(told.value("message").toString(),
                 opened + QStringLiteral("\n2026-06-15 14:30,") + opened);
        QCOMPARE(told.value("priority").toInt(), 4);
        QCOMPARE(hook.count(), 1);
        // The subscriber ends by itself after its one message. The state is asked first because
        // waitForFinished() returns false for a process that has already ended.
        QVERIFY(live->state() == QProcess::NotRunning || live->waitForFinished(20000));
        QVERIFY(live->readAllStandardOutput().contains(opened.toUtf8()));
        QCOMPARE(broker.received(QStringLiteral("shack/alerts/state"), 1, false, true).size(), 1);
        const QString spotAlert = spots.records().at(0).value("body").toString();
        // The body is form-encoded: "%3A" is the colon and "+" a space, so the title reads
        // "Spotmira: 6 m spot alert".
        QVERIFY2(spotAlert.contains("title=Spotmira%3A+6+m+spot+alert") &&
                     spotAlert.contains("priority=default") && spotAlert.contains("Q5CC"),
                 qPrintable(spotAlert));
        // An own receiver's alert, as the receivers' watch will raise it.
        window->findChild<PushLink *>()->ownReceiverAlert(
            QStringLiteral("none of the last 30 minutes' decodes reached WSPRnet"));
        QTRY_COMPARE(spots.count(), 2);
        QVERIFY(spots.records().at(1).value("body").toString().contains("priority=high"));
        // The ntfy channel takes openings only, so the receiver's alert must not have reached it.
        QCOMPARE(ntfy.count(), 1);
        // The refusing channel is told in the status line, its token hidden.
        QCOMPARE(broken.count(), 1);
        // The last digit of the minute is left open, so a failure stamped anywhere from 14:30 to
        // 14:39 matches.
        QTRY_VERIFY(window->statusText().contains("Push to ntfy://:****@" + broken.address() +
                                                  "/closed failed at 14:3"));
        QVERIFY(window->statusText().contains(QStringLiteral("HTTP 403: forbidden topic")));
        QVERIFY(!window->statusText().contains(QStringLiteral("tk_secret")));
        // And in the diagnostic log, with the server's reason, never the token.
        const QString failedLine =
            "Push: ntfy://:****@" + broken.address() + "/closed failed: HTTP 403: forbidden topic";
        QTRY_VERIFY(logLines().join(QLatin1Char('\n')).contains(failedLine));
        QVERIFY(!logLines().join('\n').contains(QStringLiteral("tk_secret")));
    }

    // The beacon watch's alerts, by the window's clock: none in the channel's quiet hours
    // (local time), the silence high, "heard again" low.
    void beaconWatchByTheClock()
    {
        PushRecorder server;
        QVERIFY(server.port() > 0);
        m_clock.setLocal(utcAt(14, 25));
        const QTime local = m_clock.nowLocal().time();
        PushRules beaconQuietNow;
        // All kinds are let through, so only the quiet hours can hold an alert back.
        beaconQuietNow.kinds = PushRules::allKinds();
        // Ten minutes to either side of the clock's local time: with local time at UTC, 14:15 to
        // 14:35. QTime wraps at midnight, so the range holds in any time zone.
        beaconQuietNow.quietFrom = local.addSecs(-600);
        beaconQuietNow.quietTo = local.addSecs(600);
        QVERIFY(m_server->set(QStringLiteral("listing"), page(1)));
        auto window = started({{"ntfy://" + server.address() + "/beacon", beaconQuietNow}});
        QVERIFY(window);
        PushEngine &engine = window->findChild<PushLink *>()->engine();
        // The signal is raised by hand, which tests the way from the alert to the channel without
        // the watch that decides on it.
        emit window->acquisition().beaconAlert(QStringLiteral("Q1ABC not heard since 14:00 UTC"));
        // Checked without waiting: the quiet hours are applied as the alert comes in, and no send
        // is begun.
        QCOMPARE(engine.underWay(), 0);
        // Now 14:45, ten minutes past the end of the quiet hours.
        m_clock.advanceSeconds(20 * 60);
        emit window->acquisition().beaconAlert(QStringLiteral("Q1ABC not heard since 14:30 UTC"));
        emit window->acquisition().beaconAlert(
            QStringLiteral("Q1ABC heard again at 14:44 UTC by Q2XYZ, 812 km"));
        QTRY_COMPARE(server.count(), 2);
        QTRY_COMPARE(engine.underWay(), 0);
        // Two and not three: the alert held back earlier was dropped, not kept for later.
        QCOMPARE(server.count(), 2);
        QStringList told;
        for (const QJsonObject &record : server.records()) {
            const QJsonObject body =
                QJsonDocument::fromJson(record.value("body").toString().toUtf8()).object();
            // Title and message come from the JSON body, the priority from a header. Only the
            // message's first line is taken, the headline.
            told << body.value("title").toString() + " | " +
                        record.value("headers").toObject().value("x-priority").toString() + " | " +
                        body.value("message").toString().section('\n', 0, 0);
        }
        // The two sends may arrive in either order, so they are sorted before comparing; "high"
        // then stands before "low".
        told.sort();
        QCOMPARE(told,
                 (QStringList{"Spotmira: beacon watch | high | Q1ABC not heard since 14:30 UTC",
                              "Spotmira: beacon watch | low | Q1ABC heard again at 14:44 UTC "
                              "by Q2XYZ, 812 km"}));
    }
};

// The class with Q_OBJECT lives in this source file and not in a header, so the moc output has to
// be included after it.
QTEST_MAIN(TestPushWindow)
#include "tst_push_window.moc"
