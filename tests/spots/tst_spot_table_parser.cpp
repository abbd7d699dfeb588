#include "spots/extract_field.h"
#include "spots/spot_table_parser.h"
#include "support/listing_page.h"

#include <QTest>

using namespace spotmira;
using namespace spotmira::testing;

class TestSpotTableParser : public QObject {
    Q_OBJECT
private slots:
    void row()
    {
        const QStringList cells = sampleCells(3);
        // The live page's row: the mode kept after the twelve, the version of only padding
        // giving no field.
        QCOMPARE(ParseSpotRow(listingRowLine(cells)),
                 cells.join(QLatin1Char(',')) + QStringLiteral(",WSPR-2,"));
        QCOMPARE(ParseSpotRow(RealListingRows.at(1)),
                 QStringLiteral("2026-10-14 12:52,EA8BFK,14.095600,-22,0,IL38,+37,5.000,K1JT,FN20,"
                                "5420,3368,WSPR-2,"));
        // An older page's row of twelve cells.
        QCOMPARE(ParseSpotRow(listingRowLine(cells, true, true)),
                 cells.join(QLatin1Char(',')) + QLatin1Char(','));
        // A cell of padding alone gives no field: the rest move one place left.
        QStringList gap = cells;
        gap[5] = QString();
        const QString line = ParseSpotRow(listingRowLine(gap, true, true));
        QCOMPARE(line.count(QLatin1Char(',')), 11);
        QCOMPARE(ExtractField(line, QLatin1Char(','), 6), QStringLiteral("+37"));
        // No "</tr>": read to the last piece.
        QCOMPARE(ParseSpotRow(listingRowLine(cells, false)), listedSpotLine(cells));
        // Texts holding tags are dropped; other entities are not decoded.
        QStringList tagged = cells;
        tagged[1] = QStringLiteral("<a href=\"x\">Q1ABC</a>");
        tagged[8] = QStringLiteral("Q2&amp;X");
        const QString taggedLine = ParseSpotRow(listingRowLine(tagged));
        QCOMPARE(ExtractField(taggedLine, QLatin1Char(','), 2), QStringLiteral("14.097003"));
        QVERIFY(taggedLine.contains(QStringLiteral(",Q2&amp,X,")));
        // Control characters from the network become blanks: a NUL cannot cut the text.
        QStringList controls = cells;
        controls[1] = QStringLiteral("Q1A") + QChar(0) + QStringLiteral("BC\x07\x1b[2J\x7f");
        const QString controlLine = ParseSpotRow(listingRowLine(controls));
        QCOMPARE(ExtractField(controlLine, QLatin1Char(','), 2), QStringLiteral("Q1A BC  [2J "));
        QCOMPARE(controlLine.count(QLatin1Char(',')), 13);
        // Pieces after "</tr>" are not read.
        QCOMPARE(ParseSpotRow(QStringLiteral("<tr id=\"r\"><td>&nbsp;A&nbsp;</td></tr>;B&nbsp;")),
                 QStringLiteral("A,"));
    }

    void page_data()
    {
        QTest::addColumn<QStringList>("page");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("expected");

        const QStringList rows = {listingRowLine(sampleCells(1)), listingRowLine(sampleCells(2)),
                                  listingRowLine(sampleCells(3))};
        QStringList parsed;
        for (const QString &row : rows)
            parsed << ParseSpotRow(row);
        const int ok = int(SpotTableOutcome::Parsed);

        QTest::newRow("three rows in page order") << listingPage(rows) << ok << parsed;

        QStringList shortPage;
        for (int i = 0; i < 101; ++i)
            shortPage << (i == 50 ? rows.first() : QStringLiteral("x"));
        QTest::newRow("101 lines are too short") << shortPage << ok << QStringList();

        QStringList noPosts = listingPage(rows, 500);
        noPosts[40] = QStringLiteral("<p>No posts found!</p>");
        QTest::newRow("no posts") << noPosts << int(SpotTableOutcome::NoPosts) << QStringList();

        QStringList blankFirst = rows;
        blankFirst[1] = QLatin1Char(' ') + blankFirst[1];
        QTest::newRow("row line preceded by a blank is skipped")
            << listingPage(blankFirst) << ok << QStringList({parsed[0], parsed[2]});

        QStringList afterTable = listingPage(rows);
        afterTable.insert(afterTable.indexOf(QStringLiteral("</table>")) + 1, rows.first());
        QTest::newRow("rows after the table end are not read") << afterTable << ok << parsed;

        QStringList noTable = listingPage(rows);
        noTable.removeAt(60);
        QTest::newRow("no table start") << noTable << ok << QStringList();

        QStringList noHeader = listingPage(rows);
        noHeader.removeAt(63);
        QTest::newRow("no header link") << noHeader << ok << QStringList();

        QStringList tableAtLine0 = listingPage(rows);
        tableAtLine0.move(60, 0);
        QTest::newRow("line 0 is never examined") << tableAtLine0 << ok << QStringList();

        QStringList linkAtStart = listingPage(rows);
        linkAtStart[63] = QStringLiteral("href=\"olddb?sort=date\">Date</a>");
        QTest::newRow("header link at the very start does not count")
            << linkAtStart << ok << QStringList();

        QStringList noEnd = listingPage(rows);
        noEnd.erase(noEnd.begin() + noEnd.indexOf(QStringLiteral("</table>")), noEnd.end());
        while (noEnd.size() < 120)
            noEnd << rows.first();
        QStringList untilLastLine = parsed;
        while (untilLastLine.size() < 3 + 120 - 68)
            untilLastLine << parsed.first();
        QTest::newRow("no table end: rows to the last line") << noEnd << ok << untilLastLine;

        // A piece dropped in one row is passed over at the same place of the next only when
        // it is the same throughout: here the two differ in their middle alone, and the
        // second is a cell.
        QStringList tagged = sampleCells(4);
        tagged[8] = QStringLiteral("Q2XYZ/PORTABLE<br>CD34");
        QStringList starred = sampleCells(5);
        starred[8] = QStringLiteral("Q2XYZ/PORTABLE ** CD34");
        const QStringList middle = {listingRowLine(tagged), listingRowLine(starred)};
        QTest::newRow("a cell like the piece dropped above it but in its middle")
            << listingPage(middle) << ok
            << QStringList({ParseSpotRow(middle[0]), listedSpotLine(starred)});
    }

    void page()
    {
        QFETCH(QStringList, page);
        QFETCH(int, outcome);
        QFETCH(QStringList, expected);
        SpotList spots;
        QCOMPARE(int(ParseSpotTable(page, spots)), outcome);
        QCOMPARE(spots, expected);
        for (const QString &spot : spots)
            QVERIFY(spot.endsWith(QLatin1Char(',')));
        // The page's bytes as they arrive give the same.
        SpotList fromBytes;
        QCOMPARE(
            int(ParseSpotTable(QByteArrayView(page.join(QLatin1Char('\n')).toLatin1()), fromBytes)),
            outcome);
        QCOMPARE(fromBytes, expected);
    }
};

QTEST_APPLESS_MAIN(TestSpotTableParser)
#include "tst_spot_table_parser.moc"
