// Push channels against their real peers: for each HTTP form, Apprise (the reference client)
// and the engine send the same alert to the same recording server on 127.0.0.1, and the
// requests agree in method, path, content type, the headers that carry meaning and the
// decoded body fields; webhook (a real hook server) takes JSON and form posts and runs a
// command that records them; mosquitto takes MQTT, plain and over TLS, read back with
// mosquitto_sub.
#include "net/http_client.h"
#include "notify/push_engine.h"
#include "platform/clock.h"
#include "support/mqtt_peer.h"
#include "support/push_recorder.h"
#include "support/test_certificate.h"

#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

const QString Opened = QStringLiteral("6 m open IO-JN since 14:20 UTC: 5 paths, best 1,850 km "
                                      "Q1ABC-Q2XYZ");
const QString Line = QStringLiteral("2026-06-15 14:30,") + Opened;

PushAlert opening()
{
    return PushAlert::of(PushKind::Opening, QStringLiteral("6 m"), Opened, Line,
                         QDateTime(QDate(2026, 6, 15), QTime(14, 30), Qt::UTC));
}

// The body's fields, decoded from JSON or a form.
QVariantMap fieldsOf(const QJsonObject &record)
{
    const QString body = record.value(QStringLiteral("body")).toString();
    const QString type =
        record.value(QStringLiteral("headers")).toObject().value("content-type").toString();
    if (type.startsWith(QLatin1String("application/json")))
        return QJsonDocument::fromJson(body.toUtf8()).object().toVariantMap();
    QVariantMap fields;
    QString plus = body;
    plus.replace(QLatin1Char('+'), QLatin1Char(' '));
    for (const auto &[name, value] : QUrlQuery(plus).queryItems(QUrl::FullyDecoded))
        fields.insert(name, value);
    return fields;
}

} // namespace

class TestPushPeers : public QObject {
    Q_OBJECT

    HttpClient m_http;
    FixedClock m_clock{QDateTime(QDate(2026, 6, 15), QTime(14, 30), Qt::UTC).toLocalTime()};

    bool runApprise(const QString &title, const QString &body, const QString &type,
                    const QString &url)
    {
        QProcess apprise;
        apprise.setProcessChannelMode(QProcess::MergedChannels);
        apprise.start(QStringLiteral("apprise"),
                      {QStringLiteral("-vv"), QStringLiteral("-t"), title, QStringLiteral("-b"),
                       body, QStringLiteral("-n"), type, url});
        if (!apprise.waitForFinished(60000))
            return false;
        if (apprise.exitCode() != 0)
            qWarning("%s", apprise.readAll().constData());
        return apprise.exitCode() == 0;
    }

    QString sendWithEngine(const QString &url)
    {
        PushEngine engine(m_http, m_clock);
        engine.setRetryPauses(10, 20);
        engine.setChannels({PushChannel{url, {}}});
        QSignalSpy sent(&engine, &PushEngine::sent);
        QSignalSpy failed(&engine, &PushEngine::failed);
        engine.push(opening());
        if (!QTest::qWaitFor([&] { return !sent.isEmpty() || !failed.isEmpty(); }, 30000))
            return QStringLiteral("no answer");
        return failed.isEmpty() ? QString() : failed.at(0).at(1).toString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(QStringLiteral("/usr/bin/apprise")), "apprise is not installed");
    }

    void sameRequestAsApprise_data()
    {
        QTest::addColumn<QString>("spotmira");
        QTest::addColumn<QString>("apprise");
        QTest::addColumn<QStringList>("headers");
        // The same address, with what Apprise is told in its own arguments (the priority,
        // the tags) that Spotmira takes from the alert.
        QTest::newRow("ntfy with a login")
            << "ntfy://ham:s3cret@HOST/shack"
            << "ntfy://ham:s3cret@HOST/shack?priority=high&tags=6m,opening"
            << QStringList{"content-type", "authorization", "x-priority", "x-tags"};
        QTest::newRow("json") << "json://ham:s3cret@HOST/hooks/alert"
                              << "json://ham:s3cret@HOST/hooks/alert"
                              << QStringList{"content-type", "authorization"};
        QTest::newRow("form") << "form://HOST/hooks/form"
                              << "form://HOST/hooks/form"
                              << QStringList{"content-type", "authorization"};
        QTest::newRow("gotify") << "gotify://HOST/AppToken42"
                                << "gotify://HOST/AppToken42?priority=high"
                                << QStringList{"content-type", "x-gotify-key"};
    }

    void sameRequestAsApprise()
    {
        QFETCH(QString, spotmira);
        QFETCH(QString, apprise);
        QFETCH(QStringList, headers);
        PushRecorder server;
        QVERIFY(server.port() > 0);
        spotmira.replace(QLatin1String("HOST"), server.address());
        apprise.replace(QLatin1String("HOST"), server.address());
        const PushAlert alert = opening();
        QVERIFY(runApprise(alert.title(), alert.message(), QStringLiteral("warning"), apprise));
        QTRY_COMPARE(server.count(), 1);
        QCOMPARE(sendWithEngine(spotmira), QString());
        QTRY_COMPARE(server.count(), 2);
        const QJsonObject theirs = server.records().at(0);
        const QJsonObject ours = server.records().at(1);
        QCOMPARE(ours.value("method"), theirs.value("method"));
        QCOMPARE(ours.value("path"), theirs.value("path"));
        const QJsonObject theirHeaders = theirs.value("headers").toObject();
        const QJsonObject ourHeaders = ours.value("headers").toObject();
        for (const QString &name : headers)
            QCOMPARE(name + ": " + ourHeaders.value(name).toString(),
                     name + ": " + theirHeaders.value(name).toString());
        // Every field Apprise sends, sent alike; Spotmira may send more (the priority, the
        // tags, the alert line).
        const QVariantMap theirFields = fieldsOf(theirs);
        const QVariantMap ourFields = fieldsOf(ours);
        QVERIFY(!theirFields.isEmpty());
        for (auto field = theirFields.cbegin(); field != theirFields.cend(); ++field)
            QCOMPARE(field.key() + " = " + ourFields.value(field.key()).toString(),
                     field.key() + " = " + field.value().toString());
    }

    // A bearer token, which Apprise 1.2.0 does not send, goes as ntfy reads it.
    void ntfyTokenAsBearer()
    {
        PushRecorder server;
        QVERIFY(server.port() > 0);
        QCOMPARE(sendWithEngine("ntfy://:tk_0123abc@" + server.address() + "/shack"), QString());
        QTRY_COMPARE(server.count(), 1);
        const QJsonObject record = server.records().at(0);
        QCOMPARE(record.value("path").toString(), QStringLiteral("/"));
        QCOMPARE(record.value("headers").toObject().value("authorization").toString(),
                 QStringLiteral("Bearer tk_0123abc"));
        const QVariantMap fields = fieldsOf(record);
        QCOMPARE(fields.value("topic").toString(), QStringLiteral("shack"));
        QCOMPARE(fields.value("priority").toInt(), 4);
        QCOMPARE(fields.value("tags").toStringList(), (QStringList{"6m", "opening"}));
    }

    void webhookRunsItsCommand()
    {
        QTemporaryDir dir;
        const QString record = dir.filePath("record.sh");
        {
            QFile script(record);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nfirst=$(printf '%s' \"$3\" | head -n 1)\n"
                         "printf '%s|%s|%s|%s\\n' \"$1\" \"$2\" \"$first\" \"$4\" >> \"" +
                         dir.filePath("posts.txt").toUtf8() + "\"\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // Both hooks hand the posted fields to the command.
        QJsonArray hooks;
        for (const char *id : {"alert-json", "alert-form"}) {
            const auto argument = [](const char *source, const char *name) {
                return QJsonObject{{"source", source}, {"name", name}};
            };
            hooks.append(QJsonObject{
                {"id", id},
                {"execute-command", record},
                {"pass-arguments-to-command",
                 QJsonArray{argument("string", id), argument("payload", "title"),
                            argument("payload", "message"), argument("payload", "priority")}}});
        }
        QFile file(dir.filePath("hooks.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(hooks).toJson());
        file.close();
        const int port = MqttPeer::freePortForTests();
        QProcess webhook;
        webhook.setProcessChannelMode(QProcess::MergedChannels);
        webhook.start("/usr/bin/webhook", {"-hooks", file.fileName(), "-port",
                                           QString::number(port), "-ip", "127.0.0.1", "-verbose"});
        QByteArray log;
        QVERIFY(QTest::qWaitFor(
            [&] {
                log += webhook.readAll();
                return log.contains("serving hooks");
            },
            20000));
        const QString base = QStringLiteral("127.0.0.1:%1/hooks/").arg(port);
        QCOMPARE(sendWithEngine("json://" + base + "alert-json"), QString());
        QCOMPARE(sendWithEngine("form://" + base + "alert-form"), QString());
        const auto posts = [&dir] {
            QFile lines(dir.filePath("posts.txt"));
            if (!lines.open(QIODevice::ReadOnly))
                return QStringList();
            return QString::fromUtf8(lines.readAll()).split('\n', Qt::SkipEmptyParts);
        };
        QTRY_COMPARE(posts().size(), 2);
        const PushAlert alert = opening();
        QStringList expected;
        // The message's first line (the words; the alert line follows).
        for (const char *id : {"alert-json", "alert-form"})
            expected << QString::fromLatin1(id) + "|" + alert.title() + "|" + Opened + "|high";
        QStringList got = posts();
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
        webhook.terminate();
        webhook.waitForFinished(5000);
    }

    void mqttReachesTheBroker_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("mqtt") << false;
        QTest::newRow("mqtts") << true;
    }

    void mqttReachesTheBroker()
    {
        QFETCH(bool, tls);
        TestCertificate certificate;
        QVERIFY(certificate.isMade());
        MqttPeer broker({certificate.certFile(), certificate.keyFile(), QStringLiteral("ha"),
                         QStringLiteral("pw 42")});
        QVERIFY2(broker.isRunning(), broker.log().constData());
        qputenv("SSL_CERT_FILE", certificate.certFile().toUtf8());
        QProcess *live = broker.subscribe(QStringLiteral("spotmira/alerts"), 1);
        QVERIFY(QTest::qWaitFor([&] { return broker.log().contains("SUBSCRIBE"); }, 20000));
        const QString url = QStringLiteral("%1://ha:pw%2042@127.0.0.1:%3/spotmira/alerts")
                                .arg(tls ? "mqtts" : "mqtt")
                                .arg(tls ? broker.tlsPort() : broker.port());
        QCOMPARE(sendWithEngine(url), QString());
        QVERIFY(live->state() == QProcess::NotRunning || live->waitForFinished(20000));
        const QJsonObject message =
            QJsonDocument::fromJson(live->readAllStandardOutput().trimmed()).object();
        QCOMPARE(message.value("title").toString(), opening().title());
        QCOMPARE(message.value("priority").toString(), QStringLiteral("high"));
        QCOMPARE(message.value("band").toString(), QStringLiteral("6 m"));
        QCOMPARE(message.value("line").toString(), Line);
        // The state for Home Assistant is kept by the broker; the alert itself is not.
        const QStringList kept = broker.received(QStringLiteral("spotmira/#"), 1, true, true);
        QCOMPARE(kept.size(), 1);
        QVERIFY(kept.at(0).startsWith(QStringLiteral("spotmira/alerts/state {")));
        qunsetenv("SSL_CERT_FILE");
    }

    void mqttRefusalTold()
    {
        MqttPeer broker({{}, {}, QStringLiteral("ha"), QStringLiteral("right")});
        QVERIFY2(broker.isRunning(), broker.log().constData());
        const QString reason = sendWithEngine(
            QStringLiteral("mqtt://ha:wrong@127.0.0.1:%1/spotmira/alerts").arg(broker.port()));
        QVERIFY2(reason.startsWith(QStringLiteral("the broker refused: ")), qPrintable(reason));
        QVERIFY(!reason.contains(QStringLiteral("wrong")));
    }
};

QTEST_GUILESS_MAIN(TestPushPeers)
#include "tst_push_peers.moc"
