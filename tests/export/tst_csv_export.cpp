/*
 * Checks the text side of the CSV export with fixed inputs and exact expected strings, writing no
 * file. Single cells come first, run by cells() once per row of cells_data(), then whole rows
 * joined into lines, then the name of the export file. The name checks set the regional locale
 * before they ask for a name, since the digits must come out the same in each region.
 */
#include "export/csv_export.h"
#include "platform/date_time_text.h"

#include <QTest>

using namespace spotmira;

class TestCsvExport : public QObject {
    Q_OBJECT
private slots:
    void cells_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "Q1ABC"
                               << "Q1ABC";
        QTest::newRow("empty") << ""
                               << "";
        // A blank is enough to bring quotes, though CSV itself would not need them here.
        QTest::newRow("date-time with blank") << "2026-12-15 10:02"
                                              << "\"2026-12-15 10:02\"";
        QTest::newRow("comma") << "a,b"
                               << "\"a,b\"";
        // Inner quotes are doubled and the cell is wrapped: say "hi" becomes "say ""hi""".
        QTest::newRow("quote") << "say \"hi\""
                               << "\"say \"\"hi\"\"\"";
        QTest::newRow("tab") << "a\tb"
                             << "\"a\tb\"";
        QTest::newRow("lone blank") << " "
                                    << "\" \"";
    }
    void cells()
    {
        QFETCH(QString, cell);
        QFETCH(QString, written);
        QCOMPARE(csvCell(cell), written);
    }

    void lines()
    {
        // Lines carry no line end, rows may differ in length, and an empty last cell still leaves
        // its comma.
        QCOMPARE(csvLines({{"UTC Date", "Reported"}, {"2026-12-15 10:02", "Q1ABC", ""}}),
                 QStringList({"\"UTC Date\",Reported", "\"2026-12-15 10:02\",Q1ABC,"}));
        QCOMPARE(csvLines({}), QStringList());
    }

    void fileNames()
    {
        DateTimeText::setRegionalLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
        const QDateTime morning(QDate(2026, 3, 5), QTime(9, 7, 3));
        QCOMPARE(exportFileName(QString(), morning),
                 QStringLiteral("SpotmiraExp 20260305 090703.csv"));
        // The prefix goes directly in front, with no separator added.
        QCOMPARE(
            exportFileName(QStringLiteral("PC1#"), QDateTime(QDate(2026, 12, 15), QTime(21, 0, 0))),
            QStringLiteral("PC1#SpotmiraExp 20261215 210000.csv"));
        // A 12-hour region too: 9 in the morning and 9 in the evening differ.
        DateTimeText::setRegionalLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(exportFileName(QString(), QDateTime(QDate(2026, 12, 15), QTime(21, 0, 0))),
                 QStringLiteral("SpotmiraExp 20261215 210000.csv"));
        QCOMPARE(exportFileName(QString(), QDateTime(QDate(2026, 12, 15), QTime(9, 0, 0))),
                 QStringLiteral("SpotmiraExp 20261215 090000.csv"));
    }
};

QTEST_APPLESS_MAIN(TestCsvExport)
#include "tst_csv_export.moc"
