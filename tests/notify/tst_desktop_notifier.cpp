/*
 * Runs the desktop notifier against a private message bus, on which a notification service can be
 * started and stopped, so the user's own desktop is not involved. Each test opens a named
 * connection to that bus, hands it to a notifier and looks at three things: the result of
 * notify(), the lines it logs and the calls the service recorded. The connection must be closed by
 * its name at the end, because Qt keeps named connections for the whole process.
 */
#include "notify/desktop_notifier.h"
#include "support/notification_bus.h"

#include <QtTest>

using namespace spotmira;
using namespace spotmira::testing;

class TestDesktopNotifier : public QObject {
    Q_OBJECT
private slots:
    // Without a service the alert is skipped and logged once; once a service is there, each
    // alert reaches it with the program's name and icon; when it goes, that is logged again.
    void notificationsReachTheService()
    {
        NotificationBus bus;
        QVERIFY(bus.isRunning());
        QStringList log;
        // The name belongs to this connection alone; connecting again under a name in use would
        // return the old connection.
        const QDBusConnection connection =
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("notifier"));
        QVERIFY(connection.isConnected());
        DesktopNotifier notifier(connection, [&log](const QString &line) { log << line; });

        QVERIFY(!notifier.notify(QStringLiteral("Spotmira alert"), QStringLiteral("first")));
        QVERIFY(!notifier.notify(QStringLiteral("Spotmira alert"), QStringLiteral("second")));
        QCOMPARE(log, QStringList({QStringLiteral(
                          "No desktop notification service: notifications skipped")}));

        // The notifier is not rebuilt: it has to find a service that appears after its first
        // attempts.
        QVERIFY(bus.startService());
        const QString alert = QStringLiteral("2026-12-15 10:28,Q1AAA,50.294512,3dBm,Q9ZZZ,1000Km.");
        QVERIFY(notifier.notify(QStringLiteral("Spotmira alert"), alert));
        QVERIFY(notifier.notify(QStringLiteral("Spotmira alert"), QStringLiteral("next")));
        // The service records its calls in its own time, so the count is polled.
        QTRY_COMPARE(bus.calls().size(), 2);
        const QJsonObject first = bus.calls().first();
        QCOMPARE(first.value(QStringLiteral("app_name")).toString(), QStringLiteral("Spotmira"));
        QCOMPARE(first.value(QStringLiteral("app_icon")).toString(), QStringLiteral("spotmira"));
        QCOMPARE(first.value(QStringLiteral("summary")).toString(),
                 QStringLiteral("Spotmira alert"));
        QCOMPARE(first.value(QStringLiteral("body")).toString(), alert);
        // In the notification protocol -1 leaves the display time to the service.
        QCOMPARE(first.value(QStringLiteral("timeout")).toInt(), -1);
        // Notifications that arrive add nothing to the log.
        QCOMPARE(log.size(), 1);

        bus.stopService();
        // The service may take a moment to leave the bus, and until then a call can still succeed,
        // hence the repeated tries.
        QTRY_VERIFY(!notifier.notify(QStringLiteral("Spotmira alert"), QStringLiteral("lost")));
        // Reaching the service in between made the message due again, but the repeated tries add
        // it only once.
        QCOMPARE(log.size(), 2);
        QDBusConnection::disconnectFromBus(QStringLiteral("notifier"));
    }

    // A call sign with markup reaches the service as text: no link, image or bold survives.
    void bodyIsSentAsText()
    {
        NotificationBus bus;
        QVERIFY(bus.isRunning());
        QVERIFY(bus.startService());
        const QDBusConnection connection =
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("hostile"));
        DesktopNotifier notifier(connection, {});
        // The text already contains an escaped ampersand. It must be escaped again, from "&amp;"
        // to "&amp;amp;", or the reader would see a bare "&". The angle brackets become "&lt;" and
        // "&gt;", while the quotes stay as they are.
        const QString alert =
            QStringLiteral("2026-12-15 10:28,Q1<b>A</b>&amp;<a href=\"http://x.example/\">B</a>"
                           "<img src=\"file:///etc/passwd\"/>,50.294512,3dBm,Q9ZZZ,1000Km. ");
        QVERIFY(notifier.notify(QStringLiteral("Spotmira alert"), alert));
        QTRY_COMPARE(bus.calls().size(), 1);
        QCOMPARE(bus.calls().first().value(QStringLiteral("body")).toString(),
                 QStringLiteral("2026-12-15 10:28,Q1&lt;b&gt;A&lt;/b&gt;&amp;amp;&lt;a "
                                "href=\"http://x.example/\"&gt;B&lt;/a&gt;&lt;img "
                                "src=\"file:///etc/passwd\"/&gt;,50.294512,3dBm,Q9ZZZ,1000Km. "));
        QDBusConnection::disconnectFromBus(QStringLiteral("hostile"));
    }

    // Without a bus there is nobody to ask for a service, so the reason logged differs, but it too
    // is logged once for two alerts.
    void noBusIsSkipped()
    {
        QStringList log;
        // A connection made from a name that was never opened is a valid object that is not
        // connected.
        DesktopNotifier notifier(QDBusConnection(QStringLiteral("not connected")),
                                 [&log](const QString &line) { log << line; });
        QVERIFY(!notifier.notify(QStringLiteral("Spotmira alert"), QStringLiteral("x")));
        QVERIFY(!notifier.notify(QStringLiteral("Spotmira alert"), QStringLiteral("y")));
        QCOMPARE(log,
                 QStringList({QStringLiteral("No session bus: desktop notifications skipped")}));
    }
};

QTEST_GUILESS_MAIN(TestDesktopNotifier)
#include "tst_desktop_notifier.moc"
