/*
 * Tests the online rule, the address label and the watcher that turns address changes into
 * onlineChanged signals. A settable source stands in for the system, so the test can switch
 * addresses while the watcher runs. Signals are awaited with QTRY_COMPARE, since they arrive some
 * time after the change.
 */
#include "net/address_watcher.h"
#include "net/public_address.h"
#include "platform/address_source.h"
#include "support/settable_address.h"

#include <QSignalSpy>
#include <QTest>

using namespace spotmira;

using spotmira::testing::SettableAddress;

class TestAddressWatcher : public QObject {
    Q_OBJECT
private slots:
    void onlineRule_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("usable");
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("loopback") << "127.0.0.1" << false << false;
        // The two rules differ here: ::1 counts as offline but passes the public address check.
        QTest::newRow("v6 loopback") << "::1" << false << true;
        QTest::newRow("address") << "192.0.2.2" << true << true;
    }

    void onlineRule()
    {
        QFETCH(QString, address);
        QFETCH(bool, online);
        QFETCH(bool, usable);
        QCOMPARE(AddressWatcher::isOnlineAddress(address), online);
        QCOMPARE(isUsablePublicAddress(address), usable);
    }

    void labels()
    {
        QCOMPARE(addressLabelText(QStringLiteral("203.0.113.7"), true),
                 QStringLiteral("IP: 203.0.113.7"));
        QCOMPARE(addressLabelText(QString(), true), QStringLiteral("IP: "));
        // With false the real address must not show, only the fixed placeholder.
        QCOMPARE(addressLabelText(QStringLiteral("203.0.113.7"), false),
                 QStringLiteral("IP: vvv.www.xxx.yyy"));
    }

    void reportsChangesOnItsOwnThread()
    {
        // Declared before the watcher, so it is destroyed after it.
        SettableAddress source;
        source.set(QStringLiteral("192.0.2.2"));
        AddressWatcher watcher(source, 20);
        // Connected before activation so that the first signal is not missed.
        QSignalSpy changes(&watcher, &AddressWatcher::onlineChanged);
        watcher.activate();
        // Read at once on activation.
        QCOMPARE(watcher.localAddress(), QStringLiteral("192.0.2.2"));
        QTRY_COMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).at(0).toBool(), true);

        watcher.activate(); // no effect while watching
        source.set(QStringLiteral("127.0.0.1"));
        QTRY_COMPARE(changes.size(), 2);
        // Had the second activate() reported again, this entry would be true.
        QCOMPARE(changes.at(1).at(0).toBool(), false);
        QCOMPARE(watcher.localAddress(), QStringLiteral("127.0.0.1"));

        // The same state again reports nothing.
        source.set(QString());
        // Empty is offline just like loopback; an absent signal can only be checked after a fixed
        // wait.
        QTest::qWait(100);
        QCOMPARE(changes.size(), 2);
        watcher.stop();
        QVERIFY(!watcher.isActive());
    }

    void systemSourceGivesAnAddress()
    {
        const QString address = SystemAddressSource().localAddress();
        QVERIFY(!address.isEmpty());
        // Loopback passes too, so no network is needed.
        QVERIFY(address.count(QLatin1Char('.')) == 3);
    }
};

QTEST_GUILESS_MAIN(TestAddressWatcher)
#include "tst_address_watcher.moc"
