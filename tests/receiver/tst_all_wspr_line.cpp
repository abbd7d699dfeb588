// The ALL_WSPR.TXT line reader over every form wsprd and WSJT-X write, the lines it skips and
// the ones it refuses, and the spot a decode becomes.
#include "receiver/all_wspr_line.h"

#include "support/same_spot.h"

#include <QTest>

using namespace spotmira;

// Lets the enum be a column of a test table, which stores its values by meta type. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(spotmira::AllWspr::LineKind)

class TestAllWsprLine : public QObject {
    Q_OBJECT
private slots:
    void readsEveryForm_data()
    {
        // The columns after "line" are what readLine() must give: the call without angle brackets,
        // the frequency in whole hertz and the time in UTC. The same values are then checked again
        // on the spot made from the decode.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("dbm");
        QTest::addColumn<int>("snr");
        QTest::addColumn<int>("drift");
        QTest::addColumn<qint64>("hertz");
        QTest::addColumn<QString>("time");

        // wsprd 2.6's lines as `wsprd -a` wrote them for wsprsim's files.
        QTest::newRow("wsprd 2.6")
            << "261231 2358 -20 -0.02  10.1402000  K1ABC FN42 37           0  0.48  1  1    0  0 "
               "  1     1   759"
            << "K1ABC"
            << "FN42" << 37 << -20 << 0 << qint64(10140200) << "2026-12-31 23:58";
        QTest::newRow("wsprd 2.6, compound call")
            << "261231 2356 -22 -0.02  10.1402000  PJ4/K1ABC 37            0  0.39  1  1    0  "
               "0   0     1   714"
            << "PJ4/K1ABC"
            << "" << 37 << -22 << 0 << qint64(10140200) << "2026-12-31 23:56";
        // The brackets mark a call that wsprd looked up from its hash; they are taken off, and
        // what is inside is the call. The locator stays in capitals in the decode and changes only
        // when the spot is made.
        QTest::newRow("wsprd 2.6, hashed call")
            << "261231 2354 -22 -0.06  10.1402000  <PJ4/K1ABC> FK52UD 37   0  0.39  1  1    0  "
               "0   0     1   702"
            << "PJ4/K1ABC"
            << "FK52UD" << 37 << -22 << 0 << qint64(10140200) << "2026-12-31 23:54";
        // The frequency has a tenth of a hertz too many: 14.0970734 MHz is 14097073.4 Hz and
        // rounds down to 14097073. The line end must not spoil the last figure.
        QTest::newRow("CR LF, positive SNR and drift")
            << "270101 0002   3  0.41  14.0970734  W1XYZ FN31 23          -1  0.77  1  1    0  0 "
               "  0     1   812\r\n"
            << "W1XYZ"
            << "FN31" << 23 << 3 << -1 << qint64(14097073) << "2027-01-01 00:02";
        // wsprd before 2.2: the sync first, dt to a tenth, seven decimals of MHz.
        QTest::newRow("wsprd 2.0")
            << "190813 1840   3 -17  0.4   7.0401160  K1JT FN20 30            0     1    0"
            << "K1JT"
            << "FN20" << 30 << -17 << 0 << qint64(7040116) << "2019-08-13 18:40";
        // The WSPR program's: six decimals.
        QTest::newRow("WSPR 2.x")
            << "130917 1840  14 -24  0.9  10.140123  DL1ABC JO62 33  1     2    0"
            << "DL1ABC"
            << "JO62" << 33 << -24 << 1 << qint64(10140123) << "2013-09-17 18:40";
        // The line may end with the drift; the decoder's figures after it are optional.
        QTest::newRow("no decoder figures")
            << "261231 2358 -20 -0.02  10.1402000  K1ABC FN42 37  0"
            << "K1ABC"
            << "FN42" << 37 << -20 << 0 << qint64(10140200) << "2026-12-31 23:58";
        // Single tabs separate the fields here, so the reader may not rely on spaces or on fixed
        // columns.
        QTest::newRow("tabs, six-character locator")
            << "261231\t2358\t-20\t-0.02\t144.4891000\tK1ABC\tFN42ab\t10\t2"
            << "K1ABC"
            << "FN42ab" << 10 << -20 << 2 << qint64(144489100) << "2026-12-31 23:58";
        // 10.1402006 MHz is 10140200.6 Hz and rounds up to 10140201, where cutting off the
        // decimals would give 10140200.
        QTest::newRow("a tenth of a hertz rounds")
            << "261231 2358 -20 -0.02  10.1402006  K1ABC FN42 37  0"
            << "K1ABC"
            << "FN42" << 37 << -20 << 0 << qint64(10140201) << "2026-12-31 23:58";
    }

    void readsEveryForm()
    {
        QFETCH(QString, line);
        QFETCH(QString, call);
        QFETCH(QString, grid);
        QFETCH(int, dbm);
        QFETCH(int, snr);
        QFETCH(int, drift);
        QFETCH(qint64, hertz);
        QFETCH(QString, time);

        const AllWspr::Line read = AllWspr::readLine(line);
        QCOMPARE(read.kind, AllWspr::LineKind::Decode);
        // A line that is read must carry no refusal, so that a caller can tell the outcomes apart
        // by either member.
        QCOMPARE(read.refusal, QLatin1StringView());
        QCOMPARE(read.decode.call.toString(), call);
        QCOMPARE(read.decode.grid.toString(), grid);
        QCOMPARE(read.decode.dbm, dbm);
        QCOMPARE(read.decode.snr, snr);
        QCOMPARE(read.decode.drift, drift);
        QCOMPARE(read.decode.hertz, hertz);
        // The decode holds seconds since the epoch. They are formatted in UTC, so the result does
        // not depend on the time zone of the machine that runs the test.
        QCOMPARE(QDateTime::fromSecsSinceEpoch(read.decode.seconds, Qt::UTC)
                     .toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                 time);

        // The spot has the cells of the listing row of the same spot.
        SpotComposer composer;
        // The decode names only the sender, so the receiver's call and locator are handed in. The
        // result is optional, hence the check before it is used.
        const std::optional<Spot> spot =
            AllWspr::spotOf(read.decode, u"G4XYZ", u"IO91wm", composer);
        QVERIFY(spot);
        QCOMPARE(spot->txCall().toString(), call);
        // The locator as the listing writes it: the subsquare in small letters.
        QCOMPARE(spot->txGrid().toString(), grid.left(4) + grid.mid(4).toLower());
        QCOMPARE(spot->rxCall(), u"G4XYZ");
        QCOMPARE(spot->rxGrid(), u"IO91wm");
        QCOMPARE(spot->dbm(), dbm);
        QCOMPARE(spot->snr(), snr);
        QCOMPARE(spot->hertz(), hertz);
        QCOMPARE(spot->field(SpotField::DateTime).toString(), time);
        // Writes the spot as a line, reads that line back and compares the two; an empty text
        // means no difference. This catches a cell that is composed in a form the reader takes
        // otherwise.
        QCOMPARE(testing::spotDifference(*spot, Spot::fromLine(spot->line())), QString());
        // The line ends with a comma because its last cell is empty, and that cell must still be
        // written.
        QVERIFY(spot->line().endsWith(QLatin1Char(',')));
        QVERIFY(spot->km());
        // Without the sender's locator no distance can be worked out, and the spot then says 0 km
        // rather than having no value. The other rows all lie well over 100 km from IO91wm.
        if (grid.isEmpty())
            QCOMPARE(*spot->km(), 0);
        else
            QVERIFY(*spot->km() > 100);
    }

    // A decode of FN42 heard at IO91wm lies about 5,250 km off, as the listing gives it.
    void distanceIsTheListings()
    {
        const AllWspr::Line read =
            AllWspr::readLine(u"261231 2358 -20 -0.02  10.1402000  K1ABC FN42 37  0");
        SpotComposer composer;
        const std::optional<Spot> spot =
            AllWspr::spotOf(read.decode, u"G4XYZ", u"IO91wm", composer);
        QVERIFY(spot);
        // Comparing an optional with a number is false for "greater than" when it is empty, so a
        // missing distance fails here too.
        QVERIFY2(spot->km() > 5150 && spot->km() < 5350, qPrintable(spot->line()));
        // 37 dBm is 10^3.7 = 5011.9 mW, written as 5.012 W. The two checks below fix the plus sign
        // of the power and the six decimals of the frequency, one fewer than wsprd writes.
        QCOMPARE(spot->cell(SpotField::Watts), u"5.012");
        QCOMPARE(spot->cell(SpotField::Dbm), u"+37");
        QCOMPARE(spot->cell(SpotField::Frequency), u"10.140200");

        // wsprd writes a hashed call's locator in capitals, WSPRnet lists "FK52ud".
        const AllWspr::Line hashed =
            AllWspr::readLine(u"261231 2354 -22 -0.06  10.1402000  <PJ4/K1ABC> FK52UD 37   0");
        // The receiver's locator is given in the wrong case on purpose: both locators must come
        // out with the first two letters in capitals and the last two small.
        const std::optional<Spot> listed =
            AllWspr::spotOf(hashed.decode, u"G4XYZ", u"io91WM", composer);
        QVERIFY(listed);
        QCOMPARE(listed->txGrid(), u"FK52ud");
        QCOMPARE(listed->rxGrid(), u"IO91wm");
    }

    void skipsOrRefuses_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<AllWspr::LineKind>("kind");
        // For a refused line this is a part of the reason, not the whole text, so the wording may
        // change around it. Rows for skipped lines leave it empty, because skipping is no fault
        // and gives no reason.
        QTest::addColumn<QString>("refusal");
        const auto skipped = AllWspr::LineKind::Skipped;
        const auto refused = AllWspr::LineKind::Refused;

        // WSJT-X's own transmissions, in ALL_WSPR.TXT beside the decodes.
        QTest::newRow("WSJT-X Tx")
            << "261231 2358  Transmitting 14.0956 MHz:  K1ABC FN42 37  WSPR" << skipped << "";
        QTest::newRow("WSJT-X Tx, CR LF")
            << "261231 2358  Transmitting 10.1387 MHz:  K1ABC FN42 37  WSPR\r\n"
            << skipped << "";
        QTest::newRow("blank") << "   \r\n" << skipped << "";
        QTest::newRow("empty") << "" << skipped << "";

        QTest::newRow("garbage") << "hello world" << refused << "too few fields";
        QTest::newRow("bad date") << "261331 2358 -20 -0.02  10.1402000  K1ABC FN42 37  0"
                                  << refused << "date or time";
        QTest::newRow("bad time") << "261231 2460 -20 -0.02  10.1402000  K1ABC FN42 37  0"
                                  << refused << "date or time";
        // Every figure is in its range by itself; only the calendar shows that the date does not
        // exist.
        QTest::newRow("February 30th")
            << "260230 2358 -20 -0.02  10.1402000  K1ABC FN42 37  0" << refused << "date or time";
        QTest::newRow("SNR out of range")
            << "261231 2358 -200 -0.02  10.1402000  K1ABC FN42 37  0" << refused << "SNR";
        QTest::newRow("SNR with decimals")
            << "261231 2358 -20.5 -0.02  10.1402000  K1ABC FN42 37  0" << refused << "SNR";
        QTest::newRow("frequency of 0")
            << "261231 2358 -20 -0.02  0.0000000  K1ABC FN42 37  0" << refused << "frequency";
        // Eight decimals, one more than the seven that wsprd writes, are refused and not rounded.
        QTest::newRow("frequency too precise")
            << "261231 2358 -20 -0.02  10.14020001  K1ABC FN42 37  0" << refused << "frequency";
        QTest::newRow("twelve-digit frequency")
            << "261231 2358 -20 -0.02  994231000200  K1ABC FN42 37  0" << refused << "frequency";
        QTest::newRow("huge frequency")
            << "261231 2358 -20 -0.02  999999999.0  K1ABC FN42 37  0" << refused << "frequency";
        // The call follows the SNR at once. The figures at the end bring the line to ten fields,
        // so that it is not refused for having too few.
        QTest::newRow("no frequency")
            << "261231 2358 -20 K1ABC FN42 37  0 1 2 3" << refused << "no frequency";
        QTest::newRow("dt out of range")
            << "261231 2358 -20 -120.5  10.1402000  K1ABC FN42 37  0" << refused << "time offset";
        QTest::newRow("power out of range")
            << "261231 2358 -20 -0.02  10.1402000  K1ABC FN42 61  0" << refused << "power";
        QTest::newRow("negative power")
            << "261231 2358 -20 -0.02  10.1402000  K1ABC FN42 -3  0" << refused << "power";
        QTest::newRow("drift no number")
            << "261231 2358 -20 -0.02  10.1402000  K1ABC FN42 37  x  0.48" << refused << "drift";
        // Ends right after the power. Its eight fields are enough to pass the first count, so the
        // reason must be the missing drift.
        QTest::newRow("no drift") << "261231 2358 -20 -0.02  10.1402000  K1ABC FN42 37" << refused
                                  << "before the power and drift";
        // wsprd writes <...> when it has no call for the hash, so there is nobody to credit the
        // spot to.
        QTest::newRow("unresolved hash")
            << "261231 2354 -22 -0.06  10.1402000  <...> FK52UD 37   0  0.39  1  1    0  0   0 "
               "    1   702"
            << refused << "hash";
        // The first two letters of a locator go from A to R, so ZZ cannot be one.
        QTest::newRow("bad locator")
            << "261231 2358 -20 -0.02  10.1402000  K1ABC ZZ99 37  0" << refused << "locator";
        // Brackets are accepted around a whole call, as in <PJ4/K1ABC>, but not inside one.
        QTest::newRow("call of markup")
            << "261231 2358 -20 -0.02  10.1402000  <b>K1ABC FN42 37  0" << refused << "call";
        // The spot's line separates its cells with commas, so one inside a call would shift the
        // cells after it.
        QTest::newRow("call with a comma")
            << "261231 2358 -20 -0.02  10.1402000  K1,ABC FN42 37  0" << refused << "call";
        QTest::newRow("control character")
            << QStringLiteral("261231 2358 -20 -0.02  10.1402000  K1ABC\x1b FN42 37  0") << refused
            << "printable ASCII";
        QTest::newRow("not ASCII")
            << QStringLiteral("261231 2358 -20 -0.02  10.1402000  K1ÄBC FN42 37  0") << refused
            << "printable ASCII";
        QTest::newRow("too long") << QString(300, u'1') << refused << "longer";
        // Nine fields and 15 more make 24. The line stays far shorter than the 300 characters of
        // the row above, so the count of fields is what refuses it.
        QTest::newRow("too many fields")
            << QStringLiteral("261231 2358 -20 -0.02 10.1402000 K1ABC FN42 37 0") +
                   QStringLiteral(" 1").repeated(15)
            << refused << "more fields";
        // The figures after the drift may be left out, but those that are there must be numbers.
        QTest::newRow("figures not numbers")
            << "261231 2358 -20 -0.02  10.1402000  K1ABC FN42 37  0 abc" << refused << "figures";
    }

    void skipsOrRefuses()
    {
        QFETCH(QString, line);
        QFETCH(AllWspr::LineKind, kind);
        QFETCH(QString, refusal);
        const AllWspr::Line read = AllWspr::readLine(line);
        QCOMPARE(read.kind, kind);
        // The reason is compared only for refused lines, and is printed in full when the expected
        // part is not in it.
        if (kind == AllWspr::LineKind::Refused)
            QVERIFY2(QString(read.refusal).contains(refusal), read.refusal.data());
        else
            QVERIFY(read.refusal.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAllWsprLine)
#include "tst_all_wspr_line.moc"
