/*
 * Checks how DateTimeText writes dates and times and how it reads them back. The regional locale
 * is state shared by the whole process: initTestCase sets it before the first test, and a test
 * that changes it has to put it back. The parsing test runs once for each row of parse_data and
 * treats an invalid QDateTime as the sign of a refused text.
 */
#include "platform/date_time_text.h"

#include <QTest>

using spotmira::DateTimeText;

class TestDateTimeText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The United Kingdom locale gives a 24-hour clock, on which the long time expected in
        // formats() depends.
        DateTimeText::setRegionalLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    void formats()
    {
        const QDateTime t(QDate(2026, 3, 7), QTime(7, 5, 9));
        QCOMPARE(DateTimeText::date(t.date()), QStringLiteral("2026-03-07"));
        QCOMPARE(DateTimeText::shortTime(t.time()), QStringLiteral("07:05"));
        QCOMPARE(DateTimeText::longTime(t.time()), QStringLiteral("07:05:09"));
        QCOMPARE(DateTimeText::stamp(t), QStringLiteral("2026-03-07 07:05:09"));
        QCOMPARE(DateTimeText::dateTime(t), QStringLiteral("2026-03-07 07:05:09"));
        // At midnight dateTime() leaves the time out, while stamp() writes 00:00:00 for the same
        // moment.
        QCOMPARE(DateTimeText::dateTime(QDateTime(t.date(), QTime(0, 0))),
                 QStringLiteral("2026-03-07"));
        QCOMPARE(DateTimeText::stamp(QDateTime(t.date(), QTime(0, 0))),
                 QStringLiteral("2026-03-07 00:00:00"));
    }

    void longTimeFollowsTheRegion()
    {
        DateTimeText::setRegionalLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString text = DateTimeText::longTime(QTime(19, 5, 9));
        // The locale goes back before the comparison, because a failing QCOMPARE returns at once
        // and would leave the United States locale to the tests that follow.
        DateTimeText::setRegionalLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
        QCOMPARE(text, QStringLiteral("7:05:09 PM"));
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDate day(2026, 12, 15);
        QTest::newRow("minutes") << "2026-12-15 10:02" << QDateTime(day, QTime(10, 2));
        QTest::newRow("seconds") << "2026-12-15 10:02:33" << QDateTime(day, QTime(10, 2, 33));
        QTest::newRow("date only") << "2026-12-15" << QDateTime(day, QTime(0, 0));
        QTest::newRow("blanks around") << "  2026-12-15 10:02 " << QDateTime(day, QTime(10, 2));
        QTest::newRow("single digits")
            << "2026-1-5 7:5" << QDateTime(QDate(2026, 1, 5), QTime(7, 5));
        QTest::newRow("pm") << "2026-12-15 1:02:03 PM" << QDateTime(day, QTime(13, 2, 3));
        // On the 12-hour clock 12 AM is hour 0, while 1 PM in the row above becomes hour 13.
        QTest::newRow("12 am") << "2026-12-15 12:00 AM" << QDateTime(day, QTime(0, 0));
        // A year of two digits is taken to lie in the 2000s, so 26 means 2026.
        QTest::newRow("two-digit year") << "26-12-15 10:02" << QDateTime(day, QTime(10, 2));
        QTest::newRow("empty") << "" << QDateTime();
        QTest::newRow("words") << "Alert" << QDateTime();
        QTest::newRow("month 13") << "2026-13-01 10:00" << QDateTime();
        QTest::newRow("hour 25") << "2026-12-15 25:00" << QDateTime();
        QTest::newRow("slashes") << "15/12/2026 10:00" << QDateTime();
        QTest::newRow("trailing text") << "2026-12-15 10:02 x" << QDateTime();
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto parsed = DateTimeText::parse(text);
        // A refused text gives no value, which value_or turns into the invalid QDateTime that the
        // refused rows expect.
        QCOMPARE(parsed.value_or(QDateTime()), expected);
    }
};

QTEST_APPLESS_MAIN(TestDateTimeText)
#include "tst_date_time_text.moc"
