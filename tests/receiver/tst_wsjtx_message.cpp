// WSJT-X's UDP messages read from their bytes, and the spot a WSPR decode makes.
#include "map/geo.h"
#include "receiver/wsjtx_listener.h"
#include "receiver/wsjtx_message.h"
#include "support/same_spot.h"
#include "support/wsjtx_datagrams.h"

#include <QTimeZone>
#include <QtTest>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// Builds hand-made headers one field at a time. QDataStream is big-endian by default, so be32(2)
// gives the bytes 00 00 00 02. The stream is a temporary that is gone before the return, so
// nothing is left unwritten.
QByteArray be32(quint32 value)
{
    QByteArray bytes;
    QDataStream(&bytes, QIODevice::WriteOnly) << value;
    return bytes;
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// The receiving side that wsjtxSpot joins to a decode. The listing row expected further down takes
// K1ABC and FN42 from here, so changing either breaks that test.
WsjtxInstance station(const QString &id = QStringLiteral("WSJT-X"))
{
    WsjtxInstance instance;
    instance.id = id;
    instance.deCall = QStringLiteral("K1ABC");
    instance.deGrid = QStringLiteral("FN42");
    instance.hasStatus = true;
    return instance;
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data. The names and
// types given to QFETCH have to match the columns added there, or the run aborts.
class TestWsjtxMessage : public QObject {
    Q_OBJECT
private slots:
    void readsMessages_data();
    void readsMessages();
    void readsEveryField();
    void refusesBadDatagrams_data();
    void refusesBadDatagrams();
    void refusesEveryCutShortMessage_data();
    void refusesEveryCutShortMessage();
    void replayRequestIsAMessage();
    void decodeBecomesListingSpot();
    void slotAheadOfClockIsYesterday_data();
    void slotAheadOfClockIsYesterday();
    void refusesDecodesThatMakeNoSpot_data();
    void refusesDecodesThatMakeNoSpot();
};

void TestWsjtxMessage::readsMessages_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<quint32>("schema");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("body");
    for (const quint32 schema : {2u, 3u}) {
        // The id carries the schema number, RX2 or RX3, so readsMessages can rebuild the expected
        // id from the schema column alone.
        const WsjtxWriter w(QStringLiteral("RX%1").arg(schema), schema);
        const auto row = [&](const char *name, const QByteArray &bytes, Wsjtx::Type type,
                             int body) {
            QTest::addRow("%s, schema %u", name, schema) << bytes << schema << int(type) << body;
        };
        // Body: the variant's index (Other, Heartbeat, Status, WsprDecode, Clear, Close).
        row("heartbeat", w.heartbeat(), Wsjtx::Type::Heartbeat, 1);
        row("status", w.status(), Wsjtx::Type::Status, 2);
        row("WSPR decode", w.wsprDecode(), Wsjtx::Type::WsprDecode, 3);
        row("clear", w.clear(), Wsjtx::Type::Clear, 4);
        // Clear is read the same with or without a trailing window byte, so that byte must stay
        // optional.
        row("clear with its window", w.raw(3, QByteArray(1, '\2')), Wsjtx::Type::Clear, 4);
        row("close", w.close(), Wsjtx::Type::Close, 5);
        // Known types that carry nothing for WSPR: read as such, not refused.
        row("decode of another mode", w.raw(2, QByteArray(40, 'x')), Wsjtx::Type::Decode, 0);
        row("a Replay request", w.raw(7), Wsjtx::Type::Replay, 0);
        row("configure", w.raw(15), Wsjtx::Type::Configure, 0);
        // Later versions append fields; what comes after the fields read is left alone.
        row("status with fields of a later version", w.status() + QByteArray(30, '\1'),
            Wsjtx::Type::Status, 2);
        // Four more bytes after the last field that is read. A check that the datagram ends
        // exactly there would refuse this row.
        row("decode with fields of a later version", w.wsprDecode() + be32(7),
            Wsjtx::Type::WsprDecode, 3);
    }
}

void TestWsjtxMessage::readsMessages()
{
    QFETCH(QByteArray, datagram);
    QFETCH(quint32, schema);
    QFETCH(int, type);
    QFETCH(int, body);
    const Wsjtx::Reading reading = Wsjtx::read(datagram);
    // Checked before the fields, so that a refusal prints its reason instead of a puzzling
    // mismatch in the schema or the id.
    QVERIFY2(reading.ok(), qPrintable(reading.failure));
    QCOMPARE(reading.message.schema, schema);
    QCOMPARE(int(reading.message.type), type);
    QCOMPARE(reading.message.id, QStringLiteral("RX%1").arg(schema));
    // Comparing the index reports a wrong alternative as an ordinary failure, where std::get would
    // throw.
    QCOMPARE(int(reading.message.body.index()), body);
}

void TestWsjtxMessage::readsEveryField()
{
    // Nine characters but ten bytes in UTF-8. A reader that took the length for a count of
    // characters would lose its place in all the fields behind the id.
    const WsjtxWriter w(QStringLiteral("IC-7300 Ü"), 3);
    const auto beat = Wsjtx::read(w.heartbeat(3));
    QCOMPARE(beat.message.id, QStringLiteral("IC-7300 Ü"));
    QCOMPARE(std::get<Wsjtx::Heartbeat>(beat.message.body).maxSchema, 3u);
    QCOMPARE(std::get<Wsjtx::Heartbeat>(beat.message.body).version, QStringLiteral("2.6.1"));

    const auto status = Wsjtx::read(w.status(
        {50293000, QStringLiteral("FST4W"), QStringLiteral("DL1XYZ/P"), QStringLiteral("JO62qm")}));
    const auto &s = std::get<Wsjtx::Status>(status.message.body);
    QCOMPARE(s.dialHertz, quint64(50293000));
    QCOMPARE(s.mode, QStringLiteral("FST4W"));
    QCOMPARE(s.deCall, QStringLiteral("DL1XYZ/P"));
    QCOMPARE(s.deGrid, QStringLiteral("JO62qm"));

    // SNR, drift and power are all 32-bit integers, so they get different values here (-28, 2 and
    // 0) and two swapped fields would show. The negative ones also catch a reading as unsigned.
    WsjtxDecodeFields fields;
    fields.isNew = false;
    fields.time = QTime(23, 58);
    fields.snr = -28;
    fields.deltaTime = -1.5;
    fields.hertz = 50294512;
    fields.drift = 2;
    fields.call = QStringLiteral("<PJ4/K1ABC>");
    fields.grid = QStringLiteral("FK52um");
    fields.dbm = 0;
    fields.offAir = true;
    const auto decode = Wsjtx::read(w.wsprDecode(fields));
    QVERIFY2(decode.ok(), qPrintable(decode.failure));
    const auto &d = std::get<Wsjtx::WsprDecode>(decode.message.body);
    QCOMPARE(d.isNew, false);
    // 23:58 is 1438 minutes, so 86280000 ms.
    QCOMPARE(d.msecsSinceMidnight, quint32((23 * 60 + 58) * 60000));
    QCOMPARE(d.snr, -28);
    QCOMPARE(d.deltaTime, -1.5);
    QCOMPARE(d.hertz, quint64(50294512));
    QCOMPARE(d.drift, 2);
    // Reading keeps the angle brackets of a hashed call; they come off only when wsjtxSpot makes
    // the spot.
    QCOMPARE(d.call, QStringLiteral("<PJ4/K1ABC>"));
    QCOMPARE(d.grid, QStringLiteral("FK52um"));
    QCOMPARE(d.dbm, 0);
    QCOMPARE(d.offAir, true);

    // A null QByteArray (length 0xffffffff) is an empty text, as WSJT-X writes an unset one.
    const QByteArray nullGrid = w.message(10, [](QDataStream &out) {
        // Fields in the order they travel: new, slot time, SNR, time offset, frequency, drift,
        // call, locator, power, off air. The raw messages further down follow the same order, each
        // with one field spoilt.
        out << true << QTime(1, 2) << qint32(-5) << 0.1 << quint64(7040100) << qint32(0)
            << QByteArray("K1ABC") << QByteArray() << qint32(23) << false;
    });
    const auto none = Wsjtx::read(nullGrid);
    QVERIFY2(none.ok(), qPrintable(none.failure));
    // QString compares null and empty as equal, so this holds for either one.
    QCOMPARE(std::get<Wsjtx::WsprDecode>(none.message.body).grid, QString());
}

void TestWsjtxMessage::refusesBadDatagrams_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("reason");
    const WsjtxWriter w(QStringLiteral("RX1"), 2);
    const QByteArray decode = w.wsprDecode();
    // A copy, which detaches on the write below; decode itself stays whole for the oversized row
    // at the end.
    QByteArray badMagic = decode;
    badMagic[0] = '\xab';
    QTest::newRow("empty") << QByteArray() << "too short";
    QTest::newRow("three bytes") << QByteArray("\xad\xbc\xcb") << "too short";
    QTest::newRow("another magic") << badMagic << "magic number abbccbda";
    // Four bytes are enough for the magic number to be checked, so the failure has to name the
    // schema, the next field, and not the magic.
    QTest::newRow("magic alone") << be32(0xadbccbda) << "within the schema";
    QTest::newRow("schema 1") << WsjtxWriter(QStringLiteral("RX1"), 1).heartbeat()
                              << "unknown schema 1";
    QTest::newRow("schema 4") << WsjtxWriter(QStringLiteral("RX1"), 4).heartbeat()
                              << "unknown schema 4";
    // Type 15, Configure, is accepted above, which makes 16 the first number past the known types.
    QTest::newRow("type 16") << w.raw(16) << "unknown message type 16";
    QTest::newRow("type 0xffffffff") << w.raw(0xffffffff) << "unknown message type 4294967295";
    // A claimed length of about 2 GB with three bytes behind it. The length has to be held against
    // what is left before it is used to reserve or read anything.
    QTest::newRow("id longer than the datagram")
        << be32(0xadbccbda) + be32(2) + be32(0) + be32(0x7ffffff0) + "RX1"
        << "the id text is longer than the datagram";
    // The tightest case: a length of 4 with the three bytes of RX1 left. An off-by-one in the
    // bounds check shows here and not in the row above.
    QTest::newRow("id one byte longer than what is left")
        << be32(0xadbccbda) + be32(2) + be32(6) + be32(4) + "RX1"
        << "the id text is longer than the datagram";
    // 0xfffffffe is one below the marker of a null text, so it must count as a length and be
    // refused, not be read as empty.
    QTest::newRow("call longer than the datagram") << w.message(10, [](QDataStream &out) {
        out << true << QTime(1, 2) << qint32(-5) << 0.1 << quint64(7040100) << qint32(0)
            << quint32(0xfffffffe) << "K1ABC";
    }) << "the call text is longer than the datagram";
    // The bytes ff and fe occur nowhere in valid UTF-8. The text is refused rather than taken with
    // replacement characters.
    QTest::newRow("call not UTF-8") << w.message(10, [](QDataStream &out) {
        out << true << QTime(1, 2) << qint32(-5) << 0.1 << quint64(7040100) << qint32(0)
            << QByteArray("K1\xff\xfe") << QByteArray() << qint32(23) << false;
    }) << "the call text is not UTF-8";
    // A day has 86400000 ms, so 86399999 is the last valid slot time and this is the first one
    // past it.
    QTest::newRow("slot time past the day") << w.message(10, [](QDataStream &out) {
        out << true << quint32(86400000) << qint32(-5) << 0.1 << quint64(7040100) << qint32(0)
            << QByteArray("K1ABC") << QByteArray() << qint32(23) << false;
    }) << "the slot time is not a time of day";
    // QDataStream writes a null QTime as 0xffffffff, which the same range check turns away.
    QTest::newRow("null slot time")
        << w.wsprDecode(
               {true, QTime(), -5, 0.1, 7040100, 0, QStringLiteral("K1ABC"), {}, 23, false})
        << "the slot time is not a time of day";
    // Extra bytes behind a decode are otherwise ignored, so only the size can be the reason here.
    // Padding by the whole limit puts the total over it, whatever its value.
    QTest::newRow("oversized") << decode + QByteArray(Wsjtx::MostDatagramBytes, '\0')
                               << "an oversized datagram";
}

void TestWsjtxMessage::refusesBadDatagrams()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, reason);
    const Wsjtx::Reading reading = Wsjtx::read(datagram);
    QVERIFY(!reading.ok());
    // Rows hold a part of the text, enough to tell which check refused the datagram without fixing
    // the full wording.
    QVERIFY2(reading.failure.contains(reason), qPrintable(reading.failure));
    // Some rows fail well after the id was read, such as the bad call texts. Even then no
    // half-read message may come back.
    QCOMPARE(reading.message.id, QString());
}

void TestWsjtxMessage::refusesEveryCutShortMessage_data()
{
    QTest::addColumn<QByteArray>("whole");
    for (const quint32 schema : {2u, 3u}) {
        const WsjtxWriter w(QStringLiteral("RX1"), schema);
        QTest::addRow("heartbeat, schema %u", schema) << w.heartbeat();
        // Cut right after the locator, the last status field that is read; the 4 is the length of
        // FN42. With the later fields left on, a cut among them would still read well and the test
        // would fail.
        QTest::addRow("status, schema %u", schema)
            << w.status().left(w.status().indexOf("FN42") + 4);
        QTest::addRow("WSPR decode, schema %u", schema) << w.wsprDecode();
    }
}

// Every field up to the last one read, cut anywhere, is refused: none is taken as a default.
void TestWsjtxMessage::refusesEveryCutShortMessage()
{
    QFETCH(QByteArray, whole);
    // The whole message has to read first, or the refusals below would prove nothing about the
    // cuts.
    QVERIFY(Wsjtx::read(whole).ok());
    for (qsizetype size = 0; size < whole.size(); ++size) {
        const Wsjtx::Reading reading = Wsjtx::read(whole.left(size));
        QVERIFY2(!reading.ok(), qPrintable(QStringLiteral("%1 bytes taken").arg(size)));
        // Just these three reasons fit a cut. Any other, such as an unknown type, would mean that
        // missing bytes had been read as a value.
        QVERIFY2(reading.failure.contains(QLatin1String("too short")) ||
                     reading.failure.contains(QLatin1String("ends within")) ||
                     reading.failure.contains(QLatin1String("longer than the datagram")),
                 qPrintable(reading.failure));
    }
}

void TestWsjtxMessage::replayRequestIsAMessage()
{
    const Wsjtx::Reading reading = Wsjtx::read(Wsjtx::replayRequest(QStringLiteral("RX 2")));
    QVERIFY(reading.ok());
    QCOMPARE(reading.message.type, Wsjtx::Type::Replay);
    QCOMPARE(reading.message.schema, 2u);
    QCOMPARE(reading.message.id, QStringLiteral("RX 2"));
    // Equal byte for byte to a bare type 7 message, so the request carries a header and no body.
    QCOMPARE(Wsjtx::replayRequest(QStringLiteral("RX 2")),
             WsjtxWriter(QStringLiteral("RX 2"), 2).raw(7));
}

void TestWsjtxMessage::decodeBecomesListingSpot()
{
    Wsjtx::WsprDecode decode;
    // 12:34 is 754 minutes, so 45240000 ms; the clock given below stands at 12:36:10 the same day.
    decode.msecsSinceMidnight = (12 * 60 + 34) * 60000;
    decode.snr = -21;
    decode.hertz = 14097063;
    decode.drift = -1;
    decode.call = QStringLiteral("G4XYZ");
    decode.grid = QStringLiteral("IO91");
    decode.dbm = 37;
    decode.offAir = true;
    const WsjtxSpotReading reading =
        wsjtxSpot(decode, station(QStringLiteral("RX1")), utc(2027, 1, 1, 12, 36, 10));
    QVERIFY2(reading.spot, qPrintable(reading.failure));
    const ReceivedSpot &got = *reading.spot;
    const int km =
        int(std::llround(greatCircleKm(*locatorCentre(u"IO91"), *locatorCentre(u"FN42"))));
    // Pins the distance itself. Without it, a change in the geometry would move both sides of the
    // comparison and go unseen.
    QCOMPARE(km, 5194);
    // The twelve cells of WSPRnet's listing row of the same spot.
    QCOMPARE(got.spot.line(), QStringLiteral("2027-01-01 12:34,G4XYZ,14.097063,-21,-1,IO91,+37,"
                                             "5.012,K1ABC,FN42,5194,3227,"));
    // The line has to read back into the same spot, so writing a listing row loses nothing.
    QVERIFY(spotDifference(got.spot, Spot::fromLine(got.spot.line())).isEmpty());
    QCOMPARE(*got.spot.time(), utc(2027, 1, 1, 12, 34).toSecsSinceEpoch());
    QCOMPARE(*got.spot.hertz(), qint64(14097063));
    QCOMPARE(got.spot.rxCall().toString(), QStringLiteral("K1ABC"));
    QCOMPARE(*got.spot.km(), 5194);
    QCOMPARE(got.source, ReceiverSource::Wsjtx);
    QCOMPARE(got.receiver, QStringLiteral("RX1"));
    QCOMPARE(got.offAir, true);

    // A type 3 message: the hashed call without its brackets, the locator as listed.
    decode.call = QStringLiteral("<PJ4/K1ABC>");
    decode.grid = QStringLiteral("FK52UM");
    WsjtxInstance lower = station();
    // Case is settled on the way into the spot: first pair upper, last pair lower, so fn42ab
    // becomes FN42ab and FK52UM becomes FK52um.
    lower.deGrid = QStringLiteral("fn42ab");
    const WsjtxSpotReading hashed = wsjtxSpot(decode, lower, utc(2027, 1, 1, 12, 36, 10));
    QVERIFY2(hashed.spot, qPrintable(hashed.failure));
    QCOMPARE(hashed.spot->spot.txCall().toString(), QStringLiteral("PJ4/K1ABC"));
    QCOMPARE(hashed.spot->spot.txGrid().toString(), QStringLiteral("FK52um"));
    QCOMPARE(hashed.spot->spot.rxGrid().toString(), QStringLiteral("FN42ab"));
    QVERIFY(*hashed.spot->spot.km() > 2500);
}

// A slot carries a time of day but no date. One later than the clock's time of day in UTC belongs
// to the day before: 23:58 seen at 00:00:05 on 1 January is 31 December of the old year.
void TestWsjtxMessage::slotAheadOfClockIsYesterday_data()
{
    QTest::addColumn<QTime>("slot");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("time");
    QTest::newRow("just after midnight, the last slot of the day before")
        << QTime(23, 58) << utc(2027, 1, 1, 0, 0, 5) << "2026-12-31 23:58";
    QTest::newRow("a replay after midnight")
        << QTime(22, 10) << utc(2027, 1, 1, 0, 1) << "2026-12-31 22:10";
    QTest::newRow("the first slot of the day")
        << QTime(0, 0) << utc(2027, 1, 1, 0, 1, 50) << "2027-01-01 00:00";
    QTest::newRow("a slot earlier today")
        << QTime(9, 2) << utc(2027, 3, 1, 9, 3, 50) << "2027-03-01 09:02";
    // 2028 is a leap year, so a day back from 1 March is 29 February.
    QTest::newRow("across the end of February")
        << QTime(23, 50) << utc(2028, 3, 1, 0, 2) << "2028-02-29 23:50";
}

void TestWsjtxMessage::slotAheadOfClockIsYesterday()
{
    QFETCH(QTime, slot);
    QFETCH(QDateTime, now);
    QFETCH(QString, time);
    Wsjtx::WsprDecode decode;
    decode.msecsSinceMidnight = quint32(slot.msecsSinceStartOfDay());
    decode.call = QStringLiteral("G4XYZ");
    decode.hertz = 7040100;
    // The clock's local zone plays no part.
    const WsjtxSpotReading reading =
        wsjtxSpot(decode, station(), now.toTimeZone(QTimeZone("Pacific/Auckland")));
    QVERIFY2(reading.spot, qPrintable(reading.failure));
    QCOMPARE(reading.spot->spot.cell(1), time);
}

void TestWsjtxMessage::refusesDecodesThatMakeNoSpot_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<quint64>("hertz");
    QTest::addColumn<qint32>("dbm");
    QTest::addColumn<qint32>("snr");
    // The frequency needs its cast: a row value must have exactly the type of its column, and a
    // plain literal is an int.
    QTest::newRow("no call") << QString() << quint64(7040100) << 23 << -20;
    QTest::newRow("blank call") << QStringLiteral("  ") << quint64(7040100) << 23 << -20;
    // Taking off the brackets leaves only dots, which must not pass for a call.
    QTest::newRow("a call not yet heard in full")
        << QStringLiteral("<...>") << quint64(7040100) << 23 << -20;
    QTest::newRow("empty brackets") << QStringLiteral("<>") << quint64(7040100) << 23 << -20;
    QTest::newRow("power beyond a listing's")
        << QStringLiteral("K1ABC") << quint64(7040100) << 400 << -20;
    QTest::newRow("SNR beyond a listing's")
        << QStringLiteral("K1ABC") << quint64(7040100) << 23 << -2000000;
    // As a signed 64-bit number this would be -1, so the range has to be checked with that
    // conversion in mind.
    QTest::newRow("frequency beyond any band")
        << QStringLiteral("K1ABC") << quint64(0xffffffffffffffff) << 23 << -20;
}

void TestWsjtxMessage::refusesDecodesThatMakeNoSpot()
{
    QFETCH(QString, call);
    QFETCH(quint64, hertz);
    QFETCH(qint32, dbm);
    QFETCH(qint32, snr);
    Wsjtx::WsprDecode decode;
    decode.call = call;
    decode.hertz = hertz;
    decode.dbm = dbm;
    decode.snr = snr;
    // The locator stays unset in every row. slotAheadOfClockIsYesterday gets a spot without one,
    // so that is not what refuses these.
    const WsjtxSpotReading reading = wsjtxSpot(decode, station(), utc(2027, 1, 1, 1, 0));
    QVERIFY(!reading.spot);
    QVERIFY(!reading.failure.isEmpty());
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestWsjtxMessage)
#include "tst_wsjtx_message.moc"
