#include "notify/alert_dispatch.h"
#include "notify/smtp_settings_file.h"

#include "support/local_zone.h"
#include "view/alert_log.h"

#include <QTest>

using namespace spotmira;

namespace {

SortedTextList alertList(const QStringList &lines)
{
    SortedTextList list;
    list.assign(lines);
    return list;
}

const QString A1 = QStringLiteral("2026-12-14 23:50,Q0OLD,50.294,1dBm,Q9,900Km. ");
const QString A2 = QStringLiteral("2026-12-15 10:10,Q1AAA,50.294,1dBm,Q9,900Km. ");
const QString A3 = QStringLiteral("2026-12-15 10:20,Q2BBB,50.294,1dBm,Q9,900Km. ");
const QString A4 = QStringLiteral("2026-12-15 10:24,Q3CCC,50.294,1dBm,Q9,900Km. ");
const QString A5 = QStringLiteral("2026-12-15 10:27,Q4DDD,50.294,1dBm,Q9,900Km. ");

} // namespace

class TestAlertDispatch : public QObject {
    Q_OBJECT
private slots:
    void plans()
    {
        const QDateTime utc(QDate(2026, 12, 15), QTime(10, 30), Qt::UTC);
        // One line acts as any newest line does.
        DispatchPlan first = planDispatch(alertList({A5}), {}, 5, 50, QString());
        QVERIFY(first.announce);
        QCOMPARE(first.currentAlert, A5);
        QCOMPARE(first.body, QStringList({QStringLiteral("Spotmira Alerts:"), A5}));

        // A new newest line acts once.
        DispatchPlan plan = planDispatch(alertList({A1, A5}), {}, 5, 50, A1);
        QVERIFY(plan.announce);
        QCOMPARE(plan.currentAlert, A5);
        QVERIFY(!planDispatch(alertList({A1, A5}), {}, 5, 50, A5).announce);

        // With the time read: stale when utc − interval is at or after the alert's time.
        QVERIFY(planDispatch(alertList({A1, A5}), utc, 4, 50, A1).announce);
        plan = planDispatch(alertList({A1, A5}), utc, 3, 50, A1);
        QVERIFY(!plan.announce);
        QVERIFY(plan.currentAlert.isEmpty());
        QVERIFY(planDispatch(alertList({A1, A5}), {}, 5, 50, A1).announce);

        // Within the first ten ticks an empty last alert takes the current one as sent when
        // it is the newest line read from the log at start; a line of this run goes out.
        plan = planDispatch(alertList({A1, A5}), {}, 5, 3, QString(), A5);
        QVERIFY(!plan.announce);
        QCOMPARE(plan.lastAlertSent, A5);
        QVERIFY(planDispatch(alertList({A1, A5}), {}, 5, 10, QString(), A5).announce);
        QVERIFY(planDispatch(alertList({A1, A5}), {}, 5, 3, QString(), A1).announce);
        QVERIFY(planDispatch(alertList({A5}), {}, 5, 3, QString()).announce);
    }

    // An opening's lines are told by the openings: the plan never takes one for the newest
    // alert (so a start is not told twice and an end never), nor puts one in the body.
    void openingLinesArePassedOver()
    {
        const QString opened = QStringLiteral("2026-12-15 10:29,6 m open IO-JN since 10:20 UTC: "
                                              "2 paths, best 1,200 km Q1A-Q1B");
        const QString closed =
            QStringLiteral("2026-12-15 10:31,70 cm IO-JN closed at 10:31 UTC after 11 min");
        QVERIFY(isOpeningLine(opened));
        QVERIFY(isOpeningLine(closed));
        QVERIFY(!isOpeningLine(A5));
        QVERIFY(!isOpeningLine(u"2026-12-15 10:30,Q1ABC not heard since 09:00 UTC"));
        QVERIFY(!planDispatch(alertList({A1, A5, opened, closed}), {}, 5, 50, A5).announce);
        const DispatchPlan plan =
            planDispatch(alertList({A2, A3, A4, opened, closed}), {}, 5, 50, A3);
        QVERIFY(plan.announce);
        QCOMPARE(plan.currentAlert, A4);
        QCOMPARE(plan.body, QStringList({"Spotmira Alerts:", A4, A3, A2}));
    }

    void alertTimesAreReadAsUtc()
    {
        // In London the hour after 01:00 on 2026-03-29 does not exist as a local time; the
        // alert times are UTC and that hour is as good as any.
        const testing::LocalZone london("Europe/London");
        const QString old = QStringLiteral("2026-03-28 23:50,Q0OLD,50.294,1dBm,Q9,900Km. ");
        const QString fresh = QStringLiteral("2026-03-29 01:40,Q4DDD,50.294,1dBm,Q9,900Km. ");
        const QDateTime utc(QDate(2026, 3, 29), QTime(1, 42), Qt::UTC);
        QVERIFY(planDispatch(alertList({old, fresh}), utc, 5, 50, old).announce);
        QVERIFY(!planDispatch(alertList({old, fresh}), utc.addSecs(300), 5, 50, old).announce);
    }

    void body()
    {
        // The newest line and same-date lines before it, at most three, the list's first
        // included.
        QCOMPARE(alertBody(alertList({A1, A2, A3, A4, A5}), A5),
                 QStringList({QStringLiteral("Spotmira Alerts:"), A5, A4, A3}));
        QCOMPARE(alertBody(alertList({A2, A4, A5}), A5),
                 QStringList({QStringLiteral("Spotmira Alerts:"), A5, A4, A2}));
        QCOMPARE(alertBody(alertList({A1, A5}), A5),
                 QStringList({QStringLiteral("Spotmira Alerts:"), A5}));
        QCOMPARE(alertBody(alertList({A5}), A5),
                 QStringList({QStringLiteral("Spotmira Alerts:"), A5}));
        QCOMPARE(alertBody(alertList({A3, A4, A5}), A5),
                 QStringList({QStringLiteral("Spotmira Alerts:"), A5, A4, A3}));
    }

    void smtpSettingsFile()
    {
        SmtpSettingsFile file;
        file.emailTo = QStringLiteral("me@example.org");
        file.server = QStringLiteral("mail.example.org");
        file.userName = QStringLiteral("me");
        file.storedPassword = QStringLiteral("SPMPROT1:abc");
        file.port = QStringLiteral("2525");
        QCOMPARE(file.lines(),
                 QStringList({"EmailTo,me@example.org", "SMTPServer,mail.example.org",
                              "SMTPUserName,me", "SMTPUserPwd,SPMPROT1:abc", "SMTPPortNo,2525"}));
        const SmtpSettingsFile read =
            SmtpSettingsFile::fromLines({QStringLiteral("# EmailTo,a@b.c,rest"),
                                         QStringLiteral("SMTPPortNo,x25"), QStringLiteral("junk")});
        QCOMPARE(read.emailTo.value(), QStringLiteral("a@b.c"));
        QCOMPARE(read.port.value(), QStringLiteral("x25"));
        QVERIFY(!read.server);
        QCOMPARE(SmtpSettingsFile::fileName(QStringLiteral("pc#")),
                 QStringLiteral("pc#VAVIdazo.txt"));
    }
};

QTEST_APPLESS_MAIN(TestAlertDispatch)
#include "tst_alert_dispatch.moc"
