// The spots of the user's own receiver through the real main window against the WSPRnet
// stand-in: a source's spots show in the grid at once with their source, alert, reach the
// history as the receiver's, are not doubled when a later listing lists them, show while
// no listing came at all, and are counted as reaching WSPRnet or not, on a clock the test
// sets, the silence pushed to the user's phone. The ALL_WSPR.TXT that wsprd decodes into and
// PSK Reporter's feed on a real broker are named in Setup.
#include "compare/compare_controller.h"
#include "compare_view/compare_window.h"
#include "history/history_controller.h"
#include "notify/push_channels.h"
#include "receiver/all_wspr_follower.h"
#include "receiver/pskr_feed.h"
#include "shell/main_window.h"
#include "support/listing_page.h"
#include "support/mqtt_peer.h"
#include "support/push_recorder.h"
#include "support/received_spots.h"
#include "support/standin_server.h"
#include "support/window_test.h"
#include "support/wsjtx_datagrams.h"
#include "support/wsprd_decode.h"
#include "view/spot_grid.h"
#include "view/spot_grid_model.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

const QDate Day(2026, 12, 15);

QString row(const QString &time, const QString &call, const QString &snr, int km)
{
    return listingRowLine({time, call, QStringLiteral("144.490600"), snr, QStringLiteral("0"),
                           QStringLiteral("JO01"), QStringLiteral("+37"), QStringLiteral("5.012"),
                           QStringLiteral("Q9ZZZ"), QStringLiteral("IO91"), QString::number(km),
                           QString::number(km * 5 / 8)});
}

bool writeListing(const QString &path, const QStringList &rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(listingPage(rows).join(QStringLiteral("\r\n")).toLatin1());
    return true;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A decode of the receiver on 2 m at `time` UTC, reported by Q9ZZZ.
ReceivedSpot decodeOf(const QString &call, const QTime &time, int snr, int km, bool offAir = false)
{
    Decode decode;
    decode.time = QDateTime(Day, time, Qt::UTC);
    decode.txCall = call;
    decode.hertz = 144490600;
    decode.snr = snr;
    decode.km = km;
    return receivedSpot(decode, ReceiverSource::Wsjtx, QStringLiteral("WSJT-X"), offAir);
}

// The grid's data rows as "call/source".
QStringList shownRows(MainWindow &window)
{
    const SpotGridModel &cells = *control<SpotGrid>(window, "XStringGrid1")->cells();
    QStringList rows;
    for (int row = 1; row < cells.rowCount(); ++row)
        rows << cells.cell(1, row) + QLatin1Char('/') + cells.cell(13, row);
    return rows;
}

// The history's spots as "call/source number".
QStringList historyRows(MainWindow &window)
{
    QStringList rows;
    HistoryController *history = window.findChild<HistoryController *>();
    if (!history)
        return rows;
    auto done = std::make_shared<std::atomic_bool>(false);
    auto found = std::make_shared<QStringList>();
    history->withStore([done, found](HistoryStore *store) {
        if (store)
            store->scan(std::nullopt, 0, std::numeric_limits<qint64>::max() / 2,
                        [&found](const HistorySpot &spot) {
                            *found << spot.txSign + QLatin1Char('/') +
                                          QString::number(int(spot.source));
                            return true;
                        });
        done->store(true);
    });
    if (!QTest::qWaitFor([&done] { return done->load(); }, 30000))
        return rows;
    found->sort();
    return *found;
}

// A source as the program's own are to the window: started by it, its spots and states told
// by signals.
class TestSource : public QObject {
    Q_OBJECT
public:
    void start() { started = true; }
    void stop() { started = false; }
    bool started = false;

signals:
    void received(const spotmira::ReceivedSpots &spots);
    void stateChanged(const QString &state);
};

} // namespace

class TestReceiverWindow : public QObject, public WindowTest {
    Q_OBJECT
public:
    TestReceiverWindow()
        : WindowTest({.now = QDateTime(Day, QTime(10, 30, 12), Qt::UTC),
                      .localAddress = QStringLiteral("192.0.2.10")})
    {
    }

private:
    QTemporaryDir m_pages;
    std::unique_ptr<StandinServer> m_server;

    QString quietPage() const { return m_pages.filePath(QStringLiteral("quiet.html")); }
    QString listedPage() const { return m_pages.filePath(QStringLiteral("listed.html")); }

    // Band 2, VHF distance mode 300 to 2000 km at 0 dB or more, alerts on; then `more`.
    std::unique_ptr<MainWindow> started(const QStringList &options = {},
                                        const QString &wsjtxAddress = {},
                                        const QList<std::pair<QString, QString>> &more = {})
    {
        clearStoredSettings();
        {
            QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"));
            if (!wsjtxAddress.isEmpty())
                store.setValue(QStringLiteral("WSPRWsjtxAddress1"), wsjtxAddress);
            const std::pair<const char *, const char *> values[] = {
                {"WSPRRunCount1", "3"},     {"WSPRBand1", "2"},     {"WSPRDistMode1", "1"},
                {"WSPRDist1", "6"},         {"WSPRMaxD1", "40"},    {"WSPRdBmAlert1", "1"},
                {"WSPRdBmVal1", "30"},      {"WSPRGridNos1", "50"}, {"WSPRSigAlert1", "1"},
                {"WSPROpeningPaths1", "50"}};
            for (const auto &[name, value] : values)
                store.setValue(QLatin1String(name), QLatin1String(value));
            for (const auto &[name, value] : more)
                store.setValue(name, value);
        }
        return start(QStringList{QStringLiteral("/log")} + options);
    }

private slots:
    void initTestCase()
    {
        // Nothing of it alerts: below 0 dB.
        const QString quiet = row(QStringLiteral("2026-12-15 10:20"), QStringLiteral("Q1AA"),
                                  QStringLiteral("-5"), 500);
        QVERIFY(writeListing(quietPage(), {quiet}));
        // WSPRnet lists the receiver's decode as well.
        QVERIFY(writeListing(listedPage(), {row(QStringLiteral("2026-12-15 10:29"),
                                                QStringLiteral("Q1RX"), QStringLiteral("+3"), 1000),
                                            quiet}));
        m_server =
            std::make_unique<StandinServer>(QStringList{QStringLiteral("--listing"), quietPage()});
        QVERIFY(m_server->isRunning());
        serveFrom(*m_server);
    }

    void init()
    {
        QVERIFY(enterFreshFolder(m_dir));
        m_clock.setLocal(QDateTime(Day, QTime(10, 30, 12), Qt::UTC).toLocalTime());
        m_server->set(QStringLiteral("listing"), quietPage());
        m_server->set(QStringLiteral("status"), QStringLiteral("200"));
    }

    void receivedSpotsGoWhereFetchedSpotsGo()
    {
        auto window = started();
        QVERIFY(window);
        QCOMPARE(shownRows(*window), QStringList({"Q1AA/WSPRnet"}));
        QVERIFY(window->alerts().isEmpty());

        auto *source = new TestSource;
        window->receivers().addSource(source, QStringLiteral("udp 127.0.0.1:2237"));
        QVERIFY(source->started);
        // A decode that alerts, and one played from a recording, which would.
        emit source->received({decodeOf(QStringLiteral("Q1RX"), QTime(10, 29), 3, 1000),
                               decodeOf(QStringLiteral("Q7REC"), QTime(10, 28), 5, 1200, true)});

        // At once, not at the next poll: in the grid with its source, and in the alerts.
        QTRY_COMPARE(shownRows(*window), QStringList({"Q1RX/wsjtx", "Q1AA/WSPRnet"}));
        const QString alert =
            QStringLiteral("2026-12-15 10:29,Q1RX,144.490600,+3dBm,Q9ZZZ,1000Km. ");
        QTRY_VERIFY2(window->alerts().lines() == QStringList{alert},
                     qPrintable(window->alerts().lines().join(QLatin1Char('\n'))));
        QTRY_VERIFY(readBytes(QStringLiteral("WSPR_Alerts1.txt")).contains(alert.toLatin1()));
        QVERIFY(waitForBackgroundWrites(*window));
        QCOMPARE(historyRows(*window),
                 QStringList({"Q1AA/" + QString::number(int(SpotSource::Wsprnet)),
                              "Q1RX/" + QString::number(int(SpotSource::Wsjtx))}));
        QVERIFY2(window->statusText().contains(
                     QStringLiteral("1 decodes of the last hour wait for a WSPRnet listing")),
                 qPrintable(window->statusText()));

        // WSPRnet lists the decode six minutes later: one spot still, the receiver's, and it
        // counts as reached.
        m_clock.setLocal(QDateTime(Day, QTime(10, 36, 12), Qt::UTC).toLocalTime());
        m_server->set(QStringLiteral("listing"), listedPage());
        window->UpdateNow();
        QVERIFY(waitUntilSettled(*window));
        QTRY_COMPARE(shownRows(*window), QStringList({"Q1RX/wsjtx", "Q1AA/WSPRnet"}));
        QCOMPARE(window->alerts().lines(), QStringList{alert});
        QVERIFY(waitForBackgroundWrites(*window));
        QCOMPARE(historyRows(*window).size(), 2);
        QVERIFY2(window->statusText().contains(
                     QStringLiteral("1 of 1 decodes of the last hour reached WSPRnet")),
                 qPrintable(window->statusText()));
        QVERIFY(control<QLabel>(*window, "StatusLine")
                    ->toolTip()
                    .startsWith(QStringLiteral("1 of 1 decodes of the last hour reached WSPRnet")));
    }

    // The WSJT-X address stored from Setup: the window listens there, and an instance's
    // decode shows as the receiver's.
    void wsjtxInstanceHeardAtTheStoredAddress()
    {
        quint16 port = 0;
        {
            QUdpSocket probe;
            QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
            port = probe.localPort();
        }
        auto window = started({}, QStringLiteral("127.0.0.1:%1").arg(port));
        QVERIFY(window);
        QCOMPARE(window->receivers().sourceCount(), 1);
        QUdpSocket instance;
        QVERIFY(instance.bind(QHostAddress::LocalHost, 0));
        const WsjtxWriter wsjtx;
        WsjtxStatusFields status;
        status.dialHertz = 144489000;
        status.deCall = QStringLiteral("Q9ZZZ");
        status.deGrid = QStringLiteral("IO91");
        WsjtxDecodeFields decode;
        decode.time = QTime(10, 28);
        decode.snr = -8;
        decode.hertz = 144490600;
        decode.call = QStringLiteral("Q5UDP");
        decode.grid = QStringLiteral("JN45");
        for (const QByteArray &datagram :
             {wsjtx.heartbeat(), wsjtx.status(status), wsjtx.wsprDecode(decode)})
            instance.writeDatagram(datagram, QHostAddress::LocalHost, port);
        QTRY_COMPARE(shownRows(*window), QStringList({"Q5UDP/wsjtx", "Q1AA/WSPRnet"}));

        // Setup's address emptied: no longer listened for.
        control<QLineEdit>(*window, "EditWsjtxAddress")->clear();
        emit control<QLineEdit>(*window, "EditWsjtxAddress")->editingFinished();
        QCOMPARE(window->receivers().sourceCount(), 0);
    }

    void receivedSpotsShowWhileWsprnetFails()
    {
        m_server->set(QStringLiteral("status"), QStringLiteral("503"));
        auto window = started({QStringLiteral("/mycall=Q2RX")});
        QVERIFY(window);
        QVERIFY(shownRows(*window).isEmpty());
        auto *source = new TestSource;
        window->receivers().addSource(source, QStringLiteral("ALL_WSPR.TXT"));
        // The user's own beacon, heard by the user's receiver: own spots as well.
        emit source->received({decodeOf(QStringLiteral("Q2RX"), QTime(10, 26), -8, 900),
                               decodeOf(QStringLiteral("Q2RX"), QTime(10, 28), -9, 900)});
        QTRY_COMPARE(shownRows(*window), QStringList({"Q2RX/wsjtx", "Q2RX/wsjtx"}));
        QTRY_VERIFY(readBytes(QStringLiteral("Q2RX-spots.txt"))
                        .contains("2026-12-15 10:28,Q2RX,144.490600,-9,Q9ZZZ,IO91,900,"));
        // Stopped and let go of (the settings changed): its spots stay.
        QPointer<TestSource> gone = source;
        window->receivers().removeSources();
        QVERIFY(gone && !gone->started);
        QTRY_VERIFY(!gone);
        QCOMPARE(window->receivers().sourceCount(), 0);
        QCOMPARE(shownRows(*window), QStringList({"Q2RX/wsjtx", "Q2RX/wsjtx"}));
    }

    void beaconHeardAgainByTheReceiver()
    {
        auto window = started({QStringLiteral("/mycall=Q3ME")});
        QVERIFY(window);
        window->acquisition().beaconWatch().setMinutes(10);
        // Not heard for ten minutes: the watch says so at the minute's tick.
        m_clock.setLocal(QDateTime(Day, QTime(10, 41), Qt::UTC).toLocalTime());
        window->onTimerTick();
        QVERIFY(waitUntilSettled(*window));
        QTRY_VERIFY2(window->alerts()
                         .lines()
                         .join(QLatin1Char('\n'))
                         .contains(QStringLiteral("Q3ME not heard since")),
                     qPrintable(window->alerts().lines().join(QLatin1Char('\n'))));
        // The receiver hears the beacon: heard again at once, not at the next poll.
        auto *source = new TestSource;
        window->receivers().addSource(source, QStringLiteral("PSK Reporter"));
        emit source->received({decodeOf(QStringLiteral("Q3ME"), QTime(10, 40), -12, 900)});
        QTRY_VERIFY2(
            window->alerts()
                .lines()
                .join(QLatin1Char('\n'))
                .contains(QStringLiteral("Q3ME heard again at 10:40 UTC by Q9ZZZ, 900 km")),
            qPrintable(window->alerts().lines().join(QLatin1Char('\n'))));
    }

    void alertWhenTheDecodesNoLongerReachWsprnet()
    {
        PushRecorder phone;
        PushRecorder spotsOnly;
        QVERIFY(phone.port() > 0 && spotsOnly.port() > 0);
        PushRules ownReceivers;
        ownReceivers.kinds = {PushKind::OwnReceiver};
        PushRules spotAlerts;
        spotAlerts.kinds = {PushKind::SpotAlert};
        auto window = started(
            {}, {},
            {{QStringLiteral("WSPRPushUrls1"),
              PushChannels::toJson({{"form://" + phone.address() + "/phone", ownReceivers},
                                    {"form://" + spotsOnly.address() + "/spots", spotAlerts}})}});
        QVERIFY(window);
        ReachWatch &reach = window->receivers().reach();
        // Decodes every two minutes from 10:30 on; the listings after them never show one.
        for (int minute = 32; minute <= 60; minute += 2) {
            m_clock.setLocal(
                QDateTime(Day, QTime(10, 30), Qt::UTC).addSecs((minute - 30) * 60).toLocalTime());
            const QTime slot = QTime(10, 28).addSecs((minute - 30) * 60);
            reach.takeDecodes(
                {decodeOf(QStringLiteral("Q%1RX").arg(slot.minute()), slot, -10, 800)});
            window->UpdateNow();
            QVERIFY(waitUntilSettled(*window));
        }
        const QString text =
            QStringLiteral("None of the 12 decodes of the last 30 minutes reached WSPRnet");
        QTRY_VERIFY2(window->alerts().lines().join(QLatin1Char('\n')).contains(text),
                     qPrintable(window->alerts().lines().join(QLatin1Char('\n'))));
        QTRY_VERIFY(readBytes(QStringLiteral("WSPR_Alerts1.txt")).contains(text.toLatin1()));
        QVERIFY2(window->statusText().contains(
                     QStringLiteral("0 of 13 decodes of the last hour reached WSPRnet")),
                 qPrintable(window->statusText()));
        // Pushed to the channel that takes the own receivers' alerts, high; not to the other.
        QTRY_COMPARE(phone.count(), 1);
        const QString pushed = phone.records().at(0).value("body").toString();
        QVERIFY2(pushed.contains(QStringLiteral("priority=high")) &&
                     pushed.contains(QStringLiteral("None+of+the+12+decodes+of+the+last+30+"
                                                    "minutes+reached+WSPRnet")),
                 qPrintable(pushed));
        QCOMPARE(spotsOnly.count(), 0);
    }

    // The all-bands grid lists calls, not spots: a call cell with a spot of the receiver's
    // says its sources in its tool tip, its text the call alone.
    void allBandsCellsSayTheirSources()
    {
        auto window = started({}, {}, {{"WSPRBand1", "All"}});
        QVERIFY(window);
        const SpotGridModel &cells = *control<SpotGrid>(*window, "XStringGrid1")->cells();
        const auto placeOf = [&cells](const QString &call) {
            for (int column = 0; column < cells.columnCount(); ++column) {
                for (int row = 1; row < cells.rowCount(); ++row) {
                    if (cells.cell(column, row) == call)
                        return cells.index(row, column);
                }
            }
            return QModelIndex();
        };
        QTRY_VERIFY(placeOf(QStringLiteral("Q1AA")).isValid());
        QVERIFY(!cells.data(placeOf(QStringLiteral("Q1AA")), Qt::ToolTipRole).isValid());

        auto *source = new TestSource;
        window->receivers().addSource(source, QStringLiteral("udp 127.0.0.1:2237"));
        emit source->received({decodeOf(QStringLiteral("Q1RX"), QTime(10, 29), 3, 1000),
                               decodeOf(QStringLiteral("Q1AA"), QTime(10, 27), -7, 500)});
        QTRY_VERIFY(placeOf(QStringLiteral("Q1RX")).isValid());
        QCOMPARE(cells.data(placeOf(QStringLiteral("Q1RX")), Qt::ToolTipRole).toString(),
                 QStringLiteral("Source: wsjtx"));
        // Heard by the receiver and listed by WSPRnet: both.
        QCOMPARE(cells.data(placeOf(QStringLiteral("Q1AA")), Qt::ToolTipRole).toString(),
                 QStringLiteral("Source: wsjtx, WSPRnet"));
    }

    // The ALL_WSPR.TXT named in Setup: what wsprd decodes into it is a spot heard by My call
    // at My grid, in the grid, the alerts and the history as the file's.
    void wsprdDecodesFollowedFromSetup()
    {
        if (!wsprToolsInstalled())
            QSKIP("WSJT-X's wsprsim and wsprd are not installed (scripts/install-deps.sh)");
        // 30 m, far alerts on every band from 2000 km; no SNR bound.
        auto window = started({}, {},
                              {{"WSPRBand1", "30"},
                               {"WSPRdBmAlert1", "0"},
                               {"WSPRDistAlert1", "1"},
                               {"WSPRFarAllBands1", "1"},
                               {"WSPRMyCall1", "G0AAA"},
                               {"WSPRMyGrid1", "IO91wm"}});
        QVERIFY(window);
        QCOMPARE(window->receivers().sourceCount(), 0);
        QTemporaryDir decodes;
        QVERIFY(decodes.isValid());
        auto *field = control<QLineEdit>(*window, "EditAllWsprFile");
        field->setText(decodes.filePath(QStringLiteral("ALL_WSPR.TXT")));
        emit field->editingFinished();
        QCOMPARE(window->receivers().sourceCount(), 1);

        // wsprd dates the decodes by the file's name: the slot of 10:28 UTC.
        const QString decoded = decodeWithWsprd(decodes.path(), QStringLiteral("261215_1028"),
                                                QStringLiteral("K1ABC FN42 37"), -22);
        QVERIFY2(decoded.isEmpty(), qPrintable(decoded));

        const SpotGridModel &cells = *control<SpotGrid>(*window, "XStringGrid1")->cells();
        QTRY_VERIFY_WITH_TIMEOUT(shownRows(*window).contains(QStringLiteral("K1ABC/allwspr")),
                                 20000);
        const int row = int(shownRows(*window).indexOf(QStringLiteral("K1ABC/allwspr"))) + 1;
        QCOMPARE(cells.cell(0, row), QStringLiteral("2026-12-15 10:28"));
        QCOMPARE(cells.cell(5, row), QStringLiteral("FN42"));
        QCOMPARE(cells.cell(6, row).toInt(), 37);
        QVERIFY2(std::abs(cells.cell(3, row).toInt() + 22) <= 3, qPrintable(cells.cell(3, row)));
        QCOMPARE(cells.cell(8, row), QStringLiteral("G0AAA"));
        QTRY_VERIFY2(window->alerts()
                         .lines()
                         .join(QLatin1Char('\n'))
                         .contains(QStringLiteral("2026-12-15 10:28,K1ABC,10.14")),
                     qPrintable(window->alerts().lines().join(QLatin1Char('\n'))));
        QVERIFY(
            window->alerts().lines().join(QLatin1Char('\n')).contains(QStringLiteral(",G0AAA,")));
        QVERIFY(waitForBackgroundWrites(*window));
        QVERIFY(
            historyRows(*window).contains("K1ABC/" + QString::number(int(SpotSource::AllWspr))));

        // Setup's field emptied: the file is no longer followed.
        field->clear();
        emit field->editingFinished();
        QCOMPARE(window->receivers().sourceCount(), 0);
    }

    // The file and the feed stored from Setup start with the window.
    void storedSourcesStartWithTheWindow()
    {
        QTemporaryDir decodes;
        QVERIFY(decodes.isValid());
        const QString path = decodes.filePath(QStringLiteral("ALL_WSPR.TXT"));
        auto window = started(
            {}, {}, {{"WSPRAllWsprFile1", path}, {"WSPRPskrFeed1", "1"}, {"WSPRMyCall1", "Q9ZZ"}});
        QVERIFY(window);
        QCOMPARE(window->receivers().sourceCount(), 2);
        const auto *follower = window->findChild<AllWsprFollower *>();
        QVERIFY(follower && follower->isRunning());
        QCOMPARE(follower->path(), path);
        const auto *feed = window->findChild<PskrFeed *>();
        QVERIFY(feed && feed->isRunning());
    }

    // PSK Reporter's feed ticked in Setup: My call's spots published on the broker show with
    // their source; a change of My call subscribes anew.
    void pskReporterSpotsWhenTheFeedIsTicked()
    {
        MqttPeer broker;
        if (!QFile::exists(QStringLiteral("/usr/sbin/mosquitto")))
            QSKIP("Debian's mosquitto is not installed (scripts/install-deps.sh)");
        QVERIFY(broker.isRunning());
        const QString noBroker = std::exchange(m_config.pskReporterMqttHost, broker.address());
        auto window =
            started({}, {}, {{"WSPRBand1", "20"}, {"WSPRdBmAlert1", "0"}, {"WSPRMyCall1", "Q9ZZ"}});
        m_config.pskReporterMqttHost = noBroker;
        QVERIFY(window);
        QVERIFY(!window->findChild<PskrFeed *>());
        control<QCheckBox>(*window, "PskrFeedBox")->setChecked(true);
        PskrFeed *feed = window->findChild<PskrFeed *>();
        QVERIFY(feed);
        QTRY_VERIFY_WITH_TIMEOUT(feed->isSubscribed(), 20000);
        const qint64 sent = QDateTime(Day, QTime(10, 26), Qt::UTC).toSecsSinceEpoch();
        const QByteArray payload =
            QStringLiteral("{\"sq\":7,\"f\":14097052,\"md\":\"WSPR\",\"rp\":-18,\"t\":%1,"
                           "\"t_tx\":%2,\"sc\":\"Q9ZZ\",\"sl\":\"FN42ab\",\"rc\":\"Q4XYZ\","
                           "\"rl\":\"IO91wm12\",\"sa\":291,\"ra\":223,\"b\":\"20m\"}")
                .arg(sent + 110)
                .arg(sent)
                .toUtf8();
        QVERIFY(broker.publish(
            QStringLiteral("pskr/filter/v2/20m/WSPR/Q9ZZ/Q4XYZ/FN42/IO91/291/223"), payload));
        QTRY_VERIFY_WITH_TIMEOUT(shownRows(*window).contains(QStringLiteral("Q9ZZ/pskr")), 20000);

        // Another My call: the feed starts again with it.
        QPointer<PskrFeed> first = feed;
        auto *myCall = control<QLineEdit>(*window, "EditMyCall");
        myCall->setText(QStringLiteral("Q8YY"));
        emit myCall->editingFinished();
        QTRY_VERIFY(!first);
        QCOMPARE(window->receivers().sourceCount(), 1);
        feed = window->findChild<PskrFeed *>();
        QVERIFY(feed);
        QTRY_VERIFY_WITH_TIMEOUT(feed->isSubscribed(), 20000);
        QVERIFY(
            broker.publish(QStringLiteral("pskr/filter/v2/20m/WSPR/Q4XYZ/Q8YY/IO91/FN42/223/291"),
                           QByteArray(payload)
                               .replace("\"sq\":7", "\"sq\":8")
                               .replace("\"sc\":\"Q9ZZ\"", "\"sc\":\"Q4XYZ\"")
                               .replace("\"rc\":\"Q4XYZ\"", "\"rc\":\"Q8YY\"")));
        QTRY_VERIFY_WITH_TIMEOUT(shownRows(*window).contains(QStringLiteral("Q4XYZ/pskr")), 20000);

        // Unticked: the feed stops.
        control<QCheckBox>(*window, "PskrFeedBox")->setChecked(false);
        QCOMPARE(window->receivers().sourceCount(), 0);
    }
};

QTEST_MAIN(TestReceiverWindow)
#include "tst_receiver_window.moc"
