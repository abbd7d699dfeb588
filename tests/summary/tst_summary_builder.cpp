#include "summary/summary_builder.h"

#include <QCollator>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <random>

using namespace spotmira;

namespace {

QString record(const char *time, const char *mhz, const char *spotter, const char *grid,
               const char *km)
{
    return QStringLiteral("%1,Q1ABC,%2,-10,%3,%4,%5,")
        .arg(QLatin1String(time), QLatin1String(mhz), QLatin1String(spotter), QLatin1String(grid),
             QLatin1String(km));
}

QStringList calls(const QVector<QStringList> &rows)
{
    QStringList result;
    for (const QStringList &row : rows)
        result << row.first();
    return result;
}

QVector<QStringList> sampleRows()
{
    QVector<QStringList> rows;
    const auto row = [](const char *call, const char *twenty, const char *grid, const char *km) {
        QStringList cells(SummaryColumn::Count);
        cells[0] = QLatin1String(call);
        cells[7] = QLatin1String(twenty);
        cells[17] = QLatin1String(grid);
        cells[18] = QLatin1String(km);
        return cells;
    };
    rows << row("K1AA", "2", "FN42", "5000") << row("VK2B", "", "QF56", "16000")
         << row("G4CC", "7", "IO91", "800") << row("vk3d", "1", "qf22", "900");
    return rows;
}

} // namespace

class TestSummaryBuilder : public QObject {
    Q_OBJECT
private slots:
    void bands_data()
    {
        QTest::addColumn<QString>("mhz");
        QTest::addColumn<int>("column");
        QTest::newRow("20M") << "14.0971" << 7;
        QTest::newRow("432") << "432.3001" << 15;
        QTest::newRow("80M dial") << "3.5686" << 3;
        QTest::newRow("80M WSPR") << "3.5701" << 3;
        QTest::newRow("40M dial") << "7.0386" << 5;
        QTest::newRow("40M WSPR") << "7.0402" << 5;
        QTest::newRow("60M") << "5.2887" << 4;
        QTest::newRow("no band") << "3.5801" << 16;
        QTest::newRow("630M") << "0.475686" << 1;
        QTest::newRow("160M") << "1.8366" << 2;
        QTest::newRow("30M") << "10.1402" << 6;
        QTest::newRow("2M") << "144.4891" << 14;
        QTest::newRow("empty") << "" << 16;
        QTest::newRow("leading blank") << " 14.0971" << 16;
    }
    void bands()
    {
        QFETCH(QString, mhz);
        QFETCH(int, column);
        QCOMPARE(BandColumnOf(mhz), column);
    }

    void oneRecord()
    {
        SummaryBuilder summary;
        summary.build({record("2026-12-15 10:00", "14.0971", "K1AA", "FN42", "5000")});
        QCOMPARE(summary.rows().size(), 1);
        QCOMPARE(summary.rows()[0][0], QStringLiteral("K1AA"));
        QCOMPARE(summary.rows()[0][7], QStringLiteral("1"));
        QCOMPARE(summary.rows()[0][17], QStringLiteral("FN42"));
        QCOMPARE(summary.records(), 1);
        QCOMPARE(summary.uniqueCalls(), 1);
        QCOMPARE(summary.totals()[6], 1);
        QCOMPARE(summary.firstEntry(), QStringLiteral("2026-12-15 10:00"));
    }

    void manyRecords()
    {
        const QStringList file = {
            record("2026-12-15 10:04", "14.0971", "K1AA", "FN43", "5100"),
            record("2026-12-15 10:00", "14.0972", "K1AA", "FN42", "5000"),
            record("2026-12-15 10:00", "14.0972", "K1AA", "FN42", "5000"),
            record("2026-12-15 10:02", "432.3001", "K1AAB", "FN44", "5200"),
            record("2026-12-15 10:03", "3.5701", "  K1AA\t", "FN45", "5300"),
            record("2026-12-15 10:01", "7.0386", "G4CC", "IO91", "800"),
        };
        const QStringList records = summaryRecords(file);
        // The duplicate counts once.
        QCOMPARE(records.size(), 5);
        SummaryBuilder summary;
        summary.build(records);
        // Rows in order of first appearance; a call inside a longer call has its own row.
        QCOMPARE(calls(summary.rows()), QStringList({"K1AA", "G4CC", "K1AAB"}));
        const QStringList &k1aa = summary.rows()[0];
        QCOMPARE(k1aa[7], QStringLiteral("2"));
        QCOMPARE(k1aa[3], QStringLiteral("1"));
        // Grid and KM from the call's last record in list order.
        QCOMPARE(k1aa[17], QStringLiteral("FN43"));
        QCOMPARE(k1aa[18], QStringLiteral("5100"));
        QCOMPARE(summary.rows()[2][15], QStringLiteral("1"));
        QCOMPARE(summary.totals()[6], 2);
        QCOMPARE(summary.totals()[14], 1);
        QCOMPARE(summary.totals()[2], 1);
        QCOMPARE(summary.totals()[15], 0);
        QCOMPARE(summary.records(), 5);
        QCOMPARE(summary.uniqueCalls(), 3);
        QCOMPARE(summary.lastEntry(), QStringLiteral("2026-12-15 10:04"));

        // A second, smaller build keeps nothing of the first.
        summary.build({records.last()});
        QCOMPARE(summary.rows().size(), 1);
        QCOMPARE(summary.totals()[14], 0);
    }

    // "Sort by C/S when loaded": the spotters in the user's locale with case counting, a
    // row with no spotter last; the C locale is ordered by character codes.
    void spotterOrder_data()
    {
        QTest::addColumn<QString>("locale");
        // Calls of up to sixteen characters are ordered by keys made from them at once.
        QTest::addColumn<bool>("longCalls");
        for (const char *locale : {"C", "en_US", "sv_SE"}) {
            QTest::addRow("%s", locale) << QString::fromLatin1(locale) << true;
            QTest::addRow("%s short calls", locale) << QString::fromLatin1(locale) << false;
        }
    }
    void spotterOrder()
    {
        QFETCH(QString, locale);
        QFETCH(bool, longCalls);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        // Latin-1 as in a spots file: "\xe5" and "\xe9" are letters with marks.
        const QStringList spotters =
            QString::fromLatin1(
                "k1aa|K1AA|VK2/G4CC||G4CC|K1AAAAAAAAAAAAAAAAB|K1AAAAAAAAAAAAAAAAA|"
                "k1ab|\xe5LAND|ZZ9|K1AAAAAA|0AB|K1A|AAAAAAAA|AAAAAAA\xe9|S12PT|S1PT|s12pt|"
                "S100PT|S1/P|S1-P|S19PT|S2PT")
                .split(QLatin1Char('|'))
                .filter(QRegularExpression(longCalls ? QStringLiteral(".*")
                                                     : QStringLiteral("^.{0,16}$")));
        QByteArray file;
        for (int i = 0; i < spotters.size(); ++i)
            file += record("2026-12-15 10:00", "14.0971", "X", "FN42", "5000")
                        .replace(QStringLiteral(",X,"), QLatin1Char(',') + spotters.at(i) + ',')
                        .replace(QStringLiteral("10:00"),
                                 QStringLiteral("10:%1").arg(i, 2, 10, QLatin1Char('0')))
                        .toLatin1() +
                    "\r\n";
        SummaryBuilder summary;
        summary.build(SummaryRecords(file));
        QStringList ordered;
        for (const int row : summary.rowsBySpotter())
            ordered << summary.cell(row, SummaryColumn::Spotter);

        QStringList expected = spotters;
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseSensitive);
        std::stable_sort(expected.begin(), expected.end(), [&](const QString &x, const QString &y) {
            if (x.isEmpty() != y.isEmpty())
                return y.isEmpty();
            return collator.compare(x, y) < 0;
        });
        QLocale::setDefault(before);
        QCOMPARE(ordered, expected);
    }

    // A file in order is counted as its lines are cut, each compared with the one before:
    // a duplicate (also one differing only in case) is dropped, and a record out of order,
    // even near the end, has the whole file sorted first. The text list path, which sorts
    // every file, gives the expected sums.
    void largeFile_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("in order") << "";
        QTest::newRow("duplicate") << "duplicate";
        QTest::newRow("same but for case") << "case";
        QTest::newRow("out of order") << "swap";
        QTest::newRow("out of order near the end") << "late swap";
        QTest::newRow("cut short") << "one line";
    }
    void largeFile()
    {
        QFETCH(QString, change);
        QStringList lines;
        for (int i = 0; i < 6000; ++i) {
            lines << record(qPrintable(QStringLiteral("2026-12-%1 %2:%3")
                                           .arg(1 + i / 1440, 2, 10, QLatin1Char('0'))
                                           .arg(i / 60 % 24, 2, 10, QLatin1Char('0'))
                                           .arg(i % 60, 2, 10, QLatin1Char('0'))),
                            i % 3 ? "14.0971" : "7.0401",
                            qPrintable(QStringLiteral("K%1AA").arg(i * 7 % 450)), "FN42",
                            qPrintable(QString::number(i)));
        }
        // A place in the middle: after the line holding the file's middle byte.
        const auto meeting = [&lines] {
            const QByteArray bytes = (lines.join(QStringLiteral("\r\n")) + "\r\n").toLatin1();
            return int(bytes.left(bytes.indexOf('\n', bytes.size() / 2) + 1).count('\n'));
        };
        const int second = meeting();
        if (change == QLatin1String("duplicate"))
            lines[second] = lines[second - 1];
        else if (change == QLatin1String("case"))
            lines[second] = lines[second - 1].toLower();
        else if (change == QLatin1String("swap"))
            lines.swapItemsAt(second - 1, second);
        else if (change == QLatin1String("late swap"))
            lines.swapItemsAt(5000, 5001);
        else if (change == QLatin1String("one line"))
            lines = lines.mid(0, meeting() + 1);
        const QByteArray file = (lines.join(QStringLiteral("\r\n")) + "\r\n").toLatin1();

        SummaryBuilder fromFile;
        int told = 0;
        fromFile.build(SummaryRecords(file), [&told](int) { ++told; });
        SummaryBuilder fromList;
        fromList.build(summaryRecords(lines));
        QVERIFY(told > 0);
        QCOMPARE(fromFile.rows(), fromList.rows());
        QCOMPARE(fromFile.totals(), fromList.totals());
        QCOMPARE(fromFile.records(), fromList.records());
        QCOMPARE(fromFile.uniqueCalls(), fromList.uniqueCalls());
        QCOMPARE(fromFile.currentCall(), fromList.currentCall());
        QCOMPARE(fromFile.firstEntry(), fromList.firstEntry());
        QCOMPARE(fromFile.lastEntry(), fromList.lastEntry());
    }

    // A file out of order is sorted as the text list is, in any locale: records the same
    // but for case kept once (the first read), and letters with marks, punctuation and
    // calls of other lengths where records first differ.
    void shuffledFile_data()
    {
        QTest::addColumn<QString>("locale");
        // Records that all begin with a time are sorted by it first; a file with one that
        // does not is sorted record by record.
        QTest::addColumn<bool>("untimed");
        for (const char *locale : {"C", "en_US", "sv_SE"}) {
            QTest::addRow("%s", locale) << QString::fromLatin1(locale) << false;
            QTest::addRow("%s untimed", locale) << QString::fromLatin1(locale) << true;
        }
    }
    void shuffledFile()
    {
        QFETCH(QString, locale);
        QFETCH(bool, untimed);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const QStringList calls = QString::fromLatin1("K1AA|k1aa|K1AB|\xe5LAND|ALAND|BLAND|K1AA/P|"
                                                      "K1AA-P|K1A|ZZ9|VK2/G4CC|\xc5LAND|\xb5X|YX")
                                      .split(QLatin1Char('|'));
        QStringList lines;
        for (int i = 0; i < 400; ++i) {
            const QString time = QStringLiteral("2026-12-15 %1:%2")
                                     .arg(i / 60 % 3 + 10, 2, 10, QLatin1Char('0'))
                                     .arg(i % 7, 2, 10, QLatin1Char('0'));
            lines << record(qPrintable(time), i % 2 ? "14.0971" : "14.0971,5",
                            calls.at(i / 3 % calls.size()).toLatin1().constData(), "FN42",
                            qPrintable(QString::number(i % 11)));
        }
        // Same but for case, and exact repeats.
        lines << lines.at(5).toLower() << lines.at(9) << lines.at(200).toUpper();
        if (untimed)
            lines[123].replace(10, 1, QLatin1Char('T'));
        std::mt19937 random(20261215);
        std::shuffle(lines.begin(), lines.end(), random);
        const QByteArray file = (lines.join(QStringLiteral("\r\n")) + "\r\n").toLatin1();

        // What the progress display is told, record by record.
        const auto build = [](SummaryBuilder &summary, const auto &records) {
            QStringList told;
            summary.build(records, [&](int index) {
                told << QStringLiteral("%1 %2 %3 %4")
                            .arg(index)
                            .arg(summary.records())
                            .arg(summary.uniqueCalls())
                            .arg(summary.currentCall());
            });
            return told;
        };
        SummaryBuilder fromFile;
        const QStringList toldFromFile = build(fromFile, SummaryRecords(file));
        SummaryBuilder fromList;
        const QStringList toldFromList = build(fromList, summaryRecords(lines));
        QLocale::setDefault(before);
        QCOMPARE(toldFromFile, toldFromList);
        QCOMPARE(fromFile.rows(), fromList.rows());
        QCOMPARE(fromFile.totals(), fromList.totals());
        QCOMPARE(fromFile.records(), fromList.records());
        QCOMPARE(fromFile.uniqueCalls(), fromList.uniqueCalls());
        QCOMPARE(fromFile.currentCall(), fromList.currentCall());
        QCOMPARE(fromFile.firstEntry(), fromList.firstEntry());
        QCOMPARE(fromFile.lastEntry(), fromList.lastEntry());
    }

    void headingClicks()
    {
        SummarySorter sorter;
        QVector<QStringList> rows = sampleRows();
        // "KM" twice right after start: descending both times, then ascending.
        QVERIFY(!sorter.sortByHeading(rows, SummaryColumn::Km));
        QCOMPARE(calls(rows), QStringList({"VK2B", "K1AA", "vk3d", "G4CC"}));
        QVERIFY(!sorter.sortByHeading(rows, SummaryColumn::Km));
        QCOMPARE(calls(rows), QStringList({"VK2B", "K1AA", "vk3d", "G4CC"}));
        QVERIFY(!sorter.sortByHeading(rows, SummaryColumn::Km));
        QCOMPARE(calls(rows), QStringList({"G4CC", "vk3d", "K1AA", "VK2B"}));

        // A band column: largest first whatever the flag.
        QVERIFY(!sorter.sortByHeading(rows, 7));
        QCOMPARE(calls(rows), QStringList({"G4CC", "K1AA", "vk3d", "VK2B"}));

        // "Spotter" right after start: Z to A (by character code), then A to Z.
        SummarySorter fresh;
        rows = sampleRows();
        QVERIFY(!fresh.sortByHeading(rows, SummaryColumn::Spotter));
        QCOMPARE(calls(rows), QStringList({"vk3d", "VK2B", "K1AA", "G4CC"}));
        QVERIFY(!fresh.sortByHeading(rows, SummaryColumn::Spotter));
        QCOMPARE(calls(rows), QStringList({"G4CC", "K1AA", "VK2B", "vk3d"}));

        // A count that is no whole number stops the sort.
        rows[0][7] = QStringLiteral("x");
        QCOMPARE(fresh.sortByHeading(rows, 7).value(), QStringLiteral("x"));
    }

    void exportLines()
    {
        QCOMPARE(ColumnCaption(0), QStringLiteral("Callsign"));
        QCOMPARE(ColumnCaption(1), QStringLiteral("630M"));
        QCOMPARE(ColumnCaption(15), QStringLiteral("70CM"));
        QCOMPARE(ColumnCaption(18), QStringLiteral("Dist(KM)"));
        QCOMPARE(ColumnCaption(19), QString());
        QCOMPARE(summaryExportName(7), QStringLiteral("20M Spots Summary.txt"));

        QVector<QStringList> rows{summaryHeadings()};
        rows += sampleRows().mid(0, 1);
        QStringList spotterCall(SummaryColumn::Count);
        spotterCall[0] = QStringLiteral("XSpotterX");
        rows << spotterCall;
        QStringList totals(16);
        totals[6] = QStringLiteral("2");
        const QStringList lines =
            summaryExportLines(rows, totals, QStringLiteral("2"), QStringLiteral("1"),
                               QStringLiteral("a"), QStringLiteral("b"));
        QCOMPARE(lines,
                 QStringList({"Spotter,630M,160M,80M,60M,40M,30M,20M,17M,15M,12M,10M,6M,4M,2M,"
                              "432,Error,Grid,KM",
                              "K1AA,,,,,,,2,,,,,,,,,,FN42,5000,", "Totals,,,,,,,2,,,,,,,,,,",
                              "Record Count:2, Unique callsigns: 1", "Start:a, Finish: b"}));
    }
};

QTEST_APPLESS_MAIN(TestSummaryBuilder)
#include "tst_summary_builder.moc"
