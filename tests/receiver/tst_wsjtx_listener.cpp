// The WSJT-X listener over real UDP on the loopback interface: the test's datagrams are
// first checked against WSJT-X's own message server (udp_daemon), then drive the listener
// as WSJT-X instances would.
#include "platform/clock.h"
#include "receiver/wsjtx_listener.h"
#include "support/wsjtx_datagrams.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUdpSocket>
#include <QtTest>

using namespace spotmira;
using namespace spotmira::testing;

// The listener tests put a WsjtxListener and one or more sending sockets in the same thread, so
// nothing sent is read until the event loop runs, which the QTRY macros and QSignalSpy::wait do.
// The usual path is a status that names the reporter, then a decode, then a received signal whose
// spots allSpots collects for comparison. A decode sent without a status is held back, so the
// order of sending matters. A clock fixed by the test supplies the date, since a decode carries
// only a time of day. One test has no listener and gives the same datagrams to an external program
// instead.
Q_DECLARE_METATYPE(spotmira::ReceivedSpots)

namespace {

QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// A UDP port free on the loopback interface now.
quint16 freePort()
{
    // Port 0 lets the system choose. The probe closes on return, which frees the port for the
    // listener or server to bind. A failed bind gives 0, a port the listener refuses.
    QUdpSocket probe;
    if (!probe.bind(QHostAddress::LocalHost, 0))
        return 0;
    return probe.localPort();
}

// A multicast group of the organisation-local scope, one per test run, so that copies of
// the test running at once do not hear each other.
QHostAddress testGroup()
{
    // The two low bytes of the process id become the last two parts of the address: process 4660
    // (0x1234) gives 18 and 0x34 | 1 = 53, so 239.255.18.53. The | 1 keeps the last part from
    // being 0.
    return QHostAddress(QStringLiteral("239.255.%1.%2")
                            .arg((QCoreApplication::applicationPid() >> 8) & 0xff)
                            .arg((QCoreApplication::applicationPid() & 0xff) | 1));
}

// Gives the first interface flagged as loopback, or an invalid one if there is none, so callers
// check isValid() first.
QNetworkInterface loopbackInterface()
{
    for (const QNetworkInterface &face : QNetworkInterface::allInterfaces())
        if (face.flags() & QNetworkInterface::IsLoopBack)
            return face;
    return {};
}

// A WSJT-X instance: sends from a port of its own, as WSJT-X's message client does, and
// reads what listeners send back to it.
class Instance {
public:
    explicit Instance(const QString &id, quint32 schema = 2) : writer(id, schema)
    {
        // Bound at once, so the instance has one port from its first datagram on, and what a
        // listener sends back arrives there.
        socket.bind(QHostAddress::LocalHost, 0);
    }

    // Multicast on the loopback interface only, never beyond this machine.
    bool multicastOnLoopback()
    {
        // A TTL of 0 keeps the datagrams on this host, and the loopback option lets sockets of the
        // same host receive them; the multicast tests need both.
        socket.setSocketOption(QAbstractSocket::MulticastTtlOption, 0);
        socket.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
        const QNetworkInterface lo = loopbackInterface();
        if (!lo.isValid())
            return false;
        // setMulticastInterface returns nothing, so whether the system took the interface is found
        // by reading it back and comparing the index.
        socket.setMulticastInterface(lo);
        return socket.multicastInterface().index() == lo.index();
    }

    void send(const QByteArray &bytes, const QHostAddress &to, quint16 port)
    {
        // A failed QCOMPARE marks the test as failed but returns only from this helper; the
        // calling test runs on to its next check.
        QCOMPARE(socket.writeDatagram(bytes, to, port), bytes.size());
    }

    // The messages that came back, read.
    QList<Wsjtx::Message> answers()
    {
        // Empties the socket, so each call gives only what came since the last one. Datagrams that
        // cannot be read as messages are left out. It does not wait: callers let the event loop
        // run first.
        QList<Wsjtx::Message> read;
        while (socket.hasPendingDatagrams()) {
            const Wsjtx::Reading reading = Wsjtx::read(socket.receiveDatagram().data());
            if (reading.ok())
                read << reading.message;
        }
        return read;
    }

    WsjtxWriter writer;
    // Kept as long as the instance, because its port is the address the listener answers to.
    QUdpSocket socket;
};

// Sets only the reporter's call and grid. The other fields keep their defaults, and tests rely on
// those: the dial frequency 14095600 and the mode WSPR they expect come from there.
WsjtxStatusFields statusOf(const QString &call, const QString &grid)
{
    WsjtxStatusFields fields;
    fields.deCall = call;
    fields.deGrid = grid;
    return fields;
}

// Joins the spots of all recorded signals in the order they were emitted. One signal carries a
// list, so the number of signals need not be the number of spots.
ReceivedSpots allSpots(const QSignalSpy &spy)
{
    ReceivedSpots all;
    for (const QList<QVariant> &arguments : spy)
        all += arguments.at(0).value<ReceivedSpots>();
    return all;
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data exists. Tests make their own listener and port, so instances and counts do not carry over
// from one to the next.
class TestWsjtxListener : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void udpDaemonReadsTheTestDatagrams_data();
    void udpDaemonReadsTheTestDatagrams();
    void decodesBecomeSpotsWithTheStatusReporter();
    void firstMessageAsksForReplay();
    void twoInstancesAreTwoReceivers();
    void slotBeforeMidnightIsYesterday();
    void badDatagramsAreCountedAndTheRestTaken();
    void closeForgetsTheInstance();
    void multicastGroupIsShared();
    void addressFaultsAreTold_data();
    void addressFaultsAreTold();
    void busyPortIsTold();
    void stopEndsListening();

private:
    // Shared by the tests that need no other time, and moved by none of them. It stands 20 seconds
    // after the slot 12:34 to 12:36 ended, so a decode of 12:34 belongs to this same day,
    // 2027-01-01.
    FixedClock m_clock{utc(2027, 1, 1, 12, 36, 20)};
};

void TestWsjtxListener::initTestCase()
{
    // Runs before the other tests. The spies keep the argument of received in a QVariant, from
    // which allSpots takes it back as this type.
    qRegisterMetaType<ReceivedSpots>();
}

void TestWsjtxListener::udpDaemonReadsTheTestDatagrams_data()
{
    // The column type must be the one QFETCH names, hence the unsigned literals. Schema 2 is also
    // what an Instance uses unless told otherwise.
    QTest::addColumn<quint32>("schema");
    QTest::newRow("schema 2") << 2u;
    QTest::newRow("schema 3") << 3u;
}

// WSJT-X's own server prints what it reads: the test's sender speaks the protocol.
void TestWsjtxListener::udpDaemonReadsTheTestDatagrams()
{
    QFETCH(quint32, schema);
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("udp_daemon"));
    // Without the program there is nothing to compare with, so the test is skipped, not failed.
    if (daemon.isEmpty())
        QSKIP("udp_daemon (Debian package wsjtx, scripts/install-deps.sh) is not installed");
    const quint16 port = freePort();
    QProcess server;
    // Both output channels are read as one, so it does not matter on which of them the server
    // prints a line.
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(daemon, {QStringLiteral("-p"), QString::number(port)});
    QVERIFY(server.waitForStarted());
    Instance rx(QStringLiteral("RX%1").arg(schema), schema);
    // Gathers all output so far. readAll() hands over each piece only once, and a line searched
    // for may arrive in two pieces.
    QByteArray printed;
    // The server binds some time after it starts: the heartbeat is sent until it is seen.
    QTRY_VERIFY_WITH_TIMEOUT((rx.send(rx.writer.heartbeat(), QHostAddress::LocalHost, port),
                              printed += server.readAll(),
                              printed.contains("Discovered WSJT-X instance")),
                             15000);
    WsjtxDecodeFields decode;
    decode.time = QTime(23, 58);
    decode.call = QStringLiteral("G4XYZ");
    decode.grid = QStringLiteral("IO91");
    decode.dbm = 37;
    // The status goes first, and the wait below looks for the text of the decode, so the dial
    // frequency and mode lines are expected in the output by then.
    rx.send(rx.writer.status(statusOf(QStringLiteral("K1ABC"), QStringLiteral("FN42"))),
            QHostAddress::LocalHost, port);
    rx.send(rx.writer.wsprDecode(decode), QHostAddress::LocalHost, port);
    QTRY_VERIFY_WITH_TIMEOUT((printed += server.readAll(), printed.contains("power: 37")), 10000);
    // Ended before the checks, because a failing QVERIFY2 leaves the function at once.
    server.kill();
    server.waitForFinished();
    QVERIFY2(printed.contains("Dial frequency changed to 14095600"), printed.constData());
    QVERIFY2(printed.contains("Mode changed to WSPR"), printed.constData());
    QVERIFY2(printed.contains("t: QTime(\"23:58:00.000\") snr: -21"), printed.constData());
    QVERIFY2(printed.contains("WSPR decode G4XYZ grid IO91 power: 37"), printed.constData());
}

void TestWsjtxListener::decodesBecomeSpotsWithTheStatusReporter()
{
    const quint16 port = freePort();
    WsjtxListener listener(QStringLiteral("127.0.0.1:%1").arg(port), m_clock);
    QSignalSpy spots(&listener, &WsjtxListener::received);
    // Both spies exist before start(), which already reports a state.
    QSignalSpy states(&listener, &WsjtxListener::stateChanged);
    listener.start();
    QVERIFY(listener.isListening());
    QCOMPARE(states.last().at(0).toString(),
             QStringLiteral("WSJT-X: listening on 127.0.0.1:%1").arg(port));

    Instance rx(QStringLiteral("WSJT-X"));
    // A decode before any Status waits for the reporter that Status names.
    rx.send(rx.writer.wsprDecode(), QHostAddress::LocalHost, port);
    // Waiting until the instance is known shows that the datagram was read. Without this, the
    // count of 0 below would hold merely because nothing had arrived yet.
    QTRY_VERIFY(listener.instance(QStringLiteral("WSJT-X")).has_value());
    QCOMPARE(spots.count(), 0);
    // This status names the reporter and so releases the decode held until now.
    rx.send(rx.writer.status(statusOf(QStringLiteral("K1ABC"), QStringLiteral("FN42"))),
            QHostAddress::LocalHost, port);
    // The signal cannot be missed between sending and waiting: the listener reads its socket only
    // while the event loop runs, which wait() does.
    QVERIFY(spots.wait());
    WsjtxDecodeFields offAir;
    offAir.call = QStringLiteral("DL1XYZ");
    offAir.grid = QStringLiteral("JO62qm");
    offAir.dbm = 23;
    offAir.hertz = 14097150;
    offAir.offAir = true;
    rx.send(rx.writer.wsprDecode(offAir), QHostAddress::LocalHost, port);
    // Counts spots, the released one and this one, whether they come in one signal or two.
    QTRY_COMPARE(allSpots(spots).size(), 2);

    const ReceivedSpots got = allSpots(spots);
    // The date comes from the clock and the time from the decode. 37 dBm is 10^3.7 mW, or 5.012 W;
    // K1ABC and FN42 come from the status; 5194 km is 3227 miles.
    QCOMPARE(got[0].spot.line(), QStringLiteral("2027-01-01 12:34,G4XYZ,14.097063,-21,-1,IO91,"
                                                "+37,5.012,K1ABC,FN42,5194,3227,"));
    QCOMPARE(got[0].receiver, QStringLiteral("WSJT-X"));
    QCOMPARE(got[0].source, ReceiverSource::Wsjtx);
    QCOMPARE(got[0].offAir, false);
    QCOMPARE(got[1].spot.txCall().toString(), QStringLiteral("DL1XYZ"));
    QCOMPARE(got[1].spot.txGrid().toString(), QStringLiteral("JO62qm"));
    QCOMPARE(*got[1].spot.hertz(), qint64(14097150));
    // The listener passes such a decode on with its mark; it does not drop it.
    QCOMPARE(got[1].offAir, true);

    const std::optional<WsjtxInstance> instance = listener.instance(QStringLiteral("WSJT-X"));
    QVERIFY(instance);
    QCOMPARE(instance->deCall, QStringLiteral("K1ABC"));
    QCOMPARE(instance->deGrid, QStringLiteral("FN42"));
    QCOMPARE(instance->dialHertz, quint64(14095600));
    QCOMPARE(instance->mode, QStringLiteral("WSPR"));
    // Both decodes count, the one that had to wait for its reporter and the one marked offAir.
    QCOMPARE(instance->decodes, 2);
    QCOMPARE(listener.state(),
             QStringLiteral("WSJT-X: listening on 127.0.0.1:%1; heard: WSJT-X (K1ABC)").arg(port));
}

void TestWsjtxListener::firstMessageAsksForReplay()
{
    const quint16 port = freePort();
    WsjtxListener listener(QStringLiteral("127.0.0.1:%1").arg(port), m_clock);
    listener.start();
    // The id has a space and the schema is 3, and both must come through: the id in the answer,
    // the schema in maxSchema.
    Instance rx(QStringLiteral("RX 1"), 3);
    rx.send(rx.writer.heartbeat(), QHostAddress::LocalHost, port);
    // The wait also runs the listener, which has to read the heartbeat before it can answer.
    QTRY_VERIFY(rx.socket.hasPendingDatagrams());
    const QList<Wsjtx::Message> answers = rx.answers();
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers[0].type, Wsjtx::Type::Replay);
    QCOMPARE(answers[0].id, QStringLiteral("RX 1"));
    QCOMPARE(listener.instance(QStringLiteral("RX 1"))->maxSchema, 3u);

    // WSJT-X re-sends what it holds with New = false: taken like any decode.
    QSignalSpy spots(&listener, &WsjtxListener::received);
    // Needed before the decode, which would otherwise be held for want of a reporter and give no
    // signal.
    rx.send(rx.writer.status(), QHostAddress::LocalHost, port);
    WsjtxDecodeFields replayed;
    replayed.isNew = false;
    rx.send(rx.writer.wsprDecode(replayed), QHostAddress::LocalHost, port);
    QVERIFY(spots.wait());
    QCOMPARE(allSpots(spots).size(), 1);
    // Asked once: the instance's later messages, read by now, brought no second request.
    QCoreApplication::processEvents();
    // The first call to answers() emptied the socket, so anything found here would be a second
    // request.
    QCOMPARE(rx.answers().size(), 0);
}

void TestWsjtxListener::twoInstancesAreTwoReceivers()
{
    const quint16 port = freePort();
    WsjtxListener listener(QStringLiteral("127.0.0.1:%1").arg(port), m_clock);
    QSignalSpy spots(&listener, &WsjtxListener::received);
    listener.start();
    Instance first(QStringLiteral("RX1"));
    // The two also differ in schema, so one listener has to read both at the same time.
    Instance second(QStringLiteral("RX2"), 3);
    first.send(first.writer.status(statusOf(QStringLiteral("K1ABC"), QStringLiteral("FN42"))),
               QHostAddress::LocalHost, port);
    second.send(second.writer.status(statusOf(QStringLiteral("K1ABC/2"), QStringLiteral("FN31pr"))),
                QHostAddress::LocalHost, port);
    QTRY_COMPARE(listener.instances().size(), 2);
    // The same transmission heard by both, slot by slot.
    first.send(first.writer.wsprDecode(), QHostAddress::LocalHost, port);
    second.send(second.writer.wsprDecode(), QHostAddress::LocalHost, port);
    QTRY_COMPARE(allSpots(spots).size(), 2);

    // Looked up by receiver, so the test does not depend on which decode arrives first. An equal
    // key would replace the earlier spot, so two keys prove two receivers.
    QHash<QString, ReceivedSpot> byReceiver;
    for (const ReceivedSpot &spot : allSpots(spots))
        byReceiver.insert(spot.receiver, spot);
    QCOMPARE(byReceiver.keys().size(), 2);
    QCOMPARE(byReceiver[QStringLiteral("RX1")].spot.rxCall().toString(), QStringLiteral("K1ABC"));
    QCOMPARE(byReceiver[QStringLiteral("RX2")].spot.rxCall().toString(), QStringLiteral("K1ABC/2"));
    QCOMPARE(byReceiver[QStringLiteral("RX2")].spot.rxGrid().toString(), QStringLiteral("FN31pr"));
    QVERIFY(byReceiver[QStringLiteral("RX1")].spot.time() ==
            byReceiver[QStringLiteral("RX2")].spot.time());
    // Sender and slot are the same; the distance differs because each is measured to its own
    // instance's grid, FN42 or FN31pr.
    QVERIFY(byReceiver[QStringLiteral("RX1")].spot.km() !=
            byReceiver[QStringLiteral("RX2")].spot.km());

    const QList<WsjtxInstance> instances = listener.instances();
    QCOMPARE(instances[0].id, QStringLiteral("RX1"));
    QCOMPARE(instances[1].id, QStringLiteral("RX2"));
    QCOMPARE(instances[1].deCall, QStringLiteral("K1ABC/2"));
}

void TestWsjtxListener::slotBeforeMidnightIsYesterday()
{
    // A clock of its own, because this test moves it and m_clock is shared.
    FixedClock clock(utc(2027, 1, 1, 0, 0, 40));
    const quint16 port = freePort();
    WsjtxListener listener(QStringLiteral("127.0.0.1:%1").arg(port), clock);
    QSignalSpy spots(&listener, &WsjtxListener::received);
    listener.start();
    Instance rx(QStringLiteral("WSJT-X"));
    rx.send(rx.writer.status(), QHostAddress::LocalHost, port);
    WsjtxDecodeFields late;
    late.time = QTime(23, 58);
    rx.send(rx.writer.wsprDecode(late), QHostAddress::LocalHost, port);
    QVERIFY(spots.wait());
    // At 00:00:40 on 1 January, 23:58 of the same date would lie almost a day ahead, so the slot
    // must be that of 31 December 2026.
    QCOMPARE(*allSpots(spots)[0].spot.time(), utc(2026, 12, 31, 23, 58).toSecsSinceEpoch());
    // Moved only after the first decode has arrived, since the date is worked out from the clock.
    // Now 00:00 is less than two minutes past and stays on 1 January.
    clock.setLocal(utc(2027, 1, 1, 0, 1, 50).toLocalTime());
    WsjtxDecodeFields first;
    first.time = QTime(0, 0);
    rx.send(rx.writer.wsprDecode(first), QHostAddress::LocalHost, port);
    QTRY_COMPARE(allSpots(spots).size(), 2);
    QCOMPARE(*allSpots(spots)[1].spot.time(), utc(2027, 1, 1, 0, 0).toSecsSinceEpoch());
}

void TestWsjtxListener::badDatagramsAreCountedAndTheRestTaken()
{
    const quint16 port = freePort();
    WsjtxListener listener(QStringLiteral("127.0.0.1:%1").arg(port), m_clock);
    QSignalSpy spots(&listener, &WsjtxListener::received);
    listener.start();
    Instance rx(QStringLiteral("WSJT-X"));
    // Names the reporter beforehand, so that the good decode at the end becomes a spot at once.
    rx.send(rx.writer.status(), QHostAddress::LocalHost, port);
    const QByteArray good = rx.writer.wsprDecode();
    // Each entry must be refused and counted once. Among them are an empty datagram, plain text, a
    // good message one byte short, a schema of 7, a type of 99 and 40000 equal bytes.
    const QList<QByteArray> bad = {
        QByteArray(),
        QByteArray("hello"),
        good.left(good.size() - 1),
        WsjtxWriter(QStringLiteral("RX1"), 7).heartbeat(),
        rx.writer.raw(99),
        rx.writer.raw(0, QByteArray("\xff\xff\xff\xf0", 4)),
        QByteArray(40000, '\xad'),
        WsjtxWriter(QString()).wsprDecode(),
    };
    // In rounds that the socket's buffer holds: a datagram the system drops is no test.
    for (int round = 1; round <= 50; ++round) {
        for (const QByteArray &datagram : bad)
            rx.send(datagram, QHostAddress::LocalHost, port);
        // Each round adds the eight entries: 8 after the first, 16 after the second, 400 after the
        // last. Waiting here empties the socket's buffer before the next round fills it.
        QTRY_COMPARE(listener.refusedCount(), round * bad.size());
    }
    rx.send(good, QHostAddress::LocalHost, port);
    QTRY_COMPARE(allSpots(spots).size(), 1);
    // Still 400, so the good datagram was not counted as refused.
    QCOMPARE(listener.refusedCount(), 50 * bad.size());
    QCOMPARE(allSpots(spots)[0].spot.txCall().toString(), QStringLiteral("G4XYZ"));
    // The refused heartbeat and decode of other ids left no instance behind; only the sender of
    // the status is known.
    QCOMPARE(listener.instances().size(), 1);
}

void TestWsjtxListener::closeForgetsTheInstance()
{
    const quint16 port = freePort();
    WsjtxListener listener(QStringLiteral("127.0.0.1:%1").arg(port), m_clock);
    listener.start();
    Instance rx(QStringLiteral("RX1"));
    rx.send(rx.writer.status(), QHostAddress::LocalHost, port);
    // The instance must be there first, or the wait for 0 below would be met before anything was
    // read.
    QTRY_COMPARE(listener.instances().size(), 1);
    rx.send(rx.writer.clear(), QHostAddress::LocalHost, port);
    rx.send(rx.writer.close(), QHostAddress::LocalHost, port);
    QTRY_COMPARE(listener.instances().size(), 0);
    // The part that names the instances heard is gone as well.
    QCOMPARE(listener.state(), QStringLiteral("WSJT-X: listening on 127.0.0.1:%1").arg(port));
    // Clear and Close are messages the listener knows, so neither counts as refused.
    QCOMPARE(listener.refusedCount(), 0);
}

// Two listeners share one group, as two programs beside one WSJT-X do; everything stays on
// the loopback interface (multicast interface lo, TTL 0).
void TestWsjtxListener::multicastGroupIsShared()
{
    const QHostAddress group = testGroup();
    const quint16 port = freePort();
    {
        // Whether this machine lets a group be joined on the loopback interface at all.
        QUdpSocket probe;
        // The probe tries each step the test depends on: sharing the port, joining the group and
        // receiving a datagram sent to it. A machine that cannot do one of them skips the test.
        // The block's end closes the probe, so it is out of the group before the listeners start.
        const QNetworkInterface lo = loopbackInterface();
        if (!lo.isValid() ||
            !probe.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::ShareAddress) ||
            !probe.joinMulticastGroup(group, lo))
            QSKIP("this machine does not let a multicast group be joined on the loopback "
                  "interface");
        Instance sender(QStringLiteral("probe"));
        if (!sender.multicastOnLoopback())
            QSKIP("this machine does not let multicast be sent on the loopback interface");
        sender.send("probe", group, port);
        if (!probe.waitForReadyRead(3000))
            QSKIP("multicast sent on the loopback interface does not come back on this machine");
    }

    const QString address = QStringLiteral("%1:%2").arg(group.toString()).arg(port);
    WsjtxListener one(address, m_clock);
    // The second listener can bind the same port only if both share it, which the isListening()
    // checks below prove.
    WsjtxListener two(address, m_clock);
    QSignalSpy spotsOne(&one, &WsjtxListener::received);
    QSignalSpy spotsTwo(&two, &WsjtxListener::received);
    one.start();
    two.start();
    QVERIFY2(one.isListening(), qPrintable(one.state()));
    QVERIFY2(two.isListening(), qPrintable(two.state()));
    QCOMPARE(one.state(), QStringLiteral("WSJT-X: listening on %1").arg(address));

    Instance rx(QStringLiteral("WSJT-X"));
    QVERIFY(rx.multicastOnLoopback());
    rx.send(rx.writer.heartbeat(), group, port);
    rx.send(rx.writer.status(), group, port);
    rx.send(rx.writer.wsprDecode(), group, port);
    QTRY_COMPARE(allSpots(spotsOne).size(), 1);
    QTRY_COMPARE(allSpots(spotsTwo).size(), 1);
    // Both had the same datagrams and the same clock, so their spots must agree to the last
    // character.
    QCOMPARE(allSpots(spotsOne)[0].spot.line(), allSpots(spotsTwo)[0].spot.line());
    // Each listener asks for a Replay, straight to the instance's own port.
    qsizetype replays = 0;
    // The two requests may arrive apart, and answers() empties the socket each time, so the sum is
    // kept across the tries.
    QTRY_COMPARE((replays += rx.answers().size(), replays), 2);
}

void TestWsjtxListener::addressFaultsAreTold_data()
{
    QTest::addColumn<QString>("address");
    // Only the beginning of the expected state, because some states end in text that this table
    // cannot know.
    QTest::addColumn<QString>("state");
    QTest::newRow("empty") << ""
                           << "WSJT-X: off";
    // Blanks count as no address: the listener is off, which is told differently from a faulty
    // address.
    QTest::newRow("blank") << "  "
                           << "WSJT-X: off";
    QTest::newRow("a name") << "wsjtx.example:2237"
                            << "WSJT-X: not listening, the address \"wsjtx.example:2237\": "
                               "\"wsjtx.example\" is no IP address (such as 127.0.0.1 or "
                               "239.255.0.1)";
    QTest::newRow("port 0") << "127.0.0.1:0"
                            << "WSJT-X: not listening, the address \"127.0.0.1:0\": the port "
                               "must be a number from 1 to 65535";
    // One more than the largest port, 65535; cut to 16 bits it would become 0.
    QTest::newRow("port too large") << "127.0.0.1:65536"
                                    << "WSJT-X: not listening, the address \"127.0.0.1:65536\": "
                                       "the port must be a number from 1 to 65535";
    QTest::newRow("not an address of this machine") << "192.0.2.1:2237"
                                                    << "WSJT-X: cannot listen on 192.0.2.1:2237: ";
}

void TestWsjtxListener::addressFaultsAreTold()
{
    QFETCH(QString, address);
    QFETCH(QString, state);
    WsjtxListener listener(address, m_clock);
    QSignalSpy states(&listener, &WsjtxListener::stateChanged);
    listener.start();
    QVERIFY(!listener.isListening());
    // One start() tells one state, also when the listener is only off.
    QCOMPARE(states.size(), 1);
    QVERIFY2(listener.state().startsWith(state), qPrintable(listener.state()));
}

void TestWsjtxListener::busyPortIsTold()
{
    // Holds the port for the whole test, without sharing it, so the listener's bind has to fail.
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::LocalHost, 0));
    WsjtxListener listener(QStringLiteral("127.0.0.1:%1").arg(holder.localPort()), m_clock);
    listener.start();
    QVERIFY(!listener.isListening());
    QVERIFY2(listener.state().startsWith(
                 QStringLiteral("WSJT-X: cannot listen on 127.0.0.1:%1: ").arg(holder.localPort())),
             qPrintable(listener.state()));
}

void TestWsjtxListener::stopEndsListening()
{
    const quint16 port = freePort();
    // Given as localhost here: this name is accepted, while another name, as in the address
    // faults, is refused.
    WsjtxListener listener(QStringLiteral("localhost:%1").arg(port), m_clock);
    listener.start();
    Instance rx(QStringLiteral("RX1"));
    rx.send(rx.writer.status(), QHostAddress::LocalHost, port);
    // An instance must be known before stop(), or the empty list afterwards would prove nothing.
    QTRY_COMPARE(listener.instances().size(), 1);
    listener.stop();
    QVERIFY(!listener.isListening());
    QCOMPARE(listener.instances().size(), 0);
    QCOMPARE(listener.state(), QStringLiteral("WSJT-X: stopped"));
    // The port is free again for the next start.
    QUdpSocket next;
    // The listener object still exists here, so this bind succeeds only if stop() itself closed
    // the socket.
    QVERIFY(next.bind(QHostAddress::LocalHost, port));
}

// Makes a main() with a QCoreApplication, enough for sockets and signals without a display. The
// .moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestWsjtxListener)
#include "tst_wsjtx_listener.moc"
