/*
 * Checks how spots are kept as text: the sorted list, the reading and writing of files, the
 * own-spot line with its list, and the names of the files. Each test that touches the disk makes
 * its own QTemporaryDir, removed when the test returns, so no files pass between tests. The
 * regional locale is the one thing they share: initTestCase sets it before the other tests run,
 * and the dates in the own-spot lines follow it. Files are prepared and inspected as raw bytes by
 * two helpers, so that TextFile is not judged by its own reading or writing.
 */
#include "platform/date_time_text.h"
#include "spots/my_spots.h"
#include "spots/run_context.h"
#include "spots/sorted_text_list.h"
#include "spots/text_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace spotmira;

namespace {

// A file that cannot be opened reads as empty. The callers expect some content, so that still
// fails their comparison. Without the Text flag the line ends arrive unchanged on every platform.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A failed QVERIFY here marks the test as failed but leaves only this helper; the caller goes on.
// The file is closed on return, so the bytes are written out before the caller reads them.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The blanks around some cells are there to tell the two own-spot forms apart: one trims them, the
// other keeps them.
const QString SpotText = QStringLiteral(
    "2026-12-15 10:02, Q1ABC ,14.097100, -12 ,0,AB12,37,5.012, Q2XYZ ,CD34, 1234 ,767,");

// The own-spot line of a spot line's spot.
QString own(const QString &line, bool allBandsView)
{
    return MySpotsLine(Spot::fromLine(line), allBandsView);
}

} // namespace

class TestSpotFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Fixes day/month/year, so that "15/12/2026" is expected whatever the machine's own
        // locale.
        DateTimeText::setRegionalLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    void sortedListKeepsOrderAndDropsCaseDuplicates()
    {
        SortedTextList list;
        QVERIFY(list.add(QStringLiteral("2026-12-15 10:02,Q1ABC")));
        QVERIFY(list.add(QStringLiteral("2026-12-14 23:58,Q1ABC")));
        QVERIFY(list.add(QStringLiteral("b")));
        QVERIFY(list.add(QStringLiteral("A")));
        // The case-blind match makes add return false, and the spelling that came first stays in
        // the list.
        QVERIFY(!list.add(QStringLiteral("2026-12-15 10:02,q1abc")));
        QVERIFY(!list.add(QStringLiteral("a")));
        QCOMPARE(list.lines(), QStringList({QStringLiteral("2026-12-14 23:58,Q1ABC"),
                                            QStringLiteral("2026-12-15 10:02,Q1ABC"),
                                            QStringLiteral("A"), QStringLiteral("b")}));
        // Searching ignores case too: "B" finds "b", at position 3 counted from 0.
        QCOMPARE(list.indexOf(QStringLiteral("B")), 3);
        QCOMPARE(list.indexOf(QStringLiteral("c")), -1);

        // assign replaces the earlier content, then sorts and drops duplicates: four lines become
        // two, with "x" kept over the later "X".
        list.assign(
            {QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("w"), QStringLiteral("x")});
        QCOMPARE(list.lines(), QStringList({QStringLiteral("w"), QStringLiteral("x")}));
    }

    void linesSplitAtEveryLineEnd_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        const QStringList abc = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\nc\r\n") << abc;
        QTest::newRow("LF") << QByteArray("a\nb\nc\n") << abc;
        QTest::newRow("CR") << QByteArray("a\rb\rc\r") << abc;
        // CR LF is one break, not two, and the last line counts even with no break after it.
        QTest::newRow("mixed, no final break") << QByteArray("a\r\nb\rc") << abc;
        // The breaks here are CR LF, CR LF, LF and CR LF. The second and third each end an empty
        // line, which gives a, two empty lines and b.
        QTest::newRow("empty lines kept")
            << QByteArray("a\r\n\r\n\nb\r\n")
            << QStringList({QStringLiteral("a"), {}, {}, QStringLiteral("b")});
        // No bytes give no lines, while the single break of the next row gives one empty line.
        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("lone break") << QByteArray("\r\n") << QStringList({QString()});
    }

    void linesSplitAtEveryLineEnd()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.txt"));
        writeBytes(path, bytes);
        QCOMPARE(TextFile::readLines(path).value(), lines);
        // The bytes' lines ended by CR LF, as the lines are written.
        qsizetype count = -1;
        // count is filled in by the call. It starts at -1, which no row expects, so even the empty
        // file's 0 has to be written.
        QCOMPARE(TextFile::joinLines(bytes, count), TextFile::joinLines(lines));
        QCOMPARE(count, lines.size());
    }

    void writtenWithCrLfAfterEveryLineAndByteExact()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.txt"));
        QByteArray binary;
        // The 254 byte values that are not line breaks, so NUL and the bytes above 127 must also
        // survive being read and written back.
        for (int b = 0; b < 256; ++b) {
            if (b != '\r' && b != '\n')
                binary.append(char(b));
        }
        writeBytes(path, "first\n" + binary + "\rlast");
        const QStringList lines = TextFile::readLines(path).value();
        // The LF and the CR each end a line, and "last" is the third. Written back, all three end
        // in CR LF, including the one that had no break.
        QCOMPARE(lines.size(), 3);
        QVERIFY(TextFile::writeLines(path, lines));
        QCOMPARE(readBytes(path), "first\r\n" + binary + "\r\nlast\r\n");
    }

    void missingAndUnreadableFiles()
    {
        QTemporaryDir dir;
        // A missing file counts as an empty one: there is a value, and it holds no lines. Only a
        // path that exists but cannot be read gives no value and an error text.
        QCOMPARE(TextFile::readLines(dir.filePath(QStringLiteral("absent.txt"))).value(),
                 QStringList());
        // A folder stands where the file should be: it cannot be read as a file.
        QString error;
        QVERIFY(!TextFile::readLines(dir.path(), &error).has_value());
        QVERIFY(!error.isEmpty());
    }

    void failedRewriteLeavesTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Q1ABC-spots.txt"));
        writeBytes(path, "kept\r\n");
        // A line that is not 8-bit text still writes; a folder that refuses new files does
        // not, and the old file stays whole.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        const bool written = TextFile::writeLines(path, {QStringLiteral("new")});
        // The rights come back before any check can leave the function, because QTemporaryDir
        // needs them to remove the folder.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (written)
            QSKIP("running with rights that ignore folder permissions");
        QCOMPARE(readBytes(path), QByteArray("kept\r\n"));
    }

    void mySpotsLineForms()
    {
        // This form trims the cells, leaves out cells 5 to 8 and the twelfth, and adds the spot's
        // time in regional form with seconds.
        QCOMPARE(own(SpotText, false),
                 QStringLiteral("2026-12-15 10:02,Q1ABC,14.097100,-12,Q2XYZ,CD34,1234,"
                                "15/12/2026 10:02:00"));
        // The all-bands form picks the same cells but keeps their blanks, adds no regional time
        // and ends in a comma.
        QCOMPARE(own(SpotText, true),
                 QStringLiteral("2026-12-15 10:02, Q1ABC ,14.097100, -12 , Q2XYZ ,CD34, 1234 ,"));
        // At exactly midnight the regional time is left out.
        QCOMPARE(own(QStringLiteral("2026-12-15 00:00,Q1ABC,7.0401,-3,0,AB12,37,5,"
                                    "Q2XYZ,CD34,99,61,"),
                     false),
                 QStringLiteral("2026-12-15 00:00,Q1ABC,7.0401,-3,Q2XYZ,CD34,99,15/12/2026"));
    }

    // The same spot reached through both views and from a second source is kept once,
    // whatever its form; a spot differing in any of time, calls or band is another spot.
    void mySpotsListKeepsEachSpotOnce()
    {
        MySpotsList list;
        list.assign({own(SpotText, true), own(SpotText, true)});
        QCOMPARE(list.count(), 1);
        // addAll returns how many spots were new. The second line has its calls in lower case and
        // another frequency, report and distance, yet time, calls and band agree, so it is the
        // same spot.
        QCOMPARE(
            list.addAll({own(SpotText, false),
                         QStringLiteral("2026-12-15 10:02,q1abc,14.097123,-11,q2xyz,CD34,1230,")}),
            0);
        QVERIFY(!list.add(own(SpotText, false)));
        // Spots are kept as the lines of their view, once.
        QCOMPARE(list.addAll(QList<Spot>{Spot::fromLine(SpotText)}, false), 0);
        // Each variant changes one part of the spot's identity: 14.097100 to 10.140200 moves it to
        // another band, and the other two change the reporter and the time.
        QString otherBand = SpotText;
        otherBand.replace(QStringLiteral("14.097100"), QStringLiteral("10.140200"));
        QString otherReporter = SpotText;
        otherReporter.replace(QStringLiteral("Q2XYZ"), QStringLiteral("Q3XYZ"));
        QString otherTime = SpotText;
        otherTime.replace(QStringLiteral("10:02"), QStringLiteral("10:04"));
        // Four lines but three new spots, since the last two are one spot in its two forms. With
        // the first spot the list then holds four.
        QCOMPARE(list.addAll({own(otherBand, false), own(otherReporter, true),
                              own(otherTime, false), own(otherTime, true)}),
                 3);
        QCOMPARE(list.count(), 4);
        // Still sorted as the spots file always was.
        QStringList sorted = list.lines();
        // A copy is sorted independently by character code, ignoring case; it equals the list only
        // if the list was already in that order.
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
        QCOMPARE(list.lines(), sorted);
    }

    void fileNames_data()
    {
        QTest::addColumn<bool>("pcName");
        QTest::addColumn<QString>("computer");
        QTest::addColumn<int>("instance");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("plain, instance 1")
            << false << "shack" << 1
            << QStringList{"Q1ABC-spots.txt", "WSPRRep1.csv",     "WSPRRep1.txt", "WSPRRep1.htm",
                           "Activity1.htm",   "WSPR_Alerts1.txt", "WSPRLog1.txt"};
        // The computer's name goes before every file but the two .htm pages. The instance number
        // is in every name but the spots file's, which carries the call instead.
        QTest::newRow("pcname, instance 2")
            << true << "shack" << 2
            << QStringList{"shack#Q1ABC-spots.txt", "shack#WSPRRep2.csv", "shack#WSPRRep2.txt",
                           "WSPRRep2.htm",          "Activity2.htm",      "shack#WSPR_Alerts2.txt",
                           "shack#WSPRLog2.txt"};
        // With the prefix switched on and no computer name, "UnknownPC" takes its place. With it
        // switched off, as in the first row, a given name is ignored.
        QTest::newRow("pcname, no computer name") << true << "" << 1
                                                  << QStringList{"UnknownPC#Q1ABC-spots.txt",
                                                                 "UnknownPC#WSPRRep1.csv",
                                                                 "UnknownPC#WSPRRep1.txt",
                                                                 "WSPRRep1.htm",
                                                                 "Activity1.htm",
                                                                 "UnknownPC#WSPR_Alerts1.txt",
                                                                 "UnknownPC#WSPRLog1.txt"};
        // Instance 0 is used as it stands, giving names that end in 0.
        QTest::newRow("instance 0 after demotion")
            << false << "" << 0
            << QStringList{"Q1ABC-spots.txt", "WSPRRep0.csv",     "WSPRRep0.txt", "WSPRRep0.htm",
                           "Activity0.htm",   "WSPR_Alerts0.txt", "WSPRLog0.txt"};
    }

    void fileNames()
    {
        QFETCH(bool, pcName);
        QFETCH(QString, computer);
        QFETCH(int, instance);
        QFETCH(QStringList, names);
        RunContext context;
        context.instance = instance;
        context.filePrefix = filePrefixFor(pcName, computer);
        // The order of these calls must match the order of names in the rows, as the two lists are
        // compared place by place.
        QCOMPARE(
            QStringList({context.spotsFile(QStringLiteral("Q1ABC")), context.reportCsvFile(),
                         context.reportTxtFile(), context.reportHtmFile(), context.activityFile(),
                         context.alertLogFile(), context.diagnosticLogFile()}),
            names);
    }

    void longComputerNameIsCut()
    {
        // The cut applies to the name alone: 300 characters become 256, and the "#" follows as the
        // 257th.
        QCOMPARE(filePrefixFor(true, QString(300, QLatin1Char('x'))),
                 QString(256, QLatin1Char('x')) + QLatin1Char('#'));
    }
};

QTEST_APPLESS_MAIN(TestSpotFiles)
#include "tst_spot_files.moc"
