// The one-second beat on a clock the test sets: what each tick says falls due.
#include "platform/clock.h"
#include "shell/ticker.h"

#include <QSignalSpy>
#include <QTest>

using namespace spotmira;

class TestTicker : public QObject {
    Q_OBJECT
private:
    static QDateTime at(int hour, int minute, int second)
    {
        return QDateTime(QDate(2026, 12, 15), QTime(hour, minute, second), Qt::UTC);
    }

private slots:
    // Second 0 is both marks at once, second 10 only the dispatch mark, and 17 neither.
    void marksFollowTheClock_data()
    {
        QTest::addColumn<int>("second");
        QTest::addColumn<bool>("minuteMark");
        QTest::addColumn<bool>("dispatchMark");
        QTest::newRow("minute") << 0 << true << true;
        QTest::newRow("ten seconds") << 10 << false << true;
        QTest::newRow("between") << 17 << false << false;
    }
    void marksFollowTheClock()
    {
        QFETCH(int, second);
        QFETCH(bool, minuteMark);
        QFETCH(bool, dispatchMark);
        FixedClock clock(at(10, 4, 59));
        Ticker ticker(clock);
        // This first tick at 10:04:59 happens before the spies exist, so they count only what the
        // second tick sends.
        ticker.tick();
        clock.setLocal(at(10, 5, second));
        QSignalSpy minutes(&ticker, &Ticker::minuteMark);
        QSignalSpy dispatch(&ticker, &Ticker::dispatchMark);
        QSignalSpy utc(&ticker, &Ticker::utcRead);
        ticker.tick();
        QCOMPARE(minutes.size(), minuteMark ? 1 : 0);
        QCOMPARE(dispatch.size(), dispatchMark ? 1 : 0);
        // The time is read as UTC at the minute mark, and the dispatch mark carries it.
        QCOMPARE(utc.size(), minuteMark ? 1 : 0);
        // The dispatch signal's first argument is an optional time. It is filled at 10:05:00 and
        // empty at 10:05:10, so a receiver has to check it before use.
        if (dispatchMark)
            QCOMPARE(dispatch.first().first().value<std::optional<QDateTime>>().has_value(),
                     minuteMark);
    }

    // Arming again restarts the count: four ticks pass after the first call, but only two after
    // the second, so nothing is sent. The fifth is the third since the last call and sends the
    // signal once.
    void deferredRefreshComesThreeTicksAfterTheLastMove()
    {
        FixedClock clock(at(10, 5, 1));
        Ticker ticker(clock);
        QSignalSpy refresh(&ticker, &Ticker::deferredRefreshDue);
        ticker.armDeferredRefresh();
        ticker.tick();
        ticker.tick();
        // Moved again: the delay starts anew.
        ticker.armDeferredRefresh();
        ticker.tick();
        ticker.tick();
        QCOMPARE(refresh.size(), 0);
        QVERIFY(ticker.isRefreshPending());
        ticker.tick();
        QCOMPARE(refresh.size(), 1);
        QVERIFY(!ticker.isRefreshPending());
        ticker.tick();
        QCOMPARE(refresh.size(), 1);
    }

    void addressCheckAndUpdateDue()
    {
        FixedClock clock(at(10, 5, 1));
        Ticker ticker(clock);
        QSignalSpy address(&ticker, &Ticker::addressCheckDue);
        QSignalSpy update(&ticker, &Ticker::updateDue);
        const QDateTime due = at(10, 6, 0);
        ticker.setUpdateDue([due](const QDateTime &now) { return now >= due; });
        QCOMPARE(ticker.nextAddressCheck(), at(10, 10, 1));
        // The next check at 10:10:01 is 300 seconds away, so the loop makes 299 ticks and stops
        // one short. The update falls due at 10:06:00, on tick 59; the 58 before it send nothing,
        // which leaves 241 signals.
        for (int i = 1; i < Ticker::AddressCheckTicks; ++i) {
            clock.advanceSeconds(1);
            ticker.tick();
        }
        QCOMPARE(address.size(), 0);
        // Due from 10:06:00 on, every tick says so until the schedule moves.
        QCOMPARE(update.size(), Ticker::AddressCheckTicks - 1 - 58);
        clock.advanceSeconds(1);
        ticker.tick();
        QCOMPARE(address.size(), 1);
        // The counter is back at zero after the check, so the next interval has its full length.
        QCOMPARE(ticker.tickCounter(), 0);
    }
};

// No widgets are used here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestTicker)
#include "tst_ticker.moc"
