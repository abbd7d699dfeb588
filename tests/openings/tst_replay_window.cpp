// Replay through the real main window: a close during a replay is prompt, with a slow
// wspr.live (a server on 127.0.0.1 that holds its answer) and with a 63 MB answer; "Stop"
// ends a replay, which then says so; and the ClickHouse server chosen in the History window
// (a real clickhouse-server) is the one Replay asks.
#include "history/history_spot.h"
#include "history/history_store.h"
#include "opening_spots.h"
#include "openings_view/openings_panel.h"
#include "openings_view/openings_window.h"
#include "shell/main_window.h"
#include "support/clickhouse_server.h"
#include "support/hostile_server.h"
#include "support/standin_server.h"
#include "support/window_test.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// The history file's 37 spots of 6 m, 12:00 to 13:12 on the day of the test.
QList<HistorySpot> fileSpots()
{
    QList<HistorySpot> spots;
    for (int i = 0; i < 37; ++i) {
        const QString line =
            openingSpot(utcAt(12, 0).addSecs(120 * i).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                        QStringLiteral("Q1A%1").arg(QChar(u'A' + i % 5)), QStringLiteral("IO91"),
                        QStringLiteral("Q2X%1").arg(QChar(u'A' + i % 7)), QStringLiteral("JN45"),
                        1200 + i, -12);
        spots << *historySpotOf(Spot::fromLine(line), SpotSource::Wsprnet);
    }
    return spots;
}

// About `megabytes` of a valid answer, tab-separated or in JSON's compact form: 6 m spots
// spread over 02:00 to 12:00.
QByteArray hugeAnswer(int megabytes, bool json)
{
    const qint64 from = utcAt(2, 0).toSecsSinceEpoch();
    const QByteArray rest = json ? ",\"Q3AA\",50294512,-9,0,\"JN33\",23,\"Q4BB\",\"IO80\",1500],\n"
                                 : "\tQ3AA\t50294512\t-9\t0\tJN33\t23\tQ4BB\tIO80\t1500\n";
    const qint64 rows = qint64(megabytes) * 1024 * 1024 / (11 + rest.size());
    QByteArray body = json ? "{\"meta\":[],\"data\":[\n" : "";
    body.reserve(qsizetype(rows * (11 + rest.size())) + 64);
    for (qint64 i = 0; i < rows; ++i)
        body += (json ? "[" : "") + QByteArray::number(from + i * 36000 / rows) + rest;
    if (json) {
        body.chop(2);
        body += "]}\n";
    }
    return body;
}

// Whether `server` has been asked for the replay's spots.
bool askedForSpots(const HostileServer &server)
{
    for (const QJsonObject &request : server.requests()) {
        if (QUrl::fromPercentEncoding(request.value(QStringLiteral("target")).toString().toUtf8())
                .contains(QLatin1String("FROM wspr.rx")))
            return true;
    }
    return false;
}

} // namespace

class TestReplayWindow : public QObject, public WindowTest {
    Q_OBJECT
public:
    TestReplayWindow()
        : WindowTest({.now = utcAt(14, 0), .localAddress = QStringLiteral("192.0.2.10")})
    {
    }

private:
    std::unique_ptr<StandinServer> m_wsprnet;

    // Band 6 with the history file's spots kept, wspr.live at `wsprLive`.
    std::unique_ptr<MainWindow> started(const QString &wsprLive)
    {
        {
            HistoryStore store;
            if (!store.open(QDir::current().filePath(HistoryStore::fileName())).isEmpty() ||
                store.store(fileSpots()).added != 37)
                return {};
        }
        {
            QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"));
            const std::pair<const char *, const char *> values[] = {
                {"WSPRRunCount1", "3"}, {"WSPRBand1", "6"},           {"WSPRDistMode1", "1"},
                {"WSPRDist1", "6"},     {"WSPRMaxD1", "40"},          {"WSPRdBmAlert1", "1"},
                {"WSPRdBmVal1", "10"},  {"WSPRHistoryDays1", "3650"}, {"WSPRUpdate1", "5"}};
            for (const auto &[name, value] : values)
                store.setValue(QLatin1String(name), QLatin1String(value));
        }
        InstallationConfig config = m_config;
        config.wsprLiveAddress = wsprLive;
        return start({}, config);
    }

    // Opens the Openings window and starts a replay of the last 24 hours.
    static OpeningsWindow *replay(MainWindow &window)
    {
        button(window, "Openings")->click();
        OpeningsWindow *list = window.openings().window();
        if (list)
            button(*list, "Replay")->click();
        return list;
    }

    static QString summary(const OpeningsWindow &list)
    {
        return control<QLabel>(list, "ReplaySummary")->text();
    }

private slots:
    void initTestCase()
    {
        m_wsprnet = std::make_unique<StandinServer>();
        QVERIFY(m_wsprnet->isRunning());
        serveFrom(*m_wsprnet);
    }

    void init() { QVERIFY(enterFreshFolder(m_dir)); }

    // The close is over within 2 s, however the replay's server behaves: the replay's stop
    // is set at once, the transfer ends and the reading stops.
    void closeDuringReplayIsPrompt_data()
    {
        QTest::addColumn<bool>("huge");
        QTest::addColumn<bool>("json");
        QTest::newRow("slow wspr.live") << false << false;
        QTest::newRow("63 MB answer") << true << false;
        QTest::newRow("63 MB answer in JSON") << true << true;
    }

    void closeDuringReplayIsPrompt()
    {
        QFETCH(bool, huge);
        QFETCH(bool, json);
        HostileServer server;
        QVERIFY(server.isRunning());
        QTemporaryDir answers;
        if (huge) {
            QFile file(answers.filePath(QStringLiteral("answer.tsv")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(hugeAnswer(63, json));
            file.close();
            QVERIFY(server.set(QStringLiteral("file"), file.fileName()));
        } else {
            QVERIFY(server.set(QStringLiteral("hold"), QStringLiteral("120")));
        }
        auto window = started(server.address());
        QVERIFY(window);
        QSignalSpy finished(&window->openings(), &OpeningsPanel::replayFinished);
        QVERIFY(replay(*window));
        if (huge)
            QTRY_COMPARE_WITH_TIMEOUT(server.answersSent().size(), 1, 60000);
        else
            QTRY_VERIFY(askedForSpots(server));
        // A JSON answer is refused unread (it could be parsed only whole), so that replay may
        // be over already.
        QVERIFY(json || finished.isEmpty());

        QElapsedTimer timer;
        timer.start();
        window->close();
        window.reset();
        const qint64 took = timer.elapsed();
        qInfo("close during the replay (%s) took %lld ms", QTest::currentDataTag(), took);
        QVERIFY2(took < 2000, qPrintable(QString::number(took)));
    }

    void stopEndsTheReplayAndSaysSo()
    {
        HostileServer server({QStringLiteral("--hold"), QStringLiteral("120")});
        QVERIFY(server.isRunning());
        auto window = started(server.address());
        QVERIFY(window);
        OpeningsWindow *list = replay(*window);
        QVERIFY(list);
        QTRY_VERIFY(askedForSpots(server));
        auto *stop = control<QPushButton>(*list, "ReplayStop");
        QVERIFY(stop->isEnabled());
        stop->click();
        QTRY_VERIFY2(summary(*list).startsWith(QLatin1String("Replay stopped: ")),
                     qPrintable(summary(*list)));
        QVERIFY(!stop->isEnabled());
        QVERIFY(button(*list, "Replay")->isEnabled());
    }

    // wspr.live answering more than a page (100,005 spots from 10:00 to 12:00): the window
    // tells the page under way, the query is counted in the data folder's budget, and a
    // close of the Openings window during the page or the pause after it stops the replay.
    void pagedReplayShowsProgressAndStopsOnClose()
    {
        if (!ClickHouseServer::isInstalled())
            QSKIP("clickhouse-server is not installed (scripts/install-deps.sh installs it)");
        ClickHouseServer database;
        QVERIFY2(database.isRunning(), qPrintable(database.log()));
        QList<WsprRxRow> rows;
        for (int i = 0; i < 100005; ++i)
            rows << WsprRxRow{utcAt(10, 0).toSecsSinceEpoch() + (i % 60) * 120,
                              50,
                              QStringLiteral("Q4B%1").arg(i),
                              QStringLiteral("IO80"),
                              QStringLiteral("Q3A%1").arg(i % 97),
                              QStringLiteral("JN33"),
                              1500,
                              50294512,
                              23,
                              -9,
                              0};
        QVERIFY(database.fill(rows));
        auto window = started(database.address());
        QVERIFY(window);
        QSignalSpy finished(&window->openings(), &OpeningsPanel::replayFinished);
        OpeningsWindow *list = replay(*window);
        QVERIFY(list);
        QTRY_COMPARE(summary(*list),
                     QStringLiteral("Replaying from wspr.live: page 1, 0 spots so far"));
        QFile budget(QDir::current().filePath(QStringLiteral("wspr-live-queries.txt")));
        QVERIFY(budget.open(QIODevice::ReadOnly));
        QCOMPARE(budget.readAll(), utcAt(14, 0).date().toString(Qt::ISODate).toLatin1() + " 1\n");
        QVERIFY(finished.isEmpty());

        list->close();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 2000);
        QVERIFY2(summary(*list).startsWith(QLatin1String("Replay stopped: ")),
                 qPrintable(summary(*list)));
    }

    // With a server chosen in the History window, Replay asks it, with its login, not
    // wspr.live.
    void replayAsksTheServerChosenInHistory()
    {
        if (!ClickHouseServer::isInstalled())
            QSKIP("clickhouse-server is not installed (scripts/install-deps.sh installs it)");
        ClickHouseServer database;
        QVERIFY2(database.isRunning(), qPrintable(database.log()));
        QList<WsprRxRow> rows;
        for (int i = 0; i < 5; ++i)
            rows << WsprRxRow{utcAt(10, 2 * i).toSecsSinceEpoch(),
                              50,
                              QStringLiteral("Q4BB"),
                              QStringLiteral("IO80"),
                              QStringLiteral("Q3A%1").arg(i),
                              QStringLiteral("JN33"),
                              1500,
                              50294512,
                              23,
                              -9,
                              0};
        QVERIFY(database.fill(rows));
        HostileServer wsprLive({QStringLiteral("--status"), QStringLiteral("500")});
        QVERIFY(wsprLive.isRunning());
        auto window = started(wsprLive.address());
        QVERIFY(window);

        button(*window, "History")->click();
        auto *history = window->findChild<QWidget *>(QStringLiteral("HistoryWindow"));
        QVERIFY(history);
        // The server's user who must give a password.
        control<QLineEdit>(*history, "HistoryUser")
            ->setText(QLatin1String(ClickHouseServer::PasswordUser));
        control<QLineEdit>(*history, "HistoryPassword")
            ->setText(QLatin1String(ClickHouseServer::Password));
        auto *address = control<QLineEdit>(*history, "HistoryAddress");
        address->setText(database.address());
        QMetaObject::invokeMethod(address, "editingFinished");

        OpeningsWindow *list = replay(*window);
        QVERIFY(list);
        const QString expected =
            QStringLiteral("(37 spots from the history file, 5 from %1)").arg(database.address());
        QTRY_VERIFY2_WITH_TIMEOUT(summary(*list).contains(expected), qPrintable(summary(*list)),
                                  30000);
        QVERIFY(!askedForSpots(wsprLive));
    }
};

QTEST_MAIN(TestReplayWindow)
#include "tst_replay_window.moc"
