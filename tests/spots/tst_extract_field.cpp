#include "spots/extract_field.h"
#include "spots/spot_numbers.h"

#include <QTest>

#include <bit>
#include <vector>

using spotmira::ExtractField;

class TestExtractField : public QObject {
    Q_OBJECT
private slots:
    void fields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        // Fields are counted from 1: in "a,b,c" index 2 is "b". Index 0 and an index past the last
        // field give an empty text, not an error.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");

        QTest::newRow("second") << "a,b,c"
                                << "," << 2 << "b";
        QTest::newRow("last") << "a,b,c"
                              << "," << 3 << "c";
        QTest::newRow("beyond last") << "a,b,c"
                                     << "," << 4 << "";
        QTest::newRow("index 0") << "a,b,c"
                                 << "," << 0 << "";
        QTest::newRow("empty between separators") << "a,,c"
                                                  << "," << 2 << "";
        // A closing separator opens one more, empty field, so the result is the same as for a
        // field that does not exist.
        QTest::newRow("after final separator") << "a,b,"
                                               << "," << 3 << "";
        QTest::newRow("empty text") << ""
                                    << "," << 1 << "";
        QTest::newRow("empty text, later field") << ""
                                                 << "," << 3 << "";
        QTest::newRow("no separator") << "abc"
                                      << "," << 1 << "abc";
        QTest::newRow("no separator, field 2") << "abc"
                                               << "," << 2 << "";
        QTest::newRow("blanks kept") << " a , b "
                                     << "," << 2 << " b ";
        QTest::newRow("leading separator") << ",x"
                                           << "," << 1 << "";
        QTest::newRow("other separator") << "td;class;x"
                                         << ";" << 2 << "class";
        // Quotes are ordinary characters: the comma between them cuts too, leaving b" as the
        // second field.
        QTest::newRow("no quoting") << "\"a,b\",c"
                                    << "," << 2 << "b\"";
        // 255 is the largest index a quint8 holds. The 300 commas make 301 fields, so this one
        // exists and is empty.
        QTest::newRow("index 255") << QString(300, QLatin1Char(',')) << "," << 255 << "";
        const QString spot = QStringLiteral("2026-12-15 10:00,Q1ABC,14.097100,-12,0,AB12,37,5.012,"
                                            "Q2XYZ,CD34,1234,767,");
        QTest::newRow("spot field 12") << spot << "," << 12 << "767";
        QTest::newRow("spot field 13") << spot << "," << 13 << "";
        QTest::newRow("spot field 1") << spot << "," << 1 << "2026-12-15 10:00";
    }

    void fields()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(int, index);
        QFETCH(QString, expected);
        // The index is narrowed to quint8, so a row must stay within 0 to 255; 256 would wrap
        // round to 0. at(0) needs a separator of at least one character.
        QCOMPARE(ExtractField(text, separator.at(0), quint8(index)), expected);
    }

    // The splitter cuts as ExtractField does wherever the separators fall among the blocks
    // of characters it reads at a time, and stops at the fields asked for.
    void splits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        // Thirteen cells and a closing comma, so the fourteenth field is the empty one after that
        // comma.
        const QString spot = QStringLiteral("2026-12-15 10:00,Q1ABC,14.097100,-12,0,AB12,+37,5.012,"
                                            "Q2XYZ,CD34,1234,767,WSPR-2,");
        QTest::newRow("spot line") << spot << 14;
        QTest::newRow("spot line, the first three") << spot << 3;
        QTest::newRow("empty text") << QString() << 4;
        QTest::newRow("separators only") << QString(21, QLatin1Char(',')) << 14;
        QTest::newRow("no separator") << QString(30, QLatin1Char('x')) << 2;
        // The commas are at positions 7, 15 and 23 counted from 0, the last of each eight
        // characters; the next row has them at 0, 8 and 16, the first of each eight. Both rows ask
        // for more fields than the four their text has.
        QTest::newRow("at each block's end") << "abcdefg,abcdefg,abcdefg,abc" << 6;
        QTest::newRow("at each block's start") << ",bcdefgh,bcdefgh,bcdefgh" << 5;
        // U+2C2C's lower byte is that of ",".
        QTest::newRow("a character holding the separator's byte")
            << QStringLiteral("Q1\u2c2cABCDEFGH,\u012cX,Y") << 4;
    }

    void splits()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        // The filler shows up a field that was never written: for one beyond the end of the text,
        // ExtractField gives an empty text, which "unset" does not equal.
        std::vector<QStringView> fields(size_t(count), QStringView(u"unset"));
        spotmira::SplitFields(text, QLatin1Char(','), fields);
        // The vector counts from 0 and ExtractField from 1, hence i + 1.
        for (int i = 0; i < count; ++i)
            QCOMPARE(fields[size_t(i)].toString(),
                     ExtractField(text, QLatin1Char(','), quint8(i + 1)));
    }

    // The fast readers of a field's number give what Qt's readers give, bit for bit.
    void numbersAsQtReadsThem_data()
    {
        QTest::addColumn<QString>("text");
        // Each text is also its row's name. Whether a text is a number is left to Qt, and the two
        // kinds can differ: "12345678901234567890" is a double but too large for an int, while
        // "1234567890" still fits one.
        for (const char *text : {"14.097100",
                                 "50.294512",
                                 "0.200",
                                 "144.489063",
                                 "0.1375",
                                 "7",
                                 "-21",
                                 "+5",
                                 "0",
                                 "",
                                 ".",
                                 "1.",
                                 ".5",
                                 "1.2.3",
                                 " 12 ",
                                 "12a",
                                 "-",
                                 "+",
                                 "999999999",
                                 "1234567890",
                                 "123456789012345.6",
                                 "0.1234567890123456",
                                 "12345678901234567890",
                                 "14.0971000000000000000",
                                 "1e3",
                                 "0x10",
                                 "-0.5",
                                 "٣"})
            QTest::newRow(text) << QString::fromUtf8(text);
    }
    void numbersAsQtReadsThem()
    {
        QFETCH(QString, text);
        bool ok = false;
        const double decimal = text.toDouble(&ok);
        const std::optional<double> fast = spotmira::spotDecimal(text);
        // A text Qt refuses, such as "12a", must give no value at all rather than 0.
        QCOMPARE(fast.has_value(), ok);
        // QCOMPARE on two doubles allows a small difference, so the bits are compared as integers.
        // The optional is read only when Qt found a number, since otherwise it is empty.
        if (ok)
            QCOMPARE(std::bit_cast<quint64>(*fast), std::bit_cast<quint64>(decimal));
        const int whole = text.toInt(&ok);
        const std::optional<int> number = spotmira::spotNumber(text);
        QCOMPARE(number.has_value(), ok);
        if (ok)
            QCOMPARE(*number, whole);
    }
};

QTEST_APPLESS_MAIN(TestExtractField)
#include "tst_extract_field.moc"
