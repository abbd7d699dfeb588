#include "summary/summary_builder.h"

#include <QCollator>
#include <QScopeGuard>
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

// The file's bytes: the lines, each ended by CR LF.
QByteArray fileOf(const QStringList &lines)
{
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

// The records in their plain order: sorted (stable) in the user's locale ignoring case,
// each one the collator finds equal to the one before dropped.
QStringList plainRecords(QStringList lines)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(lines.begin(), lines.end(), [&collator](const QString &a, const QString &b) {
        return collator.compare(a, b) < 0;
    });
    lines.erase(std::unique(lines.begin(), lines.end(),
                            [&collator](const QString &a, const QString &b) {
                                return collator.compare(a, b) == 0;
                            }),
                lines.end());
    return lines;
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
        QCOMPARE(BandColumnOf(mhz.toLatin1()), column);
    }

    void oneRecord()
    {
        SummaryBuilder summary;
        summary.build(SummaryRecords(
            fileOf({record("2026-12-15 10:00", "14.0971", "K1AA", "FN42", "5000")})));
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
        const SummaryRecords records(fileOf(file));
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
        const std::string_view last = records.at(records.size() - 1);
        summary.build(SummaryRecords(QByteArray(last.data(), qsizetype(last.size()))));
        QCOMPARE(summary.rows().size(), 1);
        QCOMPARE(summary.totals()[14], 0);
    }

    // A record's frequency and spotter wherever they lie: past its first 64 bytes, in a
    // short record followed by lines full of commas, at the very end of the file, and calls
    // longer than sixteen characters that differ only near their ends. Each file's spotters
    // with their band column and count.
    void fieldsAnywhere_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("expected");
        const QByteArray wide(70, 'x');
        QTest::newRow("fields past 64 bytes") << QByteArray("2026-12-15 10:00" + wide +
                                                            ",Q1ABC,14.0971,-10,K1AA,FN42,5000,\r\n"
                                                            "2026-12-15 10:01,Q1ABC," +
                                                            wide + ",-10,G4CC,IO91,800,\r\n")
                                              << QStringList{"K1AA 7 1", "G4CC 16 1"};
        QTest::newRow("short record, commas after it")
            << QByteArray("2026-12-15 10:00,Q1ABC,14.0971,-10,K1AA\r\nXYZ,,,,,,,,,,,,,,,,,,,,,"
                          ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,\r\n")
            << QStringList{"K1AA 7 1", " 16 1"};
        QTest::newRow("record of three fields, commas after it")
            << QByteArray(
                   "2026-12-15 10:00,Q1ABC,14.0971\r\nXYZ,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,"
                   ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,\r\n")
            << QStringList{" 7 1", " 16 1"};
        QTest::newRow("record at the end without a break")
            << QByteArray("2026-12-15 10:00,Q1ABC,7.0401,-10,K1AA,FN42,5000,\n"
                          "2026-12-15 10:01,Q,1.8366,-1,G4CC")
            << QStringList{"K1AA 5 1", "G4CC 2 1"};
        QTest::newRow("long calls")
            << QByteArray("2026-12-15 10:00,Q1ABC,14.0971,-10,K1AAAAAAAAAAAAAAAAAB,FN42,5000,\n"
                          "2026-12-15 10:01,Q1ABC,14.0971,-10,K1AAAAAAAAAAAAAAAAAC,FN42,5000,\n"
                          "2026-12-15 10:02,Q1ABC,14.0971,-10,K1AAAAAAAAAAAAAAAAAB,FN42,5000,\n"
                          "2026-12-15 10:03,Q1ABC,14.0971,-10,K1AAAAAAAAAAAAAAAA,FN42,5000,\n")
            << QStringList{"K1AAAAAAAAAAAAAAAAAB 7 2", "K1AAAAAAAAAAAAAAAAAC 7 1",
                           "K1AAAAAAAAAAAAAAAA 7 1"};
    }
    void fieldsAnywhere()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expected);
        SummaryBuilder summary;
        summary.build(SummaryRecords(file));
        QStringList rows;
        for (int row = 0; row < summary.rowCount(); ++row) {
            for (int column = SummaryColumn::FirstBand; column <= SummaryColumn::Error; ++column) {
                if (!summary.cell(row, column).isEmpty())
                    rows << summary.cell(row, SummaryColumn::Spotter) + QLatin1Char(' ') +
                                QString::number(column) + QLatin1Char(' ') +
                                summary.cell(row, column);
            }
        }
        QCOMPARE(rows, expected);
    }

    // "Sort by C/S when loaded": the spotters in the user's locale with case counting, a
    // row with no spotter last, of calls the collation finds equal the first row first; the
    // C locale is ordered by character codes. Each row's order is checked against every
    // pair compared by the collator, under real locales (German and Swedish order letters
    // with marks their own ways). Calls are Latin-1 as in a spots file, "~" standing for NUL.
    void spotterOrder_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("spotters");
        const std::pair<const char *, const char *> sets[] = {
            {"mixed",
             "k1aa|K1AA|VK2/G4CC||G4CC|K1AAAAAAAAAAAAAAAAB|K1AAAAAAAAAAAAAAAAA|k1ab|\xe5LAND|ZZ9|"
             "K1AAAAAA|0AB|K1A|AAAAAAAA|AAAAAAA\xe9|S12PT|S1PT|s12pt|S100PT|S1/P|S1-P|S19PT|S2PT"},
            {"short calls",
             "k1aa|K1AA|VK2/G4CC||G4CC|k1ab|\xe5LAND|ZZ9|K1AAAAAA|0AB|K1A|AAAAAAAA|AAAAAAA\xe9|"
             "S12PT|S1PT|s12pt|S100PT|S1/P|S1-P|S19PT|S2PT"},
            {"digits and slashes",
             "S1PT|S01PT|S10PT|S1/P|S1/p|s1/P|1/S1PT|S1PT/1|S1PT/10|S1PT/2|0|00|000A|9|/|//|"
             "S1//P|S1-P|S1.P|S1 P|K1ABC/QRP|K1ABC/M|K1ABC/MM"},
            {"case and marks", "dl1\xe4"
                               "bc|DL1\xc4"
                               "BC|DL1ABC|dl1abc|Dl1Abc|\xd6LAND|\xf6land|OLAND|oland|Zl|\xdfX|"
                               "SSX|ssx|\xe6"
                               "B|AEB|\xe5LAND|\xc5LAND|AALAND|\xe9T\xc9|ETE|\xb5X|MX|\xffY"},
            {"empty and ignorable", "AB|A~B|a~b|A\x01"
                                    "B|A\x7f"
                                    "B|\xa0X|X||K~1A|K1A|K~~1A"},
        };
        for (const char *locale : {"C", "en_US", "de_DE", "sv_SE"}) {
            for (const auto &[name, spotters] : sets)
                QTest::addRow("%s %s", locale, name)
                    << QString::fromLatin1(locale) << QString::fromLatin1(spotters);
        }
    }
    void spotterOrder()
    {
        QFETCH(QString, locale);
        QFETCH(QString, spotters);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
        const QStringList calls = spotters.replace(QLatin1Char('~'), QChar(0)).split(u'|');
        QByteArray file;
        for (int i = 0; i < calls.size(); ++i)
            file += record("2026-12-15 10:00", "14.0971", "X", "FN42", "5000")
                        .replace(QStringLiteral(",X,"), QLatin1Char(',') + calls.at(i) + ',')
                        .replace(QStringLiteral("10:00"),
                                 QStringLiteral("10:%1").arg(i, 2, 10, QLatin1Char('0')))
                        .toLatin1() +
                    "\r\n";
        SummaryBuilder summary;
        summary.build(SummaryRecords(file));
        QCOMPARE(summary.rowCount(), calls.size());
        QStringList ordered;
        for (const int row : summary.rowsBySpotter())
            ordered << summary.cell(row, SummaryColumn::Spotter);

        QStringList expected = calls;
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseSensitive);
        std::stable_sort(expected.begin(), expected.end(), [&](const QString &x, const QString &y) {
            if (x.isEmpty() != y.isEmpty())
                return y.isEmpty();
            return collator.compare(x, y) < 0;
        });
        QCOMPARE(ordered, expected);
    }

    // A file in order is counted as its lines are cut, each compared with the one before:
    // a duplicate (also one differing only in case) is dropped, and a record out of order,
    // even near the end, has the whole file sorted first. The records sorted plainly, as a
    // file in order, give the expected sums.
    void largeFile_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("in order") << "";
        QTest::newRow("duplicate") << "duplicate";
        QTest::newRow("same but for case") << "case";
        QTest::newRow("out of order") << "swap";
        QTest::newRow("out of order near the end") << "late swap";
        QTest::newRow("out of order at the end") << "last swap";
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
        else if (change == QLatin1String("last swap"))
            lines.swapItemsAt(lines.size() - 2, lines.size() - 1);
        else if (change == QLatin1String("one line"))
            lines = lines.mid(0, meeting() + 1);
        const QByteArray file = (lines.join(QStringLiteral("\r\n")) + "\r\n").toLatin1();

        SummaryBuilder fromFile;
        int told = 0;
        fromFile.build(SummaryRecords(file), [&told](int) { ++told; });
        SummaryBuilder fromList;
        fromList.build(SummaryRecords(fileOf(plainRecords(lines))));
        QVERIFY(told > 0);
        QCOMPARE(fromFile.rows(), fromList.rows());
        QCOMPARE(fromFile.totals(), fromList.totals());
        QCOMPARE(fromFile.records(), fromList.records());
        QCOMPARE(fromFile.uniqueCalls(), fromList.uniqueCalls());
        QCOMPARE(fromFile.currentCall(), fromList.currentCall());
        QCOMPARE(fromFile.firstEntry(), fromList.firstEntry());
        QCOMPARE(fromFile.lastEntry(), fromList.lastEntry());
    }

    // A file out of order is sorted as the plain sort does, in any locale: records the same
    // but for case kept once (the first read), and letters with marks, punctuation and
    // calls of other lengths where records first differ.
    void shuffledFile_data()
    {
        QTest::addColumn<QString>("locale");
        // Records that begin with a time are put in order by it first; one that does not
        // is compared with the others in full.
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
        const QStringList toldFromList =
            build(fromList, SummaryRecords(fileOf(plainRecords(lines))));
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
