// The ALL_WSPR.TXT follower over real files: from the end at start, appended lines, a last
// line completed later, truncation, replacement, a file that comes later; and over the file
// that WSJT-X's own wsprd writes for a transmission wsprsim made.
#include "receiver/all_wspr_follower.h"
#include "support/wsprd_decode.h"

#include "platform/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// The three decode lines have the same length, so a position in one file of them falls on the same
// column in another. In this line byte 30 lies inside the frequency, after "10.1402", and byte 50
// in the padding after the power; those are the places where it is cut below.
const QByteArray Decode1 = "261231 2358 -20 -0.02  10.1402000  K1ABC FN42 37           0  0.48  "
                           "1  1    0  0   1     1   759\n";
const QByteArray Decode2 = "261231 2358 -17  0.11  14.0970700  G4XYZ IO91 23           1  0.61  "
                           "1  1    0  0   1     1   801\n";
// The latest of the decodes, 2027-01-01 00:00, five minutes before m_clock. A spot dated ahead of
// the follower's clock is refused, so these dates and the clock must be moved together.
const QByteArray Decode3 = "270101 0000  -5  0.20   7.0401000  DL1ABC JO62 30          0  0.71  "
                           "1  1    0  0   1     1   850\n";
const QByteArray TxLine = "270101 0002  Transmitting 14.0956 MHz:  W1AW FN31 37  WSPR\n";

// Adds bytes without touching what is there. The file closes on return, which flushes Qt's buffer,
// so a poll() right after the call finds them.
bool append(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size();
}

// Empties the existing file in place, so the path goes on naming the same file; a replacement
// needs a rename instead. With empty bytes it makes an empty file, for the tests where the file
// must exist before start().
bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The transmitters' calls of the spots of every `received`, in order.
QStringList callsOf(const QSignalSpy &spy)
{
    // Each row of the spy is one emission and its first argument a batch of spots. The batches are
    // flattened, so a test holds however the lines are split over signals, while order and repeats
    // stay visible.
    QStringList calls;
    for (const QList<QVariant> &arguments : spy) {
        for (const ReceivedSpot &spot : arguments.at(0).value<ReceivedSpots>())
            calls << spot.spot.txCall().toString();
    }
    return calls;
}

} // namespace

class TestAllWsprFollower : public QObject {
    Q_OBJECT
private slots:
    // QSignalSpy keeps signal arguments as QVariants, so the type has to be registered before the
    // first spy is made.
    void initTestCase() { qRegisterMetaType<ReceivedSpots>(); }

    void startsAtTheEndAndReadsAppendedLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ALL_WSPR.TXT"));
        QVERIFY(write(path, Decode1 + Decode2));
        AllWsprFollower follower(path, QStringLiteral("G0AAA"), QStringLiteral("IO91wm"));
        follower.setClock(&m_clock);
        QSignalSpy received(&follower, &AllWsprFollower::received);
        // Here the follower's own timer must do the looking, so the interval is short. Tests that
        // call poll() themselves have the result as soon as it returns.
        follower.setPollInterval(20);
        follower.start();
        QVERIFY(append(path, Decode3 + TxLine));
        // K1ABC and G4XYZ were in the file before start() and must not appear. QTRY_COMPARE runs
        // the event loop while it waits; without that the timer would not fire.
        QTRY_COMPARE(callsOf(received), QStringList{QStringLiteral("DL1ABC")});
        const ReceivedSpot spot = received.at(0).at(0).value<ReceivedSpots>().at(0);
        QCOMPARE(spot.source, ReceiverSource::AllWspr);
        QCOMPARE(spot.receiver, path);
        QVERIFY(!spot.offAir);
        QCOMPARE(spot.spot.rxCall(), u"G0AAA");
        QCOMPARE(spot.spot.rxGrid(), u"IO91wm");
        QCOMPARE(spot.spot.txGrid(), u"JO62");
        QCOMPARE(spot.spot.dbm(), 30);
        QCOMPARE(spot.spot.snr(), -5);
        // The transmission line came in the same append as the decode: it counts as skipped, makes
        // no spot and is not taken for a broken decode.
        QCOMPARE(follower.skippedLines(), 1);
        QCOMPARE(follower.refusedLines(), 0);
    }

    // Only whole lines are read: the rest of a line comes at a later look.
    void readsALastLineOnceItIsWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ALL_WSPR.TXT"));
        QVERIFY(write(path, {}));
        AllWsprFollower follower(path, QStringLiteral("G0AAA"), QStringLiteral("IO91"));
        follower.setClock(&m_clock);
        QSignalSpy received(&follower, &AllWsprFollower::received);
        follower.start();
        QVERIFY(append(path, Decode1.left(30)));
        follower.poll();
        QVERIFY(append(path, Decode1.mid(30, 20)));
        // The file now holds 50 bytes, everything up to the power, but no newline, so neither poll
        // may give a spot.
        follower.poll();
        QCOMPARE(received.size(), 0);
        // Ends the first line and begins the next with "261231 235", cut within the time. One poll
        // must give K1ABC and leave those ten bytes for later: dropping them would lose G4XYZ, and
        // reading them as a line would raise the refused count.
        QVERIFY(append(path, Decode1.mid(50) + Decode2.left(10)));
        follower.poll();
        QCOMPARE(callsOf(received), QStringList{QStringLiteral("K1ABC")});
        QVERIFY(append(path, Decode2.mid(10)));
        follower.poll();
        QCOMPARE(callsOf(received),
                 (QStringList{QStringLiteral("K1ABC"), QStringLiteral("G4XYZ")}));
        QCOMPARE(follower.refusedLines(), 0);
    }

    // A line being written when the follower starts is not read as a line of its own.
    void passesOverTheRestOfALineBegunBeforeStart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ALL_WSPR.TXT"));
        // Cut right after "G4XYZ", so the follower starts in the middle of a line. The rest begins
        // with the locator and could not be read as a decode; the refused count of 0 below shows
        // that it was never tried as one.
        QVERIFY(write(path, Decode1 + Decode2.left(40)));
        AllWsprFollower follower(path, QStringLiteral("G0AAA"), QStringLiteral("IO91"));
        follower.setClock(&m_clock);
        QSignalSpy received(&follower, &AllWsprFollower::received);
        follower.start();
        QVERIFY(append(path, Decode2.mid(40) + Decode3));
        follower.poll();
        QCOMPARE(callsOf(received), QStringList{QStringLiteral("DL1ABC")});
        QCOMPARE(follower.refusedLines(), 0);
    }

    void readsATruncatedFileFromItsStart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ALL_WSPR.TXT"));
        QVERIFY(write(path, Decode1 + Decode2));
        AllWsprFollower follower(path, QStringLiteral("G0AAA"), QStringLiteral("IO91"));
        follower.setClock(&m_clock);
        QSignalSpy received(&follower, &AllWsprFollower::received);
        QSignalSpy states(&follower, &AllWsprFollower::stateChanged);
        follower.start();
        // Cleared as WSJT-X's "Erase ALL_WSPR.TXT" does, then one decode shorter than before.
        QVERIFY(write(path, Decode3));
        // Two lines had been passed over at start and the file is now one line long, so the old
        // position lies past its end. Reading on from there would not find DL1ABC.
        follower.poll();
        QCOMPARE(callsOf(received), QStringList{QStringLiteral("DL1ABC")});
        QVERIFY(states.last().at(0).toString().contains(QLatin1String("truncated")));
    }

    void readsAReplacedFileFromItsStart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ALL_WSPR.TXT"));
        QVERIFY(write(path, Decode1));
        AllWsprFollower follower(path, QStringLiteral("G0AAA"), QStringLiteral("IO91"));
        follower.setClock(&m_clock);
        QSignalSpy received(&follower, &AllWsprFollower::received);
        QSignalSpy states(&follower, &AllWsprFollower::stateChanged);
        follower.start();
        // A new file moved over the old one, longer than the old one was.
        const QString other = dir.filePath(QStringLiteral("new.txt"));
        // Three lines against one before: the file has only grown, so its size cannot tell a
        // replacement from an append. Reading on from the old position, one line in, would begin
        // at DL1ABC and miss G4XYZ.
        QVERIFY(write(other, Decode2 + Decode3 + Decode1));
        // The C function puts the new file over the existing one in one step, where
        // QFile::rename() fails if the target exists.
        QVERIFY(::rename(QFile::encodeName(other).constData(),
                         QFile::encodeName(path).constData()) == 0);
        follower.poll();
        QCOMPARE(callsOf(received), (QStringList{QStringLiteral("G4XYZ"), QStringLiteral("DL1ABC"),
                                                 QStringLiteral("K1ABC")}));
        QVERIFY(states.last().at(0).toString().contains(QLatin1String("replaced")));
        // Followed on from there.
        QVERIFY(append(path, Decode3));
        follower.poll();
        // Three spots from the new file and one appended make 4. DL1ABC's line is the same as one
        // already read and still counts, so equal lines are not dropped as duplicates.
        QCOMPARE(callsOf(received).size(), 4);
    }

    // A file that is not there at start, or goes and comes again, is read from its start.
    void waitsForAFileThatIsNotThere()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ALL_WSPR.TXT"));
        AllWsprFollower follower(path, QStringLiteral("G0AAA"), QStringLiteral("IO91"));
        follower.setClock(&m_clock);
        QSignalSpy received(&follower, &AllWsprFollower::received);
        QSignalSpy states(&follower, &AllWsprFollower::stateChanged);
        // The missing file is reported from within start(), so the spy on the states has to be in
        // place before this call.
        follower.start();
        QVERIFY(states.last().at(0).toString().startsWith(QLatin1String("Waiting for")));
        QVERIFY(write(path, Decode1));
        follower.poll();
        QCOMPARE(callsOf(received), QStringList{QStringLiteral("K1ABC")});
        QVERIFY(QFile::remove(path));
        // Lets the follower see that the file is gone. The next file is exactly as long as the one
        // removed, so without this look its size would show nothing new.
        follower.poll();
        QVERIFY(states.last().at(0).toString().startsWith(QLatin1String("Waiting for")));
        QVERIFY(write(path, Decode2));
        follower.poll();
        QCOMPARE(callsOf(received),
                 (QStringList{QStringLiteral("K1ABC"), QStringLiteral("G4XYZ")}));
        follower.stop();
        QVERIFY(states.last().at(0).toString().startsWith(QLatin1String("Stopped")));
    }

    // Garbage lines, an endless line and a spot dated ahead of the clock are refused and
    // counted, told once a minute, and the decodes around them still come.
    void refusesHostileLinesAndTellsThemOnceAMinute()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ALL_WSPR.TXT"));
        QVERIFY(write(path, {}));
        AllWsprFollower follower(path, QStringLiteral("G0AAA"), QStringLiteral("IO91"));
        // A clock of this test's own, set to the same moment, because it is moved forward below
        // and m_clock is shared by the other tests.
        FixedClock clock(m_clock.nowLocal());
        follower.setClock(&clock);
        QSignalSpy received(&follower, &AllWsprFollower::received);
        QSignalSpy states(&follower, &AllWsprFollower::stateChanged);
        follower.start();
        const QByteArray ahead = "270101 0300  -5  0.20   7.0401000  DL1ABC JO62 30  0\n";
        // The length 3 is given because the bytes begin with a NUL, where a QByteArray made from a
        // plain C string would end.
        QVERIFY(append(path, "garbage\n" + Decode1 + QByteArray(100000, 'x') + "\n" + ahead +
                                 QByteArray("\x00\xff\n", 3) + Decode2));
        follower.poll();
        QCOMPARE(callsOf(received),
                 (QStringList{QStringLiteral("K1ABC"), QStringLiteral("G4XYZ")}));
        // The four are "garbage", the 100000 x's, the spot dated 03:00 while the clock says 00:05,
        // and the two bytes that are no text.
        QCOMPARE(follower.refusedLines(), 4);
        // Holds the spy by reference, so each call counts anew over the states told so far.
        const auto refusals = [&states] {
            return std::count_if(states.cbegin(), states.cend(), [](const QList<QVariant> &state) {
                return state.at(0).toString().contains(QLatin1String("refused"));
            });
        };
        QCOMPARE(refusals(), 1);
        QVERIFY(append(path, "more garbage\n"));
        follower.poll();
        // The fifth refusal is counted but not yet told, as the clock has not moved since the
        // first telling.
        QCOMPARE(refusals(), 1);
        clock.advanceSeconds(61);
        // Nothing was added to the file: with 61 seconds gone, the poll alone tells the refusal
        // held back, with the total of 4 + 1.
        follower.poll();
        QCOMPARE(refusals(), 2);
        QVERIFY(states.last().at(0).toString().contains(QLatin1String("5 refused in all")));
    }

    // wsprsim makes a transmission, WSJT-X's wsprd decodes it into ALL_WSPR.TXT, and the
    // follower finds the decoded spot there.
    void followsWhatWsprdDecodes_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("snr");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("dbm");
        QTest::newRow("call grid power") << "K1ABC FN42 37" << -24 << "K1ABC"
                                         << "FN42" << 37;
        // A message with a compound call carries no locator, so the spot's grid must be empty.
        QTest::newRow("compound call") << "PJ4/K1ABC 33" << -20 << "PJ4/K1ABC"
                                       << "" << 33;
    }

    void followsWhatWsprdDecodes()
    {
        QFETCH(QString, message);
        QFETCH(int, snr);
        QFETCH(QString, call);
        QFETCH(QString, grid);
        QFETCH(int, dbm);
        if (!wsprToolsInstalled())
            QSKIP("WSJT-X's wsprsim and wsprd are not installed (scripts/install-deps.sh)");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ALL_WSPR.TXT"));
        // m_clock is not set here, because the slot is dated with the real time. The file does not
        // exist yet, so whatever wsprd writes is read from its start.
        AllWsprFollower follower(path, QStringLiteral("G0AAA"), QStringLiteral("IO91wm"));
        QSignalSpy received(&follower, &AllWsprFollower::received);
        follower.setPollInterval(50);
        follower.start();

        // wsprd takes the slot's date and time from the file's name: the last even minute.
        QDateTime slot = QDateTime::currentDateTimeUtc();
        // Goes back to the start of the two-minute slot: 12:35:42 loses 1 * 60 + 42 seconds and
        // becomes 12:34:00.
        slot = slot.addSecs(-(slot.time().minute() % 2) * 60 - slot.time().second());
        const QString decoded =
            decodeWithWsprd(dir.path(), slot.toString(QStringLiteral("yyMMdd_HHmm")), message, snr);
        // An empty text means success; any other is the reason and becomes the failure message.
        QVERIFY2(decoded.isEmpty(), qPrintable(decoded));
        QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), 20000);
        const ReceivedSpots spots = received.at(0).at(0).value<ReceivedSpots>();
        QCOMPARE(spots.size(), 1);
        const Spot &spot = spots.at(0).spot;
        QCOMPARE(spot.txCall().toString(), call);
        QCOMPARE(spot.txGrid().toString(), grid);
        QCOMPARE(spot.dbm(), dbm);
        // The SNR is wsprd's estimate from a noisy signal, so 3 dB either way is allowed. Its
        // presence is tested first, since an empty optional must not be dereferenced.
        QVERIFY2(spot.snr() && std::abs(*spot.snr() - snr) <= 3, qPrintable(spot.line()));
        QCOMPARE(spot.field(SpotField::DateTime).toString(),
                 slot.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        // wsprsim's transmission is 1.5 kHz above its dial of 10.1387 MHz.
        QVERIFY2(spot.hertz() && std::abs(*spot.hertz() - 10140200) < 200, qPrintable(spot.line()));
        QCOMPARE(spot.rxCall(), u"G0AAA");
        // A spot with no band gives an empty name here, so the comparison fails with a message
        // instead of dereferencing nothing.
        QCOMPARE(spot.band() ? spot.band()->name : std::string_view(), std::string_view("30 m"));
    }

private:
    // The decodes' time, a minute after the last of them.
    FixedClock m_clock{QDateTime(QDate(2027, 1, 1), QTime(0, 5), Qt::UTC)};
};

QTEST_GUILESS_MAIN(TestAllWsprFollower)
#include "tst_all_wspr_follower.moc"
