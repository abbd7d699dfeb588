// What the window shows of the acquisition, without the window: the boxes a fetch fills,
// the status line, the lamp and its reason, a wait for the network and file failures.
#include "acquisition/acquisition.h"
#include "net/http_client.h"
#include "platform/clock.h"
#include "shell/acquisition_view.h"
#include "shell/top_bar.h"
#include "spots/run_context.h"
#include "support/local_zone.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace spotmira;
using spotmira::testing::LocalZone;

class TestAcquisitionView : public QObject {
    Q_OBJECT
private:
    FixedClock m_clock{QDateTime(QDate(2026, 12, 15), QTime(10, 0, 30), Qt::UTC)};
    RunContext m_context;
    HttpClient m_http;
    std::unique_ptr<Acquisition> m_acquisition;
    std::unique_ptr<TopBar> m_topBar;
    std::unique_ptr<QLabel> m_status;
    std::unique_ptr<AcquisitionView> m_view;

private slots:
    void init()
    {
        m_clock.setLocal(QDateTime(QDate(2026, 12, 15), QTime(10, 0, 30), Qt::UTC));
        m_context.instance = 1;
        m_acquisition =
            std::make_unique<Acquisition>(m_http, m_clock, m_context, [](const QString &) {});
        m_topBar = std::make_unique<TopBar>();
        m_status = std::make_unique<QLabel>();
        m_view = std::make_unique<AcquisitionView>(*m_acquisition, *m_topBar, *m_status, m_clock);
        m_topBar->show();
    }

    void goodFetchFillsTheBoxes()
    {
        FetchResult result;
        result.ok = true;
        result.parsed = true;
        result.spots = sharedSpotsOf({QStringLiteral("a"), QStringLiteral("b")});
        m_view->showFetch(result);
        QCOMPARE(m_topBar->entriesBox->text(), QStringLiteral("2"));
        QCOMPARE(m_topBar->lastUpdateBox->text(), QStringLiteral("10:00:30"));
        QCOMPARE(m_view->statusText(),
                 QStringLiteral("Fetched at 10:00:30 UTC: 2 spots from WSPRnet"));
    }

    // The status line says every time in UTC, whatever the computer's zone; the top bar's
    // "Last update" box beside the local clock stays local.
    void statusTimesAreUtc()
    {
        LocalZone zone("Pacific/Auckland");
        m_clock.setLocal(QDateTime(QDate(2026, 12, 15), QTime(10, 0, 30), Qt::UTC).toLocalTime());
        QCOMPARE(m_clock.nowLocal().time(), QTime(23, 0, 30));
        FetchResult result;
        result.ok = true;
        result.parsed = true;
        result.spots = sharedSpotsOf({QStringLiteral("a")});
        m_view->showFetch(result);
        QCOMPARE(m_view->statusText(),
                 QStringLiteral("Fetched at 10:00:30 UTC: 1 spots from WSPRnet"));
        QCOMPARE(m_topBar->lastUpdateBox->text(), QStringLiteral("23:00:30"));
        m_view->showAlert(m_clock.nowUtc().time(), QStringLiteral("6 m: Q1AAA heard by Q9ZZZ"));
        QVERIFY2(m_view->statusText().endsWith(
                     QStringLiteral("Alert at 10:00:30 UTC: 6 m: Q1AAA heard by Q9ZZZ")),
                 qPrintable(m_view->statusText()));
        result.ok = false;
        result.failure = QStringLiteral("The requested URL returned error: 503");
        m_view->showFetch(result);
        QVERIFY2(m_view->statusText().startsWith(QStringLiteral(
                     "Fetch failed at 10:00:30 UTC: The requested URL returned error: 503")),
                 qPrintable(m_view->statusText()));
    }

    // A wait is said in the status line and by a red lamp with the reason, until a fetch.
    void waitShowsUntilAFetch()
    {
        const QString reason = QStringLiteral("No network: fetches wait");
        m_view->showWaiting(reason);
        QVERIFY(m_view->statusText().contains(reason));
        QFrame *lamp = m_topBar->connectivityLamp;
        QVERIFY(lamp->isVisible());
        QCOMPARE(lamp->palette().color(QPalette::Window), QColor(Qt::red));
        QVERIFY(lamp->toolTip().contains(reason));
        FetchResult result;
        result.ok = false;
        result.failure = QStringLiteral("The requested URL returned error: 503");
        m_view->showFetch(result);
        QVERIFY(!m_view->statusText().contains(reason));
        QVERIFY(m_view->statusText().startsWith(QStringLiteral("Fetch failed at 10:00:30 UTC")));
        QVERIFY(lamp->toolTip().contains(QStringLiteral("503")));
    }

    // A file failure stays until a later write of the same file works; others stay apart.
    void fileFailuresAndStartFailures()
    {
        m_view->showFileWrite(QStringLiteral("/data/WSPRRep1.txt"), QStringLiteral("disk full"));
        m_view->showStartFailure(QStringLiteral("gedit"), QStringLiteral("WSPRRep1.csv"));
        QVERIFY(
            m_view->statusText().contains(QStringLiteral("Not saved: WSPRRep1.txt: disk full")));
        QVERIFY(m_view->statusText().contains(
            QStringLiteral("Could not start gedit to open WSPRRep1.csv")));
        m_view->showFileWrite(QStringLiteral("/data/WSPRRep1.txt"), QString());
        m_view->showStartFailure(QString(), QString());
        QCOMPARE(m_view->statusText(), QString());
    }
};

QTEST_MAIN(TestAcquisitionView)
#include "tst_acquisition_view.moc"
