// The spots of the user's own receiver through the real main window against the WSPRnet
// stand-in: a source's spots show in the grid at once with their source, alert, reach the
// history as the receiver's, are not doubled when a later listing lists them, show while
// no listing came at all, and are counted as reaching WSPRnet or not, on a clock the test
// sets.
#include "history/history_controller.h"
#include "shell/main_window.h"
#include "support/listing_page.h"
#include "support/received_spots.h"
#include "support/standin_server.h"
#include "support/window_test.h"
#include "support/wsjtx_datagrams.h"
#include "view/spot_grid.h"
#include "view/spot_grid_model.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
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

    // Band 2, VHF distance mode 300 to 2000 km at 0 dB or more, alerts on.
    std::unique_ptr<MainWindow> started(const QStringList &options = {},
                                        const QString &wsjtxAddress = {})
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
        auto window = started();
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
    }
};

QTEST_MAIN(TestReceiverWindow)
#include "tst_receiver_window.moc"
