// Push channels without a window: their addresses read or refused, what each alert becomes,
// the rules (kinds, bands, quiet hours across midnight, the hourly bound with its one "and N
// more" message) by the program's clock, and the engine against a real HTTP server on
// 127.0.0.1: tries again after a server error, not after a refusal; a redirect, a bad
// certificate and a server that never answers are each told, none holds up another channel
// or a close.
#include "net/http_client.h"
#include "notify/push_engine.h"
#include "notify/push_message.h"
#include "notify/push_rules.h"
#include "notify/push_url.h"
#include "platform/clock.h"
#include "support/push_recorder.h"
#include "support/test_certificate.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

const QString Opened = QStringLiteral("6 m open IO-JN since 14:20 UTC: 5 paths, best 1,850 km "
                                      "Q1ABC-Q2XYZ");

PushAlert opening(const QDateTime &at, const QString &words = Opened)
{
    return PushAlert::of(PushKind::Opening, QStringLiteral("6 m"), words,
                         QStringLiteral("2026-06-15 14:30,") + words, at.toUTC());
}

QDateTime localAt(int hour, int minute)
{
    return QDateTime(QDate(2026, 6, 15), QTime(hour, minute), Qt::LocalTime);
}

QJsonObject bodyOf(const QJsonObject &record)
{
    return QJsonDocument::fromJson(record.value(QStringLiteral("body")).toString().toUtf8())
        .object();
}

} // namespace

class TestPushEngine : public QObject {
    Q_OBJECT

    HttpClient m_http;
    FixedClock m_clock{localAt(14, 30)};

    PushChannel channel(const QString &url, const PushRules &rules = {})
    {
        return PushChannel{url, rules};
    }

private slots:
    void initTestCase() { QVERIFY(PushRecorder().port() > 0); }

    void addresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("path");
        QTest::newRow("ntfy basic") << "ntfy://ham:s3cret@127.0.0.1:8080/shack"
                                    << ""
                                    << "ntfy://ham:****@127.0.0.1:8080/shack"
                                    << "shack";
        QTest::newRow("ntfy token") << "ntfys://:tk_abc@ntfy.example.org/shack"
                                    << ""
                                    << "ntfys://:****@ntfy.example.org/shack"
                                    << "shack";
        QTest::newRow("json") << "jsons://u:p@hooks.example.org/a/b"
                              << ""
                              << "jsons://u:****@hooks.example.org/a/b"
                              << "/a/b";
        QTest::newRow("form root") << "form://127.0.0.1:9000"
                                   << ""
                                   << "form://127.0.0.1:9000"
                                   << "/";
        QTest::newRow("gotify") << "gotifys://push.example.org/sub/AbCdEf"
                                << ""
                                << "gotifys://push.example.org/sub/****"
                                << "/sub/";
        QTest::newRow("mqtt") << "mqtts://ha:pw@broker.lan:8883/spotmira/alerts"
                              << ""
                              << "mqtts://ha:****@broker.lan:8883/spotmira/alerts"
                              << "spotmira/alerts";
        QTest::newRow("line feed") << "ntfy://host/topic\nX-Evil: 1"
                                   << "the address holds a line break"
                                   << ""
                                   << "";
        QTest::newRow("carriage return") << "ntfy://host/top\ric"
                                         << "the address holds a line break"
                                         << ""
                                         << "";
        QTest::newRow("space") << "ntfy://host/my topic"
                               << "the address holds a space"
                               << ""
                               << "";
        QTest::newRow("unknown scheme")
            << "pover://host/x"
            << "unknown scheme \"pover://\": use ntfy, ntfys, json, jsons, form, forms, "
               "gotify, gotifys, mqtt or mqtts"
            << ""
            << "";
        QTest::newRow("no topic") << "ntfy://host/"
                                  << "the address names no topic"
                                  << ""
                                  << "";
        QTest::newRow("no token") << "gotify://host"
                                  << "the address names no Gotify application token"
                                  << ""
                                  << "";
        QTest::newRow("wildcard") << "mqtt://host/a/#"
                                  << "an MQTT topic to publish to holds no \"#\" or \"+\""
                                  << ""
                                  << "";
    }

    void addresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, problem);
        QFETCH(QString, shown);
        QFETCH(QString, path);
        QCOMPARE(PushUrl::problem(text), problem);
        if (!problem.isEmpty())
            return;
        const PushUrl url = std::get<PushUrl>(PushUrl::parse(text));
        QCOMPARE(url.shown(), shown);
        QCOMPARE(url.path, path);
    }

    void messageCutAtCharacterBoundary_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::newRow("two bytes") << QStringLiteral("é");
        QTest::newRow("three bytes") << QStringLiteral("€");
        QTest::newRow("four bytes") << QStringLiteral("\U0001F4E1");
    }

    void messageCutAtCharacterBoundary()
    {
        QFETCH(QString, unit);
        const QString words = QStringLiteral("x") + unit.repeated(3000);
        const PushAlert alert = opening(m_clock.nowUtc(), words);
        const QByteArray sent = alert.message().toUtf8();
        QVERIFY(sent.size() <= MaxMessageBytes);
        QVERIFY(sent.size() > MaxMessageBytes - 4);
        // Whole characters only: it reads back as it was written.
        QCOMPARE(QString::fromUtf8(sent).toUtf8(), sent);
        QVERIFY(words.startsWith(alert.message()));
    }

    void prioritiesByKind()
    {
        const QDateTime utc = m_clock.nowUtc();
        QCOMPARE(opening(utc).priority, PushPriority::High);
        QCOMPARE(
            PushAlert::of(PushKind::BeaconWatch, {}, "Q1ABC not heard since 12:00 UTC", {}, utc)
                .priority,
            PushPriority::High);
        QCOMPARE(PushAlert::of(PushKind::BeaconWatch, {},
                               "Q1ABC heard again at 13:00 UTC by Q2XYZ, 800 km", {}, utc)
                     .priority,
                 PushPriority::Low);
        QCOMPARE(PushAlert::of(PushKind::SpotAlert, "20 m", "Q1ABC", {}, utc).priority,
                 PushPriority::Default);
        QCOMPARE(opening(utc).tags(), (QStringList{"6m", "opening"}));
    }

    void quietHours_data()
    {
        QTest::addColumn<QString>("quiet");
        QTest::addColumn<QTime>("at");
        QTest::addColumn<bool>("isQuiet");
        QTest::newRow("before midnight") << "22:00-07:00" << QTime(23, 30) << true;
        QTest::newRow("after midnight") << "22:00-07:00" << QTime(3, 0) << true;
        QTest::newRow("at the end") << "22:00-07:00" << QTime(7, 0) << false;
        QTest::newRow("afternoon") << "22:00-07:00" << QTime(14, 0) << false;
        QTest::newRow("same day in") << "12:00-13:30" << QTime(12, 59) << true;
        QTest::newRow("same day out") << "12:00-13:30" << QTime(11, 59) << false;
        QTest::newRow("none") << "" << QTime(3, 0) << false;
    }

    void quietHours()
    {
        QFETCH(QString, quiet);
        QFETCH(QTime, at);
        QFETCH(bool, isQuiet);
        PushRules rules;
        QVERIFY(rules.setQuietText(quiet));
        QCOMPARE(rules.isQuietAt(at), isQuiet);
        PushGate gate(rules);
        const QDateTime local(QDate(2026, 6, 15), at, Qt::LocalTime);
        QCOMPARE(gate.offer(opening(local.toUTC()), local),
                 isQuiet ? PushGate::Verdict::Quiet : PushGate::Verdict::Send);
    }

    void kindsAndBands()
    {
        PushRules rules;
        rules.kinds = {PushKind::Opening, PushKind::BeaconWatch};
        rules.bands = {QStringLiteral("6 m"), QStringLiteral("2 m")};
        const QDateTime utc = m_clock.nowUtc();
        QVERIFY(rules.takes(opening(utc)));
        QVERIFY(!rules.takes(PushAlert::of(PushKind::Opening, "10 m", "10 m open", {}, utc)));
        QVERIFY(!rules.takes(PushAlert::of(PushKind::SpotAlert, "6 m", "Q1ABC", {}, utc)));
        // The beacon watch's alerts have no band.
        QVERIFY(rules.takes(PushAlert::of(PushKind::BeaconWatch, {}, "Q1ABC not heard", {}, utc)));
    }

    // At most two an hour: the rest are held and told in one message once the hour has room.
    void hourlyBoundThenOneMessageForTheRest()
    {
        PushRecorder server;
        QVERIFY(server.port() > 0);
        m_clock.setLocal(localAt(14, 30));
        PushEngine engine(m_http, m_clock);
        PushRules rules;
        rules.perHour = 2;
        engine.setChannels({channel("json://" + server.address() + "/hook", rules)});
        for (int i = 0; i < 6; ++i) {
            m_clock.advanceSeconds(60);
            engine.push(opening(m_clock.nowUtc(), QStringLiteral("opening %1").arg(i)));
        }
        QTRY_COMPARE(server.count(), 2);
        m_clock.advanceSeconds(30 * 60);
        engine.advance();
        QTRY_COMPARE(engine.underWay(), 0);
        QCOMPARE(server.count(), 2);
        // An hour after the first send: room for one, which tells the four held.
        m_clock.setLocal(localAt(15, 31));
        engine.advance();
        QTRY_COMPARE(server.count(), 3);
        const QString told = bodyOf(server.records().at(2)).value("message").toString();
        QVERIFY2(told.startsWith("and 4 more (at most 2 an hour); the last: opening 5"),
                 qPrintable(told));
        engine.advance();
        QTRY_COMPARE(engine.underWay(), 0);
        QCOMPARE(server.count(), 3);
    }

    void failuresToldWithTheServersReason_data()
    {
        QTest::addColumn<QStringList>("serverArguments");
        QTest::addColumn<int>("tries");
        QTest::addColumn<QString>("reason");
        QTest::newRow("server error, tried three times")
            << QStringList{"--status", "503", "--answer", "upstream down"} << 3
            << "HTTP 503: upstream down";
        QTest::newRow("refusal, tried once")
            << QStringList{"--status", "401", "--answer", "{\"error\":\"unauthorized\"}"} << 1
            << "HTTP 401: {\"error\":\"unauthorized\"}";
        QTest::newRow("redirect, not followed")
            << QStringList{"--redirect", "http://127.0.0.1:1/elsewhere"} << 1
            << "HTTP 302: the server sends elsewhere (a redirect is not followed)";
    }

    void failuresToldWithTheServersReason()
    {
        QFETCH(QStringList, serverArguments);
        QFETCH(int, tries);
        QFETCH(QString, reason);
        PushRecorder server(serverArguments);
        QVERIFY(server.port() > 0);
        PushEngine engine(m_http, m_clock);
        engine.setRetryPauses(10, 20);
        engine.setChannels({channel("ntfy://" + server.address() + "/shack")});
        QSignalSpy failed(&engine, &PushEngine::failed);
        QSignalSpy logged(&engine, &PushEngine::logLine);
        engine.push(opening(m_clock.nowUtc()));
        QVERIFY(failed.wait(20000));
        QCOMPARE(failed.at(0).at(1).toString(), reason);
        QCOMPARE(server.count(), tries);
        QCOMPARE(failed.at(0).at(0).toString(), "ntfy://" + server.address() + "/shack");
        bool inLog = false;
        for (const QList<QVariant> &line : logged)
            inLog = inLog || line.at(0).toString().contains(reason);
        QVERIFY(inLog);
    }

    void badCertificateTold()
    {
        TestCertificate certificate;
        QVERIFY(certificate.isMade());
        PushRecorder server({"--tls", certificate.certFile(), certificate.keyFile()});
        QVERIFY(server.port() > 0);
        PushEngine engine(m_http, m_clock);
        engine.setRetryPauses(10, 20);
        engine.setChannels({channel("ntfys://" + server.address() + "/shack")});
        QSignalSpy failed(&engine, &PushEngine::failed);
        engine.push(opening(m_clock.nowUtc()));
        QVERIFY(failed.wait(20000));
        const QString reason = failed.at(0).at(1).toString();
        QVERIFY2(reason.contains("certificate", Qt::CaseInsensitive), qPrintable(reason));
        QCOMPARE(server.count(), 0);
    }

    // A server that never answers holds only its own channel; a close ends its send at once.
    void hungServerHoldsNoOtherChannelNorTheClose()
    {
        PushRecorder hung({"--hang"});
        PushRecorder fine;
        QVERIFY(hung.port() > 0 && fine.port() > 0);
        auto engine = std::make_unique<PushEngine>(m_http, m_clock);
        engine->setChannels(
            {channel("json://" + hung.address() + "/"), channel("form://" + fine.address() + "/")});
        QSignalSpy sent(engine.get(), &PushEngine::sent);
        engine->push(opening(m_clock.nowUtc()));
        engine->push(opening(m_clock.nowUtc(), QStringLiteral("the second")));
        QTRY_COMPARE(fine.count(), 2);
        QTRY_COMPARE(sent.size(), 2);
        QCOMPARE(hung.count(), 1);
        QCOMPARE(engine->underWay(), 2);
        QElapsedTimer closing;
        closing.start();
        engine.reset();
        QVERIFY2(closing.elapsed() < 2000, qPrintable(QString::number(closing.elapsed())));
    }

    void sendTestReportsTheAnswer()
    {
        PushRecorder server({"--answer", "{\"id\":\"Xy12\",\"event\":\"message\"}"});
        QVERIFY(server.port() > 0);
        PushEngine engine(m_http, m_clock);
        PushRules none;
        none.kinds.clear();
        engine.setChannels({channel("ntfy://" + server.address() + "/shack", none)});
        QSignalSpy answered(&engine, &PushEngine::testAnswered);
        engine.sendTest(0);
        QVERIFY(answered.wait(20000));
        QCOMPARE(answered.at(0).at(1).toBool(), true);
        QCOMPARE(answered.at(0).at(2).toString(),
                 QStringLiteral("HTTP 200: {\"id\":\"Xy12\",\"event\":\"message\"}"));
        QCOMPARE(bodyOf(server.records().at(0)).value("message").toString(),
                 QStringLiteral("Spotmira test message"));
        // The rules hold for alerts: this channel takes none.
        engine.push(opening(m_clock.nowUtc()));
        QTRY_COMPARE(engine.underWay(), 0);
        QCOMPARE(server.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPushEngine)
#include "tst_push_engine.moc"
