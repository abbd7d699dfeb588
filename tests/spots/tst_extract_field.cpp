#include "spots/extract_field.h"

#include <QTest>

using spotmira::ExtractField;

class TestExtractField : public QObject {
    Q_OBJECT
private slots:
    void fields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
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
        QTest::newRow("no quoting") << "\"a,b\",c"
                                    << "," << 2 << "b\"";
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
        QCOMPARE(ExtractField(text, separator.at(0), quint8(index)), expected);
    }
};

QTEST_APPLESS_MAIN(TestExtractField)
#include "tst_extract_field.moc"
