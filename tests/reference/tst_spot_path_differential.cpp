// The fast spot path against the plain reference on generated pages and spot lists: the
// same spots, rows, alerts, tags and all-bands columns, whatever the input.
#include "platform/date_time_text.h"
#include "reference/reference_spot_path.h"
#include "spots/band_table.h"
#include "spots/extract_field.h"
#include "spots/my_spots.h"
#include "spots/spot_table_parser.h"
#include "spots/text_file.h"
#include "summary/summary_builder.h"
#include "support/spot_samples.h"
#include "view/alert_log.h"
#include "view/refresh_engine.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

#include <cmath>
#include <functional>

using namespace spotmira;

namespace {

// Texts a damaged or unusual page may put into a cell.
const QStringList OddCells = {QString(),
                              QStringLiteral(" "),
                              QStringLiteral("  K1ABC "),
                              QStringLiteral("k1abc"),
                              QStringLiteral("stra\u00dfe"),
                              QStringLiteral("\u00ffX\u00b5"),
                              QStringLiteral("x"),
                              QStringLiteral("1e3"),
                              QStringLiteral("-0"),
                              QStringLiteral("2026-12-15"),
                              QStringLiteral("26-1-5 3:04 pm"),
                              QStringLiteral("2026-12-15 10:02:03.5"),
                              QStringLiteral("2026-13-15 10:02"),
                              QStringLiteral("2026-03-29 01:40"),
                              QStringLiteral("2026-12-15  7:05 AM"),
                              QStringLiteral("0.005"),
                              QStringLiteral("1.5"),
                              QStringLiteral("2.4"),
                              QStringLiteral("99999999999"),
                              QStringLiteral("14.0971\u00a0"),
                              QStringLiteral("Q1ABC*"),
                              QStringLiteral("VK2,ZL"),
                              QStringLiteral("\t5\t")};

// Pseudo-random input from a fixed seed: the same calls in the same order give the same data, so a
// failure can be repeated. An added, removed or reordered draw changes everything generated after
// it, and with it the counts that the tests demand at their ends.
class Generator {
public:
    explicit Generator(quint32 seed) : m_random(seed) {}

    // Gives 0 to n - 1, so n must be positive. Callers add 1 to a size where the end position
    // counts as well, or where the size may be 0.
    int below(int n) { return int(m_random.bounded(n)); }
    // For 30 the draws 0 to 29 hit, which makes 30 in 100.
    bool chance(int percent) { return below(100) < percent; }
    QString oddCell() { return OddCells.at(below(int(OddCells.size()))); }

    // Makes one row of sample cells with occasional damage. The removal comes last because it
    // shifts later cells one place left; done earlier, it would change which cell the fixed index
    // 1 means.
    QStringList cells(int n)
    {
        QStringList cells = samples::spotCells(n, chance(30), below(24 * 60));
        if (chance(20))
            cells[1] = cells[1].toLower();
        if (chance(25))
            cells[below(int(cells.size()))] = oddCell();
        if (chance(5))
            cells.removeAt(below(int(cells.size())));
        return cells;
    }

    // Gives exactly `count` lines, though a few are cut short and may even be empty.
    SpotList spots(int count)
    {
        SpotList list;
        for (int n = 0; n < count; ++n) {
            QString line = samples::spotLine(cells(n));
            // The length kept runs from 0 to the full size, both included.
            if (chance(3))
                line = line.left(below(int(line.size()) + 1));
            list << line;
        }
        return list;
    }

    QString filterText()
    {
        static const QStringList Texts = {QString(),
                                          QStringLiteral("K"),
                                          QStringLiteral("k"),
                                          QStringLiteral("VK*"),
                                          QStringLiteral("*"),
                                          QStringLiteral("K,W, N,VK,ZL,G,DL"),
                                          QStringLiteral("R1,R2"),
                                          QStringLiteral("R"),
                                          QStringLiteral("STRASSE"),
                                          QStringLiteral("\u0178X"),
                                          QStringLiteral(" K , ,W")};
        return Texts.at(below(int(Texts.size())));
    }

    // Draws the settings independently of each other, apart from lastFetchBand, so combinations
    // that make little sense come up too and must give the same result on both sides.
    RefreshSettings settings()
    {
        RefreshSettings s;
        s.band = chance(50) ? QStringLiteral("20") : QStringLiteral("2");
        s.filter.spotted = filterText();
        s.filter.spotter = filterText();
        s.filter.logic = chance(50) ? QStringLiteral("AND") : QStringLiteral("OR");
        s.filter.exclusion = filterText();
        s.timeWindow = chance(40);
        // One minute up to a full day, 1440 minutes.
        s.elapsedMinutes = 1 + below(60 * 24);
        s.linesLimit = chance(30);
        s.linesMax = 1 + below(500);
        s.vhfControlsShown = chance(40);
        s.vhfDistMode = chance(50);
        // The two distance ends are drawn apart, so the minimum may lie above the maximum.
        s.minDistanceSlider = below(100);
        s.maxDistanceSlider = below(100);
        s.distanceScale = chance(50) ? 50 : 10;
        s.intervalMinutes = 1 + below(30);
        s.snrAlert = chance(50);
        s.snrSlider = below(60);
        s.far = chance(50);
        s.farSlider = below(300);
        s.callSign = chance(50) ? samples::reportedCall(below(400), false) : QString();
        // Falls back on s.band, so the band has to be drawn before this.
        s.lastFetchBand = chance(10) ? QStringLiteral("MyCall") : s.band;
        return s;
    }

    // A listing page with damage here and there: markers moved, added or cut, rows joined,
    // lines ended by LF, CR LF or CR.
    QByteArray page()
    {
        static const QStringList Pieces = {QStringLiteral("</table>"),
                                           QStringLiteral("</tr>"),
                                           QStringLiteral(";"),
                                           QStringLiteral("&nbsp"),
                                           QStringLiteral("&nbsp;"),
                                           QStringLiteral("<"),
                                           QStringLiteral(">"),
                                           QStringLiteral("<tr id=\""),
                                           QStringLiteral("&amp;"),
                                           QStringLiteral("\r"),
                                           QStringLiteral("\n"),
                                           QStringLiteral("\r\n"),
                                           QStringLiteral("href=\"olddb?sort="),
                                           QStringLiteral("\u00e9")};
        // A quarter of the pages get 0 to 4 rows, so that nearly empty tables come up often; the
        // others get 0 to 299.
        const int rows = below(4) == 0 ? below(5) : below(300);
        QStringList lines =
            QString::fromLatin1(samples::listingPage(rows, chance(50))).split(QLatin1Char('\n'));
        // About 30 pages in 100 stay whole, the others take 1 to 12 hits, and several may land on
        // the same line.
        const int damage = chance(30) ? 0 : 1 + below(12);
        for (int d = 0; d < damage && !lines.isEmpty(); ++d) {
            const int at = below(int(lines.size()));
            // This refers into the list, so it must not be used once a case below has inserted or
            // taken out a line. Each round fetches it afresh.
            QString &line = lines[at];
            const int where = below(int(line.size()) + 1);
            switch (below(6)) {
            case 0:
            case 1:
                line.insert(where, Pieces.at(below(int(Pieces.size()))));
                break;
            case 2:
                // Takes out up to 39 characters; remove() stops at the end of the line if fewer
                // are left.
                line.remove(where, below(40));
                break;
            case 3:
                // The right side of += is evaluated first since C++17, so the next line has left
                // the list before lines[at] is looked up. The last line has nothing to join and
                // stays as it is.
                if (at + 1 < lines.size())
                    lines[at] += lines.takeAt(at + 1);
                break;
            case 4:
                lines.insert(at, line);
                break;
            default:
                lines.removeAt(at);
                break;
            }
        }
        if (chance(3))
            lines.insert(below(int(lines.size()) + 1), QStringLiteral("<p>No posts found!</p>"));
        static const char *const Ends[] = {"\n", "\r\n", "\r"};
        QByteArray bytes;
        // One page in five draws a new ending for each line; the rest keep a single ending
        // throughout.
        const bool mixed = chance(20);
        const char *end = Ends[below(3)];
        for (const QString &line : lines) {
            // The pieces put in above all fit Latin-1, so no character is lost here.
            bytes += line.toLatin1();
            bytes += mixed ? Ends[below(3)] : end;
        }
        // Takes 0 to 2 bytes off the end. One byte off a final CR LF leaves a lone CR, and two
        // leave the last line without an ending.
        if (chance(20))
            bytes.chop(below(3));
        return bytes;
    }

private:
    QRandomGenerator m_random;
};

QVector<QStringList> textsOf(const SingleBandRows &rows)
{
    QVector<QStringList> texts;
    for (const QStringList &row : rows)
        texts << row;
    return texts;
}

QStringList ownLinesOf(const QList<Spot> &spots, bool allBandsView)
{
    QStringList lines;
    for (const Spot &spot : spots)
        lines << MySpotsLine(spot, allBandsView);
    return lines;
}

void compareSingleBand(const SingleBandResult &fast, const reference::SingleBandResult &plain)
{
    QCOMPARE(textsOf(fast.rows), plain.rows);
    QCOMPARE(fast.diagnostic, plain.diagnostic);
    QCOMPARE(fast.alertBody, plain.alertBody);
    QCOMPARE(fast.currentAlert, plain.currentAlert);
    QCOMPARE(ownLinesOf(fast.mySpots, false), plain.mySpots);
    QCOMPARE(fast.stoppedEarly, plain.stoppedEarly);
}

} // namespace

class TestSpotPathDifferential : public QObject {
    Q_OBJECT
private slots:
    // Holds three routes to the same spots together: the reference, the fast parser given lines,
    // and the fast parser given the raw bytes. The line splitters are compared first, so a
    // difference there shows up as such and not as a parsing error.
    void pages()
    {
        Generator make(10);
        int parsedSpots = 0;
        int noPosts = 0;
        for (int run = 0; run < 1500; ++run) {
            const QByteArray page = make.page();
            QCOMPARE(TextFile::splitLines(page), reference::splitLines(page));
            SpotList plain;
            const bool plainParsed = reference::parseSpotTable(reference::splitLines(page), plain);
            SpotList fromLines;
            const bool linesParsed =
                ParseSpotTable(TextFile::splitLines(page), fromLines) == SpotTableOutcome::Parsed;
            SpotList fromBytes;
            const bool bytesParsed =
                ParseSpotTable(QByteArrayView(page), fromBytes) == SpotTableOutcome::Parsed;
            QCOMPARE(linesParsed, plainParsed);
            QCOMPARE(bytesParsed, plainParsed);
            // The lists are compared even when no table was found, so what a failed parse leaves
            // behind has to agree as well.
            QCOMPARE(fromLines, plain);
            QCOMPARE(fromBytes, plain);
            parsedSpots += int(plain.size());
            noPosts += plainParsed ? 0 : 1;
        }
        // Without these floors the test could pass on pages that hold hardly a spot, or that never
        // lack a table.
        QVERIFY2(
            parsedSpots > 50000 && noPosts > 10,
            qPrintable(QStringLiteral("%1 spots, %2 without posts").arg(parsedSpots).arg(noPosts)));
    }

    // Tests the row parser by itself. Cutting at LF alone leaves CRs inside the text, and a page
    // whose lines end in CR arrives as very long rows holding many markers.
    void rows()
    {
        Generator make(9);
        for (int run = 0; run < 300; ++run) {
            for (const QString &line : QString::fromLatin1(make.page()).split(QLatin1Char('\n'))) {
                if (line.contains(QLatin1String("<tr")))
                    QCOMPARE(ParseSpotRow(line), reference::parseSpotRow(line));
            }
        }
    }

    // Feeds the same painted rows to a fast and a plain log and compares them after every step.
    // Both carry their lines from one paint to the next, so whatever changes one must change the
    // other.
    void alertLog()
    {
        Generator make(16);
        // Only 40 different samples exist behind the numbers 0 to 59 (45 gives the same as 5), so
        // repeats are frequent and the logs have something to refuse.
        const auto alertLine = [&make](int n) {
            QStringList cells = samples::spotCells(n % 40, false);
            if (make.chance(10))
                cells[make.below(12)] = make.oddCell();
            return cells;
        };
        int refused = 0;
        for (int run = 0; run < 100; ++run) {
            AlertList fast;
            SortedTextList plain;
            QStringList start;
            for (int i = make.below(30); i > 0; --i) {
                QString line = alertListLine(alertLine(make.below(60)));
                // Edited logs: text around a line, lines cut short or holding more commas.
                switch (make.below(8)) {
                case 0:
                    line.prepend(QStringLiteral("x"));
                    break;
                case 1:
                    line.append(QStringLiteral("y,z"));
                    break;
                case 2:
                    // At most size - 1 characters go, so at least one is left. A shortened line
                    // may no longer contain the row painted later.
                    line.chop(make.below(int(line.size())));
                    break;
                case 3:
                    line = line.toLower();
                    break;
                default:
                    break;
                }
                start << line;
            }
            fast.assign(start);
            plain.assign(start);
            for (int paint = 0; paint < 200; ++paint) {
                const QStringList cells = alertLine(make.below(60));
                const int row = make.below(12);
                // Row and slider share the range 0 to 11, so rows fall below, on and above the
                // slider's value.
                const int slider = make.below(12);
                const bool added = recordAlertRow(fast, row, cells, slider);
                QCOMPARE(added, reference::recordAlertRow(plain, row, cells, slider));
                refused += added ? 0 : 1;
                if (make.chance(2)) {
                    // The index may equal the count, and value() then gives an empty text. In that
                    // case only empty lines would be removed.
                    const QString gone = plain.lines().value(make.below(int(plain.count()) + 1));
                    const auto same = [&gone](const QString &line) { return line == gone; };
                    fast.removeIf(same);
                    plain.removeIf(same);
                }
                // Comparing after each paint shows a difference at the step that caused it, not
                // 200 paints later.
                QCOMPARE(fast.lines(), plain.lines());
            }
        }
        // Out of 20000 paints more than 1000 must be turned down, or the refusing side has hardly
        // been tried.
        QVERIFY(refused > 1000);
    }

    void summaryFiles_data()
    {
        QTest::addColumn<QString>("locale");
        // Danish and Lithuanian order some letters their own way.
        for (const char *locale : {"C", "en_US", "de_DE", "da_DK", "lt_LT"})
            QTest::newRow(locale) << QString::fromLatin1(locale);
    }
    void summaryFiles()
    {
        QFETCH(QString, locale);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
        Generator make(17);
        for (int run = 0; run < 60; ++run) {
            QStringList lines = QString::fromLatin1(samples::spotsFile(1 + make.below(400), 50))
                                    .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            for (int d = make.below(20); d > 0 && !lines.isEmpty(); --d) {
                QString &line = lines[make.below(int(lines.size()))];
                switch (make.below(6)) {
                case 0:
                    line = line.toLower();
                    break;
                case 1:
                    line.insert(make.below(int(line.size()) + 1), make.oddCell());
                    break;
                case 2:
                    lines << line;
                    break;
                case 3:
                    line.replace(QLatin1Char(','), QLatin1Char(';'));
                    break;
                default:
                    std::swap(line, lines[make.below(int(lines.size()))]);
                    break;
                }
            }
            const QByteArray bytes =
                (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
            const QStringList plain = reference::summaryRecords(reference::splitLines(bytes));
            const SummaryRecords fromBytes(bytes);
            QStringList viewed;
            for (qsizetype i = 0; i < fromBytes.size(); ++i)
                viewed << QString::fromLatin1(fromBytes.at(i).data(),
                                              qsizetype(fromBytes.at(i).size()));
            QCOMPARE(viewed, plain);

            const reference::Summary expected = reference::buildSummary(plain);
            SummaryBuilder built;
            built.build(fromBytes);
            QCOMPARE(built.rows(), expected.rows);
            QCOMPARE(built.totals(), expected.totals);
            QCOMPARE(built.records(), expected.records);
            QCOMPARE(built.uniqueCalls(), expected.uniqueCalls);
            QCOMPARE(built.currentCall(), expected.currentCall);
            QCOMPARE(built.firstEntry(), expected.firstEntry);
            QCOMPARE(built.lastEntry(), expected.lastEntry);
        }
    }

    // ExtractField counts fields from 1 and the array from 0, so field 3 is held against
    // fields[2].
    void fieldSplit()
    {
        Generator make(11);
        for (int n = 0; n < 2000; ++n) {
            // A list of one passes 0 as the sample number each time, so the lines differ only
            // through the random draws.
            const QString line = make.spots(1).constFirst();
            // These are views into `line`, which has to stay alive and unchanged while they are
            // read.
            std::array<QStringView, 14> fields;
            SplitFields(line, QLatin1Char(','), fields);
            // 0 and 15 have no place among the 14 views, so there only the two ExtractField
            // versions are compared.
            for (quint8 i = 0; i < 16; ++i) {
                QCOMPARE(ExtractField(line, QLatin1Char(','), i),
                         reference::ExtractField(line, QLatin1Char(','), i));
                if (i >= 1 && i <= fields.size())
                    QCOMPARE(fields[i - 1].toString(),
                             reference::ExtractField(line, QLatin1Char(','), i));
            }
        }
    }

    // Both band rules, now read from the band table, against the lists they were first
    // written as: every frequency text up to the five characters the summary reads, and
    // MHz values across every range, each end and its neighbours.
    void bandRules()
    {
        static const QString Alphabet = QStringLiteral("0123456789. -");
        QString text;
        QStringList differences;
        const std::function<void()> walk = [&] {
            if (BandColumnOf(text.toLatin1()) != reference::bandColumnOf(text))
                differences << text;
            if (text.size() == 5 || !differences.isEmpty())
                return;
            for (const QChar c : Alphabet) {
                text += c;
                walk();
                text.chop(1);
            }
        };
        walk();
        if (!differences.isEmpty())
            QFAIL(qPrintable(QStringLiteral("summary band of \"%1\"").arg(differences.first())));

        std::vector<double> values;
        for (int tenKilohertz = 0; tenKilohertz <= 300000; ++tenKilohertz)
            values.push_back(tenKilohertz / 100.0);
        for (const Band &band : Bands) {
            for (const double end : {band.lowMHz, band.highMHz}) {
                values.insert(values.end(), {end, std::nextafter(end, 0.0),
                                             std::nextafter(end, 1e9), end + 1e-7, end - 1e-7});
            }
        }
        for (const double megahertz : values)
            QCOMPARE(BandIndex(megahertz), reference::bandIndex(megahertz));
    }

    // Takes the first cell of each generated row. It may be an odd cell, or the second cell if the
    // first was removed, so texts that are no date are tried too.
    void dateTimes()
    {
        Generator make(12);
        for (int n = 0; n < 3000; ++n) {
            const QString text = make.cells(n).constFirst();
            QCOMPARE(spotTime(text), reference::spotTime(text));
            QCOMPARE(DateTimeText::parseUtc(text), reference::parseDateTime(text));
        }
    }

    void ownSpotLines()
    {
        Generator make(13);
        for (const QString &line : make.spots(2000)) {
            const Spot spot = Spot::fromLine(line);
            QCOMPARE(MySpotsLine(spot, false), reference::mySpotsLine(line, false));
            QCOMPARE(MySpotsLine(spot, true), reference::mySpotsLine(line, true));
        }
    }

    void singleBand()
    {
        Generator make(14);
        // The generated runs must reach every outcome, or the comparison proves little.
        qsizetype rows = 0;
        qsizetype alerts = 0;
        qsizetype ownSpots = 0;
        int stopped = 0;
        for (int run = 0; run < 300; ++run) {
            const SpotList spots = make.spots(1 + make.below(400));
            const RefreshSettings s = make.settings();
            const QDateTime now(QDate(2026, 12, 15), QTime(make.below(24), make.below(60)),
                                Qt::UTC);
            const SingleBandResult fast = refreshSingleBand(sharedSpotsOf(spots), s, now);
            compareSingleBand(fast, reference::refreshSingleBand(spots, s, now));
            rows += fast.rows.size();
            alerts += fast.alertBody.size() - 1;
            ownSpots += fast.mySpots.size();
            stopped += fast.stoppedEarly ? 1 : 0;
        }
        QVERIFY2(rows > 5000 && alerts > 500 && ownSpots > 10 && stopped > 30,
                 qPrintable(QStringLiteral("%1 rows, %2 alerts, %3 own spots, %4 stopped")
                                .arg(rows)
                                .arg(alerts)
                                .arg(ownSpots)
                                .arg(stopped)));
    }

    void allBands()
    {
        Generator make(15);
        qsizetype listed = 0;
        for (int run = 0; run < 200; ++run) {
            const RefreshSettings s = make.settings();
            AllBandsTable fast;
            reference::AllBandsTable plain;
            fast.restart();
            plain.restart();
            // Refreshes between fetches grow the table; a fetch starts it again.
            for (int refresh = 0; refresh < 3; ++refresh) {
                if (make.chance(20)) {
                    fast.restart();
                    plain.restart();
                }
                const SpotList spots = make.spots(make.below(600));
                const AllBandsTable::Result a = fast.refresh(sharedSpotsOf(spots), s);
                const reference::AllBandsTable::Result b = plain.refresh(spots, s);
                QCOMPARE(a.firstSpotTime, b.firstSpotTime);
                QCOMPARE(a.lastSpotTime, b.lastSpotTime);
                QCOMPARE(a.rowCount, b.rowCount);
                QCOMPARE(ownLinesOf(a.mySpots, true), b.mySpots);
                listed += a.rowCount;
                for (int k = 0; k < AllBandsTable::Columns; ++k) {
                    QCOMPARE(fast.column(k), plain.column(k));
                    QCOMPARE(fast.fillCounter(k), plain.fillCounter(k));
                }
            }
        }
        QVERIFY2(listed > 2000, qPrintable(QString::number(listed)));
    }
};

// Runs the tests without creating an application object, so the code they call must not depend on
// one.
QTEST_APPLESS_MAIN(TestSpotPathDifferential)
#include "tst_spot_path_differential.moc"
