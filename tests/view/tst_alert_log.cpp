#include "view/alert_log.h"

#include <QTest>

using namespace spotmira;

class TestAlertLog : public QObject {
    Q_OBJECT
private slots:
    void trimRemovesLinesOlderThanSevenDays()
    {
        const QDateTime now(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);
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
        alerts.add(line(7, ",Q1EEE,exactly seven days,"));

        QCOMPARE(trimAlertLines(alerts, now), qsizetype(2));
        QCOMPARE(alerts.count(), 4);
        for (const QString &gone : {QStringLiteral("Q1BBB"), QStringLiteral("Q1DDD")}) {
            for (const QString &kept : alerts.lines())
                QVERIFY2(!kept.contains(gone), qPrintable(kept));
        }
        QVERIFY(alerts.contains(QStringLiteral("Header line without a time,x")));
    }
};

QTEST_APPLESS_MAIN(TestAlertLog)
#include "tst_alert_log.moc"
