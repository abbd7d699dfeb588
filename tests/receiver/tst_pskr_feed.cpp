// PSK Reporter's MQTT feed against Debian's mosquitto broker on 127.0.0.1, plain and with
// TLS: the spots published in the feed's topics and payloads that are the user's call's in
// WSPR and FST4W are taken, the others not; hostile payloads are refused; the feed comes
// back after the broker restarts.
#include "receiver/pskr_feed.h"

#include "support/mqtt_peer.h"
#include "support/test_certificate.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace spotmira;
using testing::MqttPeer;
using testing::TestCertificate;

// Lets the enum be a column of the table of refused payloads, which stores its values by meta
// type.
Q_DECLARE_METATYPE(spotmira::Pskr::Refusal)

namespace {

// Taken once for the whole run, so that a payload and the check of its time agree even when a
// two-minute slot ends between them.
const qint64 Now = QDateTime::currentSecsSinceEpoch();

// A payload of the feed, as PSK Reporter publishes one.
QByteArray payload(qint64 sequence, const char *mode, const char *sender, const char *receiver,
                   qint64 hertz = 14097052, int report = -18)
{
    // The transmission starts at the last multiple of 120 seconds and the report comes 110 seconds
    // later: if Now were 1000000075, t_tx would be 999999960 and t 1000000070. The locators are
    // the same whatever the calls. The last arg() fills both calls in one pass, so a percent sign
    // in the first could not be taken for a placeholder.
    return QStringLiteral("{\"sq\":%1,\"f\":%2,\"md\":\"%3\",\"rp\":%4,\"t\":%5,\"t_tx\":%6,"
                          "\"sc\":\"%7\",\"sl\":\"FN42ab\",\"rc\":\"%8\",\"rl\":\"IO91wm12\","
                          "\"sa\":291,\"ra\":223,\"b\":\"20m\"}")
        .arg(sequence)
        .arg(hertz)
        .arg(QLatin1String(mode))
        .arg(report)
        .arg(Now - Now % 120 + 110)
        .arg(Now - Now % 120)
        .arg(QLatin1String(sender), QLatin1String(receiver))
        .toUtf8();
}

// The topic PSK Reporter publishes a spot on.
QString topic(const char *mode, const char *sender, const char *receiver)
{
    // The mode, the sender and the receiver are whole levels of the topic, which is what lets a
    // subscription pick out one call in either role. The caller must pass the same three values to
    // payload(), as nothing here ties the two together.
    return QStringLiteral("pskr/filter/v2/20m/%1/%2/%3/FN42/IO91/291/223")
        .arg(QLatin1String(mode), QLatin1String(sender), QLatin1String(receiver));
}

// Gives "sender>receiver" for each spot taken, in order and with repeats, not the sequence
// numbers. The tests therefore use a different pair of calls for each spot they expect.
QStringList sequencesOf(const QSignalSpy &spy)
{
    QStringList taken;
    for (const QList<QVariant> &arguments : spy) {
        for (const ReceivedSpot &spot : arguments.at(0).value<ReceivedSpots>())
            taken << spot.spot.txCall().toString() + QLatin1Char('>') +
                         spot.spot.rxCall().toString();
    }
    return taken;
}

} // namespace

class TestPskrFeed : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qRegisterMetaType<ReceivedSpots>();
        // A skip in initTestCase() skips the whole class, including the tests that read only
        // addresses and payloads and need no broker.
        if (!QFile::exists(QStringLiteral("/usr/sbin/mosquitto")))
            QSKIP("Debian's mosquitto is not installed (scripts/install-deps.sh)");
    }

    void subscribesToTheCallAsSenderAndReceiver()
    {
        // Two modes times two roles make four filters. A plus sign stands for one level and # for
        // all that follow, so the second filter of each mode leaves the sender open. The call is
        // put in capitals because MQTT compares topics by case.
        QCOMPARE(Pskr::topicsOf(QStringLiteral("k1abc")),
                 (QStringList{QStringLiteral("pskr/filter/v2/+/WSPR/K1ABC/#"),
                              QStringLiteral("pskr/filter/v2/+/WSPR/+/K1ABC/#"),
                              QStringLiteral("pskr/filter/v2/+/FST4W/K1ABC/#"),
                              QStringLiteral("pskr/filter/v2/+/FST4W/+/K1ABC/#")}));
        // A call that would change the topic's levels or match others has none.
        for (const char *call : {"", "PJ4/K1ABC", "K1+", "K1ABC/#", "#"})
            QVERIFY2(Pskr::topicsOf(QLatin1String(call)).isEmpty(), call);
    }

    void readsBrokerAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("tls");
        // Rows that are not valid leave the other columns unused, since the test returns before it
        // reads them.
        QTest::newRow("default") << "mqtts://mqtt.pskreporter.info:1884" << true
                                 << "mqtt.pskreporter.info" << 1884 << true;
        // Without a port the scheme decides: 8883 for TLS and 1883 for plain, and an address with
        // no scheme counts as plain.
        QTest::newRow("mqtts") << "mqtts://broker.example" << true << "broker.example" << 8883
                               << true;
        QTest::newRow("mqtt") << "mqtt://127.0.0.1:1999" << true << "127.0.0.1" << 1999 << false;
        QTest::newRow("bare") << "broker.example" << true << "broker.example" << 1883 << false;
        // The brackets only keep the address's colons apart from the port; the host is given
        // without them.
        QTest::newRow("IPv6") << "mqtt://[::1]:1884" << true << "::1" << 1884 << false;
        QTest::newRow("bad port") << "mqtt://h:99999" << false << "" << 0 << false;
        QTest::newRow("empty") << "" << false << "" << 0 << false;
        QTest::newRow("path") << "mqtt://h/x y" << false << "" << 0 << false;
    }

    void readsBrokerAddresses()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const std::optional<Pskr::BrokerAddress> address = Pskr::BrokerAddress::of(text);
        QCOMPARE(address.has_value(), valid);
        if (!valid)
            return;
        // QTEST finds the expected value by the column's name and with the type of the member, so
        // the columns must be declared with exactly these types.
        QTEST(address->host, "host");
        QTEST(address->port, "port");
        QTEST(address->tls, "tls");
    }

    // A payload becomes the listing row of the same spot.
    void readsAPayloadAsTheListingsRow()
    {
        const Pskr::Reading reading =
            Pskr::readPayload(payload(7, "WSPR", "K1ABC", "G4XYZ"), QStringLiteral("K1ABC"));
        QCOMPARE(reading.refusal, Pskr::Refusal::None);
        QVERIFY(reading.spot);
        const Spot &spot = *reading.spot;
        QCOMPARE(spot.txCall(), u"K1ABC");
        // The payload's own locators are kept to six characters: FN42ab stays as it is, and the
        // receiver's IO91wm12 becomes IO91wm.
        QCOMPARE(spot.txGrid(), u"FN42ab");
        QCOMPARE(spot.rxCall(), u"G4XYZ");
        QCOMPARE(spot.rxGrid(), u"IO91wm");
        QCOMPARE(spot.hertz(), 14097052);
        QCOMPARE(spot.cell(SpotField::Frequency), u"14.097052");
        QCOMPARE(spot.snr(), -18);
        // The spot is dated with the start of the transmission, t_tx, and not with t, which is 110
        // seconds later.
        QCOMPARE(spot.time(), Now - Now % 120);
        // An empty distance would fail here as well, because an empty optional is never greater
        // than a number.
        QVERIFY(spot.km() > 5150 && spot.km() < 5350);
        QCOMPARE(reading.sequence, 7);
    }

    void refusesHostilePayloads_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<Pskr::Refusal>("refusal");
        // These bytes are not JSON either, so the expected reason shows that the size is judged
        // before any parsing.
        QTest::newRow("10 MB") << QByteArray(10 * 1024 * 1024, '{') << Pskr::Refusal::TooLarge;
        QTest::newRow("not JSON") << QByteArray("hello") << Pskr::Refusal::NotJson;
        // This is valid JSON, but a spot has to be an object; any other value is refused for the
        // same reason as text that cannot be parsed.
        QTest::newRow("an array") << QByteArray("[1,2]") << Pskr::Refusal::NotJson;
        QTest::newRow("no frequency")
            << QByteArray(R"({"md":"WSPR","rp":-5,"t":1,"sc":"K1ABC","rc":"G4XYZ"})")
            << Pskr::Refusal::MissingValue;
        // A number written as a string is not converted; it counts as missing.
        QTest::newRow("frequency a text")
            << QByteArray(R"({"f":"14097052","md":"WSPR","rp":-5,"t":1,"sc":"K1ABC","rc":"G4XYZ"})")
            << Pskr::Refusal::MissingValue;
        QTest::newRow("FT8") << payload(1, "FT8", "K1ABC", "G4XYZ") << Pskr::Refusal::OtherMode;
        // The user's call, K1ABC, is neither the sender nor the receiver. The payload is judged by
        // its own calls, whatever topic it came on.
        QTest::newRow("other calls")
            << payload(1, "WSPR", "W1AW", "G4XYZ") << Pskr::Refusal::OtherCall;
        QTest::newRow("negative frequency")
            << payload(1, "WSPR", "K1ABC", "G4XYZ", -5) << Pskr::Refusal::OutOfRange;
        QTest::newRow("report out of range")
            << payload(1, "WSPR", "K1ABC", "G4XYZ", 14097052, 500) << Pskr::Refusal::OutOfRange;
        // The values go into a spot whose line separates its cells with commas, so a call may not
        // hold one.
        QTest::newRow("call with a comma")
            << payload(1, "WSPR", "K1ABC", "G4,XYZ") << Pskr::Refusal::OutOfRange;
    }

    void refusesHostilePayloads()
    {
        // Inside this function the name now means the fetched bytes and hides the function
        // payload().
        QFETCH(QByteArray, payload);
        QFETCH(Pskr::Refusal, refusal);
        const Pskr::Reading reading = Pskr::readPayload(payload, QStringLiteral("K1ABC"));
        QCOMPARE(reading.refusal, refusal);
        // A refused payload leaves no spot behind, so a caller who looks only at the spot takes
        // nothing from it.
        QVERIFY(!reading.spot);
    }

    void takesTheCallsSpotsFromTheBroker_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("plain") << false;
        QTest::newRow("TLS") << true;
    }

    void takesTheCallsSpotsFromTheBroker()
    {
        QFETCH(bool, tls);
        // The certificate is its own authority: the feed is told to trust it.
        TestCertificate certificate;
        QVERIFY(certificate.isMade());
        MqttPeer broker(
            tls ? MqttPeer::Options{certificate.certFile(), certificate.keyFile(), {}, {}}
                : MqttPeer::Options{});
        QVERIFY2(broker.isRunning(), broker.log().constData());
        // With TLS the broker listens on another address, and the certificate's file is given to
        // the feed as the authority. The plain row gives none.
        PskrFeed feed(tls ? broker.tlsAddress() : broker.address(), QStringLiteral("K1ABC"),
                      tls ? certificate.certFile() : QString());
        QSignalSpy received(&feed, &PskrFeed::received);
        QSignalSpy states(&feed, &PskrFeed::stateChanged);
        feed.start();
        // A broker passes an ordinary message only to those subscribed at that moment, so anything
        // published before this would be lost and the test would wait in vain.
        QTRY_VERIFY_WITH_TIMEOUT(feed.isSubscribed(), 20000);

        // The call as sender and as receiver, in WSPR and FST4W; then what is not the call's,
        // or of another mode, and a hostile payload on the call's own topic.
        QVERIFY(
            broker.publish(topic("WSPR", "K1ABC", "G4XYZ"), payload(1, "WSPR", "K1ABC", "G4XYZ")));
        QVERIFY(broker.publish(topic("WSPR", "DL1ABC", "K1ABC"),
                               payload(2, "WSPR", "DL1ABC", "K1ABC")));
        QVERIFY(broker.publish(topic("FST4W", "K1ABC", "VK2XYZ"),
                               payload(3, "FST4W", "K1ABC", "VK2XYZ")));
        QVERIFY(
            broker.publish(topic("FT8", "K1ABC", "G4XYZ"), payload(4, "FT8", "K1ABC", "G4XYZ")));
        QVERIFY(
            broker.publish(topic("WSPR", "W1AW", "G4XYZ"), payload(5, "WSPR", "W1AW", "G4XYZ")));
        // K1ABCD begins with the user's call, but a topic level matches only as a whole, so this
        // spot must not come.
        QVERIFY(broker.publish(topic("WSPR", "K1ABCD", "G4XYZ"),
                               payload(6, "WSPR", "K1ABCD", "G4XYZ")));
        // Published on a topic the feed subscribes to, so unlike the three before it this one does
        // reach the feed and has to be refused there.
        QVERIFY(broker.publish(topic("WSPR", "K1ABC", "G4XYZ"), QByteArray(10 * 1024 * 1024, 'x')));
        // The same spot again (its sequence number): taken once.
        QVERIFY(
            broker.publish(topic("WSPR", "K1ABC", "G4XYZ"), payload(1, "WSPR", "K1ABC", "G4XYZ")));
        // A last one marks the end: QoS 0 keeps a publisher's order.
        QVERIFY(broker.publish(topic("WSPR", "K1ABC", "ZL1XYZ"),
                               payload(9, "WSPR", "K1ABC", "ZL1XYZ")));
        // Waiting for the last spot before comparing the list is what proves the absences:
        // anything wrongly taken would have arrived before it.
        QTRY_VERIFY_WITH_TIMEOUT(sequencesOf(received).contains(QLatin1String("K1ABC>ZL1XYZ")),
                                 20000);
        QCOMPARE(sequencesOf(received),
                 (QStringList{QStringLiteral("K1ABC>G4XYZ"), QStringLiteral("DL1ABC>K1ABC"),
                              QStringLiteral("K1ABC>VK2XYZ"), QStringLiteral("K1ABC>ZL1XYZ")}));
        // Only the 10 MB payload counts. The FT8, W1AW and K1ABCD spots are kept away by the
        // subscriptions, and the repeated spot is dropped without being counted as refused.
        QCOMPARE(feed.refused(), 1);
        const ReceivedSpot first = received.at(0).at(0).value<ReceivedSpots>().at(0);
        QCOMPARE(first.source, ReceiverSource::Pskr);
        // The receiver is named by the broker's host and port, which differs between the plain and
        // the TLS row.
        QCOMPARE(first.receiver,
                 QStringLiteral("127.0.0.1:%1").arg(tls ? broker.tlsPort() : broker.port()));
        feed.stop();
        QCOMPARE(states.last().at(0).toString(), QStringLiteral("Stopped the PSK Reporter feed"));
    }

    // A TLS broker whose certificate no trusted CA vouches for is never subscribed to; the
    // feed keeps trying (libmosquitto's thread gives up on a TLS failure, the feed does not).
    void refusesAnUntrustedBroker()
    {
        TestCertificate certificate;
        QVERIFY(certificate.isMade());
        MqttPeer broker({certificate.certFile(), certificate.keyFile(), {}, {}});
        QVERIFY2(broker.isRunning(), broker.log().constData());
        // The same kind of broker as in the TLS row above, but the feed is not told of the
        // certificate's file, so it has no reason to accept it.
        PskrFeed feed(broker.tlsAddress(), QStringLiteral("K1ABC"));
        // The first and the longest wait are set alike and short, so that a second try comes well
        // within the 30 seconds below.
        feed.setReconnectDelays(1, 1);
        QSignalSpy states(&feed, &PskrFeed::stateChanged);
        feed.start();
        // Counts the states that announce another try, anew at each call, because the spy goes on
        // filling while the test waits.
        const auto tries = [&states] {
            return std::count_if(states.cbegin(), states.cend(), [](const QList<QVariant> &state) {
                return state.at(0).toString().contains(QLatin1String("connecting again"));
            });
        };
        // One announcement would show only that the first connection failed; the second shows that
        // the feed did try again and goes on.
        QTRY_VERIFY_WITH_TIMEOUT(tries() >= 2, 30000);
        QVERIFY(!feed.isSubscribed());
        feed.stop();
    }

    void reconnectsAfterTheBrokerRestarts()
    {
        MqttPeer broker;
        QVERIFY2(broker.isRunning(), broker.log().constData());
        PskrFeed feed(broker.address(), QStringLiteral("K1ABC"));
        feed.setReconnectDelays(1, 2);
        QSignalSpy received(&feed, &PskrFeed::received);
        QSignalSpy states(&feed, &PskrFeed::stateChanged);
        feed.start();
        QTRY_VERIFY_WITH_TIMEOUT(feed.isSubscribed(), 20000);
        broker.stop();
        // The loss has to be noticed before the broker is started again. Otherwise the next wait
        // could be met by the old subscription, and the publish would go out too early.
        QTRY_VERIFY_WITH_TIMEOUT(!feed.isSubscribed(), 20000);
        QVERIFY(states.last().at(0).toString().contains(QLatin1String("lost")));
        // The feed keeps the address it was given at first, so the broker has to come back on the
        // same port.
        QVERIFY(broker.start());
        QTRY_VERIFY_WITH_TIMEOUT(feed.isSubscribed(), 30000);
        // The restarted broker is sent a new spot because being subscribed is only the feed's
        // word; its arrival shows that the subscription was made again and not just the
        // connection.
        QVERIFY(
            broker.publish(topic("WSPR", "K1ABC", "G4XYZ"), payload(1, "WSPR", "K1ABC", "G4XYZ")));
        QTRY_COMPARE_WITH_TIMEOUT(sequencesOf(received), QStringList{QStringLiteral("K1ABC>G4XYZ")},
                                  20000);
    }
};

// Runs the tests with a QCoreApplication and no display. The event loop is still needed, as the
// feed's signals and the waits above depend on it.
QTEST_GUILESS_MAIN(TestPskrFeed)
#include "tst_pskr_feed.moc"
