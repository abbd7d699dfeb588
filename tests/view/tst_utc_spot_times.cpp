// Spot and alert times are UTC texts: a local zone with daylight saving must change nothing,
// not even in the hour that the zone skips each spring.
#include "view/alert_log.h"
#include "view/refresh_engine.h"

#include "support/local_zone.h"

#include <QTest>

#include <ctime>

using namespace spotmira;
using spotmira::testing::LocalZone;

namespace {

// Only the time and call vary. The fixed 14.0971 MHz belongs to band 20, which the time window
// test selects.
QString spot(const QString &time, const QString &call)
{
    return time + QLatin1Char(',') + call +
           QStringLiteral(",14.097100,-5,0,AB12,37,5,Q2XYZ,CD34,1500,932,");
}

} // namespace

class TestUtcSpotTimes : public QObject {
    Q_OBJECT
private slots:
    // Qt Test does not run a slot ending in _data as a test, so each test has its own _data slot
    // that forwards to this shared table.
    void zones_data()
    {
        QTest::addColumn<QByteArray>("zone");
        // The spring hour that the zone skips, written as UTC wall-clock times.
        QTest::addColumn<QDateTime>("now");
        QTest::newRow("UTC") << QByteArray("UTC")
                             << QDateTime(QDate(2026, 3, 29), QTime(1, 45), Qt::UTC);
        QTest::newRow("London, clocks go forward")
            << QByteArray("Europe/London") << QDateTime(QDate(2026, 3, 29), QTime(1, 45), Qt::UTC);
        QTest::newRow("New York, clocks go forward")
            << QByteArray("America/New_York")
            << QDateTime(QDate(2026, 3, 8), QTime(2, 45), Qt::UTC);
        // Here the local hour from 02:00 to 03:00 happens twice, so 02:45 read as local time would
        // be ambiguous rather than missing.
        QTest::newRow("Sydney, clocks go back")
            << QByteArray("Australia/Sydney")
            << QDateTime(QDate(2026, 4, 5), QTime(2, 45), Qt::UTC);
    }

    void timeWindowKeepsTheSpotsOfTheSkippedHour_data() { zones_data(); }
    void timeWindowKeepsTheSpotsOfTheSkippedHour()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, now);
        // A named object lives until the end of the test; a temporary would be gone after this
        // statement.
        const LocalZone local(zone);
        const auto at = [&now](int minutesAgo) {
            return now.addSecs(-60 * minutesAgo).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        };
        const SpotList spots = {spot(at(5), QStringLiteral("Q1AAA")),
                                spot(at(6), QStringLiteral("Q1BBB")),
                                spot(at(30), QStringLiteral("Q1OLD"))};
        RefreshSettings s;
        s.band = QStringLiteral("20");
        s.filter.logic = QStringLiteral("AND");
        s.timeWindow = true;
        // With now at 01:45 the spots are at 01:40, 01:39 and 01:15, so a ten-minute window keeps
        // the first two. A time misread by an hour would fall outside it.
        s.elapsedMinutes = 10;
        const SingleBandResult result = refreshSingleBand(spots, s, now);
        QCOMPARE(result.rows.size(), 2);
        QCOMPARE(result.rows.at(0).at(1), QStringLiteral("Q1AAA"));
        QCOMPARE(result.rows.at(1).at(1), QStringLiteral("Q1BBB"));
        QVERIFY(result.stoppedEarly);
    }

    void alertTrimReadsUtc_data() { zones_data(); }
    void alertTrimReadsUtc()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, now);
        const LocalZone local(zone);
        const auto line = [&now](int minutesAgo, const char *call) {
            return now.addSecs(-60 * qint64(minutesAgo))
                       .toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
                   QLatin1Char(',') + QLatin1String(call) +
                   QStringLiteral(",14.0971,-5dBm,Q2XYZ,1500Km. ");
        };
        AlertList alerts;
        // Seven days are 10080 minutes, and these lines are 10090 and 10070 minutes old. The
        // margin is under an hour, so a one-hour shift either way would keep the old line or drop
        // the newer one.
        alerts.add(line(7 * 24 * 60 + 10, "Q1OLD"));
        alerts.add(line(7 * 24 * 60 - 10, "Q1NEW"));
        alerts.add(line(5, "Q1NOW"));
        // The trim changes the list in place and returns how many lines it removed. QCOMPARE needs
        // both sides to have the same type, hence the qsizetype.
        QCOMPARE(trimAlertLines(alerts, now), qsizetype(1));
        QCOMPARE(alerts.count(), 2);
        // The count alone would not show which line went.
        for (const QString &kept : alerts.lines())
            QVERIFY2(!kept.contains(QLatin1String("Q1OLD")), qPrintable(kept));
    }
};

QTEST_APPLESS_MAIN(TestUtcSpotTimes)
#include "tst_utc_spot_times.moc"
