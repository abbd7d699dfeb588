/*
 * Pins how a grid row's band, alert flags and tick boxes become a background, a text colour,
 * boldness and a decision to record the row. Tables of cases fill a CellContext, cellStyle() turns
 * it into a CellStyle under a given ColourScheme, and the result is compared field by field. Other
 * tests cover what surrounds the painting: colour names and their lists, the legend, the list of
 * recorded alerts, the model that serves rows from a source, and the text search. Each test builds
 * its own objects, so none depends on another having run.
 */
#include "view/alert_log.h"
#include "view/cell_style.h"
#include "view/colour_scheme.h"
#include "view/find_scan.h"
#include "view/refresh_engine.h"
#include "view/spot_grid_model.h"

#include <QTest>

using namespace spotmira;

namespace {

// The scheme a first run shows: the defaults of the stored settings.
ColourScheme storedDefaults()
{
    // Fields not set below keep ColourScheme's own defaults, and cells_data() relies on them: it
    // expects bold alerts, a red own call and a blue "between" text, which are not assigned here.
    ColourScheme scheme;
    scheme.fontColour[ColourScheme::Alert] = QStringLiteral("White");
    scheme.fontColour[ColourScheme::AboveThreshold] = QStringLiteral("Red");
    scheme.fontColour[ColourScheme::BeyondDistance] = QStringLiteral("Olive");
    // Without this the "high signal" case, which expects red text that is not bold, would rest on
    // the scheme's own default.
    scheme.bold[ColourScheme::AboveThreshold] = false;
    // This is the background of an alert row, the black that "alert on 6" expects under its white
    // text.
    scheme.highlightLines = QStringLiteral("Black");
    return scheme;
}

// The flags of a row as its tag words name them: "al", "ld:", "mc", "bd", "md", "sh".
AlertFlags marks(const QString &tag)
{
    AlertFlags flags;
    // Whole words are compared, not parts of words. "ld: 2500 2000 mc :Q1ABC Q1ABC" splits into
    // "ld:", "2500", "2000", "mc", ":Q1ABC" and "Q1ABC", which sets far and ownCall. An empty tag
    // gives one empty word and sets no flag.
    const QStringList words = tag.split(QLatin1Char(' '));
    flags.alert = words.contains(QStringLiteral("al"));
    flags.far = words.contains(QStringLiteral("ld:"));
    flags.ownCall = words.contains(QStringLiteral("mc"));
    flags.betweenDistances = words.contains(QStringLiteral("bd"));
    flags.beyondMinimum = words.contains(QStringLiteral("md"));
    flags.highSignal = words.contains(QStringLiteral("sh"));
    return flags;
}

} // namespace

// QtTest runs every private slot as a test, except that a slot ending in _data fills the table for
// the slot it is named after, which then runs once per row of that table.
class TestGridPainting : public QObject {
    Q_OBJECT
private slots:
    // A call sign given in lower case, whose row tag holds "al" and "ld": the row is painted as
    // one's own call from the refresh's flags, not as an alert found in the tag's words.
    void ownCallInLowerCaseIsNoAlert()
    {
        RefreshSettings s;
        s.band = QStringLiteral("6");
        s.filter.logic = QStringLiteral("AND");
        s.callSign = QStringLiteral("q1ald");
        // With "Far" on, a row wrongly taken for a far spot would also be recorded, so the last
        // check below would notice it.
        s.far = true;
        const SingleBandResult result = refreshSingleBand(
            SpotList{
                QStringLiteral("2026-12-15 10:29,Q1ALD,50.294,0,0,AB12,37,5,Q9ZZZ,CD34,900,562,")},
            s, QDateTime(QDate(2026, 12, 15), QTime(10, 30), Qt::UTC));
        // A failed QCOMPARE leaves the test at once, so rows[0] is not read when the refresh gave
        // no row.
        QCOMPARE(result.rows.size(), 1);
        // The tag holds the call sign as set and then the call as received. The lower-case "q1ald"
        // contains both "al" and "ld", which a search for parts of words would take for an alert
        // and a far spot.
        QCOMPARE(result.rows[0][12], QStringLiteral("mc :q1ald Q1ALD"));
        CellContext cell;
        // Grid row 0 holds the captions, so the first data row is grid row 1 while its flags are
        // at index 0 of the result.
        cell.row = 1;
        cell.column = 1;
        cell.flags = result.rows.flags(0);
        cell.bandText = s.band;
        // The marks are painted in the single-band layout; with false here the row would come out
        // plain, as the "all-bands layout" case shows.
        cell.singleBandLayout = true;
        cell.farTicked = true;
        const CellStyle style = cellStyle(cell, ColourScheme());
        QCOMPARE(style.background, QColor(Qt::white));
        QCOMPARE(style.text, QColor(255, 0, 0));
        QVERIFY(!style.recordRow);
    }

    void colourNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("DkGray as Gray") << "DkGray" << QColor(128, 128, 128);
        QTest::newRow("Gray") << "Gray" << QColor(128, 128, 128);
        // Extra letters after a known name do no harm: "BlueX" still gives blue.
        QTest::newRow("typed BlueX") << "BlueX" << QColor(0, 0, 255);
        // Matching heeds case, and a name that matches nothing gives 192, 192, 192, the same grey
        // as Silver.
        QTest::newRow("lower case matches nothing") << "blue" << QColor(192, 192, 192);
        QTest::newRow("Silver") << "Silver" << QColor(192, 192, 192);
        QTest::newRow("CustomLtOrange") << "CustomLtOrange" << QColor(0xF8, 0xED, 0xC2);
        QTest::newRow("MoneyGreen") << "MoneyGreen" << QColor(192, 220, 192);
        QTest::newRow("MedGray") << "MedGray" << QColor(160, 160, 164);
    }
    void colourNames()
    {
        QFETCH(QString, name);
        QFETCH(QColor, colour);
        QCOMPARE(ColourOfName(name), colour);
    }

    // A few positions and one length pin the order of the three lists, so a name put in front,
    // moved to an end or added to the highlight list is noticed.
    void selectorLists()
    {
        QCOMPARE(fontColourNames().first(), QStringLiteral("Lime"));
        QCOMPARE(fontColourNames().at(2), QStringLiteral("Silver"));
        QCOMPARE(fontColourNames().last(), QStringLiteral("CustomLtPurple"));
        QCOMPARE(lineBackgroundNames().at(7), QStringLiteral("Lime"));
        QCOMPARE(lineBackgroundNames().last(), QStringLiteral("White"));
        QCOMPARE(highlightBackgroundNames().first(), QStringLiteral("CustomLtRed"));
        QCOMPARE(highlightBackgroundNames().size(), 23);
    }

    // The first five columns are the input of cellStyle(), the last four the expected style. The
    // tag goes through marks(), and "far" is the tick box, not the property of the spot.
    void cells_data()
    {
        QTest::addColumn<QString>("band");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("single");
        QTest::addColumn<bool>("far");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("record");
        // "odd" and "even" are the stripes of unmarked data rows by grid row number; "money" is
        // the caption row.
        const QColor odd(0xD8, 0xF8, 0xFA), even(0xFF, 0xFF, 0xD2), money(192, 220, 192);
        const QColor black(0, 0, 0), white(255, 255, 255), red(255, 0, 0), lime(0, 255, 0);
        QTest::newRow("alert on 6")
            << "6" << 1 << "al" << true << false << black << white << true << true;
        // The same flag and row as above on another band: the alert leaves the stripe, the black
        // text and the record mark untouched.
        QTest::newRow("alert on 220 is plain")
            << "220" << 1 << "al" << true << false << odd << black << false << false;
        // Own call replaces the even stripe of row 2 with white. It is a mark for the eye, so the
        // row is not recorded.
        QTest::newRow("own call on 432")
            << "432" << 2 << "mc :Q1ABC Q1ABC" << true << false << white << red << true << false;
        // One's own call on an alert or far row: the row's colours and the own-call red.
        QTest::newRow("own-call alert on 6")
            << "6" << 1 << "al mc :Q1ABC Q1ABC" << true << false << black << red << true << true;
        QTest::newRow("own-call far on 2 with Far") << "2" << 1 << "ld: 2500 2000 mc :Q1ABC Q1ABC"
                                                    << true << true << lime << red << true << true;
        QTest::newRow("far on 2 with Far")
            << "2" << 1 << "ld: 2500 2000" << true << true << lime << black << true << true;
        // Differs from the case before it in the tick box alone: "Far" decides whether the row is
        // recorded, not how it is painted.
        QTest::newRow("far on 2 without Far")
            << "2" << 1 << "ld: 2500 2000" << true << false << lime << black << true << false;
        QTest::newRow("band 20 no colours")
            << "20" << 1 << "al" << true << false << odd << black << false << false;
        // Row 0 gets the caption style in both layouts, whatever the band.
        QTest::newRow("row 0 single")
            << "6" << 0 << "" << true << false << money << black << true << false;
        QTest::newRow("row 0 all bands")
            << "All" << 0 << "" << false << false << money << black << true << false;
        QTest::newRow("even row") << "6" << 2 << "" << true << false << even << black << false
                                  << false;
        // The three weaker marks, here and in the next two cases, change the text and leave the
        // stripe of the row in place.
        QTest::newRow("between") << "4" << 1 << "bd" << true << false << odd << QColor(0, 0, 255)
                                 << true << false;
        QTest::newRow("beyond minimum")
            << "4" << 1 << "md" << true << false << odd << QColor(128, 128, 0) << false << false;
        QTest::newRow("high signal")
            << "4" << 1 << "sh" << true << false << odd << red << false << false;
        // The same input as "alert on 6" except for the layout, which is enough to drop the
        // colours and the recording.
        QTest::newRow("all-bands layout")
            << "6" << 1 << "al" << false << false << odd << black << false << false;
    }
    // A far spot is marked on every band; it is recorded on the recording bands with "Far",
    // and on any band with "Far on all bands" as well. Alerts stay with the recording bands.
    void farSpotsOnEveryBand_data()
    {
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("far");
        QTest::addColumn<bool>("farAllBands");
        // Marked stands for a lime background and bold text together; both are checked against
        // this one value.
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("record");
        QTest::newRow("20 m, Far") << "20"
                                   << "ld: 18191 12000" << true << false << true << false;
        QTest::newRow("20 m, Far on all bands")
            << "20"
            << "ld: 18191 12000" << true << true << true << true;
        // "Far on all bands" widens "Far" and does nothing by itself, so the spot is marked but
        // not recorded.
        QTest::newRow("20 m, on all bands without Far")
            << "20"
            << "ld: 18191 12000" << false << true << true << false;
        QTest::newRow("630 m, Far on all bands") << "630"
                                                 << "ld: 9000 8000" << true << true << true << true;
        QTest::newRow("6 m, Far") << "6"
                                  << "ld: 2500 2000" << true << false << true << true;
        QTest::newRow("alert on 20 m, Far on all bands") << "20"
                                                         << "al" << true << true << false << false;
    }
    void farSpotsOnEveryBand()
    {
        QFETCH(QString, band);
        QFETCH(QString, tag);
        QFETCH(bool, far);
        QFETCH(bool, farAllBands);
        QFETCH(bool, marked);
        QFETCH(bool, record);
        CellContext cell;
        cell.row = 1;
        cell.column = 3;
        cell.flags = marks(tag);
        cell.bandText = band;
        cell.singleBandLayout = true;
        cell.farTicked = far;
        cell.farAllBands = farAllBands;
        const CellStyle style = cellStyle(cell, storedDefaults());
        // Comparing the equality with a bool lets an unmarked row have any background other than
        // lime.
        QCOMPARE(style.background == QColor(0, 255, 0), marked);
        QCOMPARE(style.bold, marked);
        QCOMPARE(style.recordRow, record);
        // The painter and the recorder must agree: recordsAlert() is given the same band, flags
        // and ticks and has to reach the same answer as the style's recordRow.
        QCOMPARE(recordsAlert(band, marks(tag), far, farAllBands), record);
    }

    void cells()
    {
        QFETCH(QString, band);
        QFETCH(int, row);
        QFETCH(QString, tag);
        QFETCH(bool, single);
        QFETCH(bool, far);
        QFETCH(QColor, background);
        QFETCH(QColor, text);
        QFETCH(bool, bold);
        QFETCH(bool, record);
        CellContext cell;
        cell.row = row;
        cell.column = 3;
        cell.flags = marks(tag);
        cell.bandText = band;
        cell.singleBandLayout = single;
        cell.farTicked = far;
        const CellStyle style = cellStyle(cell, storedDefaults());
        QCOMPARE(style.background, background);
        QCOMPARE(style.text, text);
        QCOMPARE(style.bold, bold);
        QCOMPARE(style.recordRow, record);

        // The found cell is fuchsia, even inside an alert row.
        cell.findActive = true;
        // The found row follows the case's row, so the search colour is also checked over the
        // caption row in the cases with row 0.
        cell.findRow = row;
        cell.findColumn = 3;
        QCOMPARE(cellStyle(cell, storedDefaults()).background, QColor(255, 0, 255));
        // With the hit one column further on, column 3 gets its ordinary background back: the
        // search colours one cell, not the row.
        cell.findColumn = 4;
        QCOMPARE(cellStyle(cell, storedDefaults()).background, background);
    }

    // The grid's tool tip says what each colour means, in the colours chosen.
    void legend()
    {
        // QStringList::contains() compares whole entries, so each check below needs a legend line
        // that matches to the last character.
        const QStringList lines = colourLegend(storedDefaults()).split(QLatin1Char('\n'));
        QVERIFY(lines.contains(QStringLiteral(
            "bold White on Black: alert (VHF distance mode: between the distances and above "
            "the SNR)")));
        QVERIFY(lines.contains(
            QStringLiteral("bold Blue on CustomLtBlue/CustomLtYellow: between Min KM and Max KM")));
        QVERIFY(lines.contains(
            QStringLiteral("bold Black on Lime: far spot (beyond Far Alert K), on every band")));
        QVERIFY(lines.contains(QStringLiteral(
            "bold Red on White: your own call; red text on an alert or far row: that alert is of "
            "your own call")));
        ColourScheme chosen = storedDefaults();
        chosen.fontColour[ColourScheme::Alert] = QStringLiteral("Yellow");
        chosen.bold[ColourScheme::Alert] = false;
        chosen.highlightLines = QStringLiteral("Navy");
        // This searches the text as a whole. The leading line break proves that the line starts
        // with "Yellow", so clearing the bold flag has removed the word "bold" before it.
        QVERIFY(colourLegend(chosen).contains(QStringLiteral("\nYellow on Navy: alert")));
    }

    void recording()
    {
        const QStringList row = {"2026-12-15 10:20",
                                 "Q4JKL",
                                 "50.294",
                                 "1",
                                 "0",
                                 "AB12",
                                 "37",
                                 "5",
                                 "Q5XYZ",
                                 "CD34",
                                 "900",
                                 "559",
                                 "al"};
        // The line takes cells 0 to 3, 8 and 10 of the row, adds "dBm" to the signal and "Km. " to
        // the distance, and keeps the space at the end.
        const QString line = QStringLiteral("2026-12-15 10:20,Q4JKL,50.294,1dBm,Q5XYZ,900Km. ");
        QCOMPARE(alertListLine(row), line);

        AlertList alerts;
        // Lines slider at 5: rows 1 to 4 record, row 5 does not.
        QVERIFY(!recordAlertRow(alerts, 5, row, 5));
        // Row 0 is the caption row and is refused although it lies below the slider's 5.
        QVERIFY(!recordAlertRow(alerts, 0, row, 5));
        QVERIFY(recordAlertRow(alerts, 4, row, 5));
        // Painted again and again: one copy.
        for (int i = 0; i < 10; ++i)
            QVERIFY(!recordAlertRow(alerts, 4, row, 5));
        QCOMPARE(alerts.count(), 1);

        // With two lines held, a line contained in one of them is not added.
        alerts.add(QStringLiteral("2026-12-15 10:21,X,"));
        QStringList shorter = row;
        shorter[10] = QStringLiteral("90");
        // The shorter distance gives a line ending in "90Km. ", which is not part of the held
        // "900Km. ", so it counts as new.
        QVERIFY(recordAlertRow(alerts, 1, shorter, 5));
        // The replacement works on a temporary text, so row keeps its call. The row built next
        // yields this same line, "prefix 2026-12-15 10:20,Q9AAA,50.294,1dBm,Q5XYZ,900Km. ", and
        // must be refused.
        alerts.add(QStringLiteral("prefix ") + alertListLine(row).replace("Q4JKL", "Q9AAA"));
        QStringList contained = row;
        contained[0] = QStringLiteral("prefix 2026-12-15 10:20");
        contained[1] = QStringLiteral("Q9AAA");
        QVERIFY(!recordAlertRow(alerts, 1, contained, 5));
    }

    // Rows from a source are read through the model as held rows are; writing a data cell
    // or resizing takes their texts over, and held rows replace the source.
    void rowsFromASource()
    {
        struct Numbers : GridRowSource {
            int rowCount() const override { return 3; }
            QString cell(int column, int row) const override
            {
                // The text names the row first although the column is the first argument, so
                // swapped indexes show up in the comparisons.
                return QStringLiteral("%1.%2").arg(row).arg(column);
            }
        };
        SpotGridModel cells;
        cells.setSize(2, 1);
        cells.setCell(0, 0, QStringLiteral("Call"));
        cells.showDataRows(std::make_shared<Numbers>());
        // One caption row and the three rows of the source.
        QCOMPARE(cells.rowCount(), 4);
        QCOMPARE(cells.cell(0, 0), QStringLiteral("Call"));
        // Grid row 3 is row 2 of the source, since the caption row comes first. cell() takes the
        // column first, index() below takes the row first.
        QCOMPARE(cells.cell(1, 3), QStringLiteral("2.1"));
        QCOMPARE(cells.data(cells.index(1, 0)).toString(), QStringLiteral("0.0"));
        QCOMPARE(cells.row(2), QStringList({"1.0", "1.1"}));
        // The source would answer "0.2" here, but the model has two columns and gives an empty
        // text beyond them.
        QCOMPARE(cells.cell(2, 1), QString());

        cells.setCell(1, 2, QStringLiteral("new"));
        QCOMPARE(cells.row(2), QStringList({"1.0", "new"}));
        QCOMPARE(cells.row(3), QStringList({"2.0", "2.1"}));
        cells.setSize(3, 4);
        // The new column is blank rather than "2.2", because the earlier write had already copied
        // the texts out of the source.
        QCOMPARE(cells.row(3), QStringList({"2.0", "2.1", ""}));

        cells.showDataRows(std::make_shared<Numbers>());
        cells.setSize(3, 2);
        QCOMPARE(cells.rowCount(), 2);
        QCOMPARE(cells.row(0), QStringList({"Call", "", ""}));
        // This time the source is still being read, at a width of three columns, so the third cell
        // is "0.2".
        QCOMPARE(cells.row(1), QStringList({"0.0", "0.1", "0.2"}));

        // The rows shown before come back to the caller, which releases them where it likes.
        const auto numbers = std::make_shared<Numbers>();
        cells.showDataRows(numbers);
        std::shared_ptr<const GridRowSource> before = cells.replaceDataRows({{"a", "b", "c"}});
        QCOMPARE(before.get(), numbers.get());
        QCOMPARE(cells.rowCount(), 2);
        QCOMPARE(cells.row(1), QStringList({"a", "b", "c"}));
        before = cells.showDataRows(numbers);
        // The rows given to replaceDataRows() come back as a source of their own, and stay
        // readable after the grid has moved on to other rows.
        QVERIFY(before && before != numbers);
        QCOMPARE(before->cell(2, 0), QStringLiteral("c"));
        QCOMPARE(cells.row(1), QStringList({"0.0", "0.1", "0.2"}));
    }

    void finding()
    {
        // 4 rows and 3 columns: rows 1 and 2, columns 0 and 1 are searched.
        const QStringList grid[] = {{"Date", "Reported", "Freq"},
                                    {"x", "VK4ABC", "VK4 last column"},
                                    {"vk4xyz", "b", "c"},
                                    {"VK4 last row", "VK4", "VK4"}};
        // Takes the column first, as the model's cell() does.
        const auto cell = [&grid](int c, int r) { return grid[r].at(c); };
        auto found = findCell(QStringLiteral("vk4"), 1, 4, 3, cell);
        QVERIFY(found);
        QCOMPARE(found->row, 1);
        QCOMPARE(found->column, 1);
        // The search begins at the row given, so starting at 2 passes over the hit in row 1. It
        // ignores case both ways: "VK4" finds "vk4xyz" as "vk4" found "VK4ABC".
        found = findCell(QStringLiteral("VK4"), 2, 4, 3, cell);
        QVERIFY(found);
        QCOMPARE(found->row, 2);
        QCOMPARE(found->column, 0);
        // Starting at row 3 leaves just the last row, which is not searched although all its cells
        // hold the text.
        QVERIFY(!findCell(QStringLiteral("VK4"), 3, 4, 3, cell));
        QVERIFY(!findCell(QStringLiteral("last"), 1, 4, 3, cell));
    }
};

// No application object is created, so tests added here must not need one, as widgets do. The moc
// include after it is required because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestGridPainting)
#include "tst_grid_painting.moc"
