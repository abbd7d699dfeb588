/*
 * Checks how old lines are trimmed from an alert list and how a stored alert line is turned into a
 * sentence. The trim is tested on one small list around its seven-day limit. The wording is tested
 * from a table: Qt Test runs alertInWords() once for each row that alertInWords_data() adds. Each
 * run changes process-wide locale settings and puts them back before it compares.
 */
#include "view/alert_log.h"

#include "platform/date_time_text.h"

#include <QLocale>
#include <QTest>

using namespace spotmira;

class TestAlertLog : public QObject {
    Q_OBJECT
private slots:
    void trimRemovesLinesOlderThanSevenDays()
    {
        const QDateTime now(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);
        // Takes the date and time digits of the UTC `now` into a date without a zone, so the text
        // is the same wherever the test runs: line(8, ...) starts with "2026-12-07 12:00".
        const auto line = [&now](int daysOld, const char *rest) {
            return QDateTime(now.date(), now.time())
                       .addDays(-daysOld)
                       .toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
                   QLatin1String(rest);
        };
        AlertList alerts;
        // Added out of age order: the list sorts them, the trim must not care.
        alerts.add(line(3, ",Q1AAA,50.294,"));
        alerts.add(line(10, ",Q1BBB,50.294,"));
        alerts.add(line(1, ",Q1CCC,50.294,"));
        alerts.add(line(8, ",Q1DDD,50.294,"));
        alerts.add(QStringLiteral("Header line without a time,x"));
        // The limit itself is kept: this line is dated 2026-12-08 12:00, exactly seven days before
        // `now`.
        alerts.add(line(7, ",Q1EEE,exactly seven days,"));

        // The lines of 10 and 8 days go; those of 3, 1 and 7 days and the header line stay, 6 - 2
        // = 4.
        QCOMPARE(trimAlertLines(alerts, now), qsizetype(2));
        QCOMPARE(alerts.count(), 4);
        // The counts alone would also pass if two wrong lines had been removed.
        for (const QString &gone : {QStringLiteral("Q1BBB"), QStringLiteral("Q1DDD")}) {
            for (const QString &kept : alerts.lines())
                QVERIFY2(!kept.contains(gone), qPrintable(kept));
        }
        QVERIFY(alerts.contains(QStringLiteral("Header line without a time,x")));
    }

    // The rows at the end use one text as name, input and expected words. Many of them break a
    // valid spot line in a single place: hour 25, an empty call, a space inside a call, a missing
    // "dBm", or "1e3Km", which a lenient number parser would accept as 1000.
    void alertInWords_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("words");
        const auto row = [](const char *name, const char *line, const char *words) {
            QTest::newRow(name) << QString::fromLatin1(line) << QString::fromLatin1(words);
        };
        // A spot line holds time, transmitter, MHz, SNR, receiver and distance, and ends in "Km. "
        // with its space. The sentence reorders them: 50.294512 becomes "6 m", 1000Km becomes
        // "1,000 km", +3dBm becomes "+3 dB", and of the time just the hour and minute remain.
        row("6 m, positive SNR", "2026-12-15 14:20,Q1ABC,50.294512,+3dBm,Q2XYZ,1000Km. ",
            "6 m: Q1ABC heard by Q2XYZ, 1,000 km, +3 dB, 14:20 UTC");
        row("2 m, negative SNR", "2026-12-15 09:05,Q3TX,144.490600,-5dBm,Q4RX,850Km. ",
            "2 m: Q3TX heard by Q4RX, 850 km, -5 dB, 09:05 UTC");
        // Zero takes no sign, while the 7dBm of the next row gains a plus.
        row("zero SNR", "2026-12-15 00:00,Q1ABC,70.091000,0dBm,Q2XYZ,12Km. ",
            "4 m: Q1ABC heard by Q2XYZ, 12 km, 0 dB, 00:00 UTC");
        row("SNR without its sign", "2026-12-15 14:20,Q1ABC,432.301500,7dBm,Q2XYZ,2500Km. ",
            "70 cm: Q1ABC heard by Q2XYZ, 2,500 km, +7 dB, 14:20 UTC");
        row("1.25 m", "2026-12-15 14:20,Q1ABC,222.028017,-12dBm,Q2XYZ,345Km. ",
            "1.25 m: Q1ABC heard by Q2XYZ, 345 km, -12 dB, 14:20 UTC");
        row("2200 m", "2026-12-15 14:20,Q1ABC,0.137500,-28dBm,Q2XYZ,16882Km. ",
            "2200 m: Q1ABC heard by Q2XYZ, 16,882 km, -28 dB, 14:20 UTC");
        row("630 m", "2026-12-15 14:20,Q1ABC,0.475600,-20dBm,Q2XYZ,900Km. ",
            "630 m: Q1ABC heard by Q2XYZ, 900 km, -20 dB, 14:20 UTC");
        row("22 m", "2026-12-15 14:20,Q1ABC,13.555400,-20dBm,Q2XYZ,900Km. ",
            "22 m: Q1ABC heard by Q2XYZ, 900 km, -20 dB, 14:20 UTC");
        row("23 cm", "2026-12-15 14:20,Q1ABC,1296.501500,-20dBm,Q2XYZ,90Km. ",
            "23 cm: Q1ABC heard by Q2XYZ, 90 km, -20 dB, 14:20 UTC");
        row("13 cm", "2026-12-15 14:20,Q1ABC,2320.901500,-20dBm,Q2XYZ,90Km. ",
            "13 cm: Q1ABC heard by Q2XYZ, 90 km, -20 dB, 14:20 UTC");
        // Seven digits need two separators, which a single split at the thousands would miss.
        row("20 m", "2026-12-15 14:20,Q1ABC,14.097062,-21dBm,Q2XYZ,1234567Km. ",
            "20 m: Q1ABC heard by Q2XYZ, 1,234,567 km, -21 dB, 14:20 UTC");
        // With no band to name, the frequency stands in its place with all six decimals.
        row("outside every band", "2026-12-15 14:20,Q1ABC,99.000000,-21dBm,Q2XYZ,100Km. ",
            "99.000000 MHz: Q1ABC heard by Q2XYZ, 100 km, -21 dB, 14:20 UTC");
        // In the hour London skips: the time is UTC and stays as it is.
        row("spring night", "2026-03-29 01:40,Q1ABC,50.294512,+3dBm,Q2XYZ,1000Km. ",
            "6 m: Q1ABC heard by Q2XYZ, 1,000 km, +3 dB, 01:40 UTC");

        // Beacon-watch and opening alerts: words, as spot alerts are, every time in UTC.
        row("beacon silent", "2026-12-15 14:20,Q1ABC not heard since 10:46 UTC",
            "Beacon watch: Q1ABC has not been heard since 10:46 UTC");
        // "start" takes the place of a time here, so it has wording of its own and no "UTC".
        row("beacon silent from the start", "2026-12-15 14:20,Q1ABC not heard since start",
            "Beacon watch: Q1ABC has not been heard since the program started");
        row("beacon heard again",
            "2026-12-15 14:20,Q1ABC heard again at 14:18 UTC by Q7RX, 1234 km",
            "Beacon watch: Q1ABC heard again at 14:18 UTC by Q7RX, 1,234 km");
        // The distance already has its comma in this line, unlike the 1234 km of the row above.
        // Both hyphens join pairs that the sentence takes apart: IO-JN and Q1TX-Q2RX.
        row("opening",
            "2026-12-15 14:20,6 m open IO-JN since 14:02 UTC: 5 paths, best 1,234 km Q1TX-Q2RX",
            "Opening on 6 m between IO and JN since 14:02 UTC: 5 paths, the longest 1,234 km "
            "from Q1TX to Q2RX");
        row("opening closed", "2026-12-15 15:20,2 m IO-JN closed at 15:18 UTC after 76 min",
            "Opening on 2 m between IO and JN closed at 15:18 UTC after 76 minutes");

        // Anything else comes back unchanged.
        for (const char *other :
             {"2026-12-15 14:20,Q1ABC not heard", "Q1ABC not heard since 10:46 UTC",
              "2026-12-15 14:20,something else happened", "", "Header line without a time,x",
              "2026-12-15 14:20,Q1ABC,50.294512,+3dBm,Q2XYZ,1000Km. ,extra",
              "2026-12-15 25:20,Q1ABC,50.294512,+3dBm,Q2XYZ,1000Km. ",
              "2026-12-15 14:20,,50.294512,+3dBm,Q2XYZ,1000Km. ",
              "2026-12-15 14:20,Q1ABC,50.294512,+3dBm,,1000Km. ",
              "2026-12-15 14:20,Q1 ABC,50.294512,+3dBm,Q2XYZ,1000Km. ",
              "2026-12-15 14:20,Q1ABC,fifty,+3dBm,Q2XYZ,1000Km. ",
              "2026-12-15 14:20,Q1ABC,50.294512,dBm,Q2XYZ,1000Km. ",
              "2026-12-15 14:20,Q1ABC,50.294512,+3,Q2XYZ,1000Km. ",
              "2026-12-15 14:20,Q1ABC,50.294512,+3dBm,Q2XYZ,1000",
              "2026-12-15 14:20,Q1ABC,50.294512,+3dBm,Q2XYZ,-5Km. ",
              "2026-12-15 14:20,Q1ABC,50.294512,+3dBm,Q2XYZ,1e3Km. "})
            row(other, other, other);
    }

    void alertInWords()
    {
        QFETCH(QString, line);
        QFETCH(QString, words);
        // The words are the same whatever the user's region and zone.
        const QLocale before;
        // German groups thousands with a point, so wording that followed the default locale would
        // give "1.000 km" and fail the comparison.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        DateTimeText::setRegionalLocale(QLocale(QLocale::German, QLocale::Germany));
        // The qualified name is needed: inside the class, alertInWords means this test slot.
        const QString german = spotmira::alertInWords(line);
        // Put back before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the later rows running under the German locale.
        QLocale::setDefault(before);
        DateTimeText::setRegionalLocale(before);
        QCOMPARE(spotmira::alertInWords(line), words);
        QCOMPARE(german, words);
    }
};

// Runs the tests without creating an application object, which these text checks do not need.
QTEST_APPLESS_MAIN(TestAlertLog)
#include "tst_alert_log.moc"
