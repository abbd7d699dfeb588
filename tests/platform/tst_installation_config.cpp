/*
 * Checks how InstallationConfig reads its settings file and where it looks for one. The slots
 * write small files into a temporary folder with writeIni, pass the path to read() and compare the
 * fields that come back; read() with an empty path gives the built-in defaults, which also serve
 * as the baseline for the example file. The slot for locate() changes environment variables of the
 * whole process, and they stay changed after it, so a slot added behind it would run with them.
 */
#include "platform/installation_config.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace spotmira;

namespace {

// Writes `text` as the whole content of `path`, replacing what was there. The file is closed when
// the function returns, so a caller can read it straight after. A failed QVERIFY leaves only this
// helper, and the calling slot runs on.
void writeIni(const QString &path, const QByteArray &text)
{
    // The paths in locatesInOrder lie in folders that do not exist yet, and opening a file does
    // not create its folder.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class TestInstallationConfig : public QObject {
    Q_OBJECT
private slots:
    void defaultsWithoutAFile()
    {
        const InstallationConfig config = InstallationConfig::read({});
        QCOMPARE(config.wsprnetHost, QStringLiteral("wsprnet.org"));
        QCOMPARE(config.echoServiceAddress, QStringLiteral("http://api.ipify.org/"));
        QCOMPARE(config.gmailHost, QStringLiteral("smtp.gmail.com"));
        QCOMPARE(config.wsprLiveAddress, QStringLiteral("https://db1.wspr.live/"));
        QCOMPARE(config.pskReporterMqttHost, QStringLiteral("mqtts://mqtt.pskreporter.info:1884"));
        QVERIFY(config.relayHost.isEmpty());
        QVERIFY(config.downloadHost.isEmpty());
        QVERIFY(config.protectedPasswords.isEmpty());
    }

    // The installed example names every key the reader knows, each with its default.
    void exampleListsEveryKey()
    {
        // The key names are taken from the reader's source text, so the test needs the source tree
        // when it runs, not only when it is built.
        QFile reader(QStringLiteral(SPOTMIRA_SOURCE_DIR "/src/platform/installation_config.cpp"));
        QFile example(QStringLiteral(SPOTMIRA_SOURCE_DIR "/packaging/spotmira.ini.example"));
        QVERIFY(reader.open(QIODevice::ReadOnly));
        QVERIFY(example.open(QIODevice::ReadOnly));
        const QString source = QString::fromUtf8(reader.readAll());
        const QString text = QString::fromUtf8(example.readAll());
        QStringList keys;
        // Matches calls written as value("RelayHost" and captures RelayHost. A key read through a
        // call of another form would not be found here.
        auto found = QRegularExpression(QStringLiteral("value\\(\"(\\w+)\"")).globalMatch(source);
        while (found.hasNext())
            keys << found.next().captured(1);
        // Without a lower bound, a pattern that no longer matches the source would leave the list
        // empty and the loop below would pass with nothing checked.
        QVERIFY(keys.size() >= 14);
        for (const QString &key : keys) {
            // The line must start with the semicolon and the key, with no space between, as in
            // ";RelayHost="; the multiline option lets ^ match at the start of every line.
            QVERIFY2(QRegularExpression(QStringLiteral("^;%1=").arg(key),
                                        QRegularExpression::MultilineOption)
                         .match(text)
                         .hasMatch(),
                     qPrintable(key));
        }

        // Uncommented, the example changes nothing.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("spotmira.ini"));
        // Turns ";RelayHost=" into "RelayHost=". Prose comments with a space after the semicolon
        // do not match and stay comments. The replacement works on a copy, since replace() changes
        // the string in place.
        writeIni(path, QString(text)
                           .replace(QRegularExpression(QStringLiteral("^;(\\w+=)"),
                                                       QRegularExpression::MultilineOption),
                                    QStringLiteral("\\1"))
                           .toUtf8());
        const InstallationConfig config = InstallationConfig::read(path);
        const InstallationConfig defaults = InstallationConfig::read({});
        QCOMPARE(config.wsprnetHost, defaults.wsprnetHost);
        QCOMPARE(config.echoServiceAddress, defaults.echoServiceAddress);
        QCOMPARE(config.wsprLiveAddress, defaults.wsprLiveAddress);
        QCOMPARE(config.gmailHost, defaults.gmailHost);
        QCOMPARE(config.pskReporterMqttHost, defaults.pskReporterMqttHost);
        QCOMPARE(config.relayHost, defaults.relayHost);
        QCOMPARE(config.caFile, defaults.caFile);
    }

    // The file leaves out EchoServiceAddress, so its default must survive beside the keys that are
    // set; a comma splits ProtectedPasswords into two entries.
    void readsKeysAndKeepsDefaultsForMissingOnes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("spotmira.ini"));
        writeIni(path, "WsprnetHost=127.0.0.1:8080\nRelayHost=mail.example.net\n"
                       "ProtectedPasswords=one,two\nCaFile=/tmp/ca.pem\n"
                       "WsprLiveAddress=http://127.0.0.1:8123/\n"
                       "PskReporterMqttHost=mqtt://127.0.0.1:1883\n");
        const InstallationConfig config = InstallationConfig::read(path);
        QCOMPARE(config.wsprnetHost, QStringLiteral("127.0.0.1:8080"));
        QCOMPARE(config.relayHost, QStringLiteral("mail.example.net"));
        QCOMPARE(config.protectedPasswords,
                 QStringList({QStringLiteral("one"), QStringLiteral("two")}));
        QCOMPARE(config.caFile, QStringLiteral("/tmp/ca.pem"));
        QCOMPARE(config.wsprLiveAddress, QStringLiteral("http://127.0.0.1:8123/"));
        QCOMPARE(config.pskReporterMqttHost, QStringLiteral("mqtt://127.0.0.1:1883"));
        QCOMPARE(config.echoServiceAddress, QStringLiteral("http://api.ipify.org/"));
        QCOMPARE(config.source, path);
    }

    // A comma in a single-valued key belongs to the value, even unquoted, where QSettings would
    // make a list of it. Spaces around an unquoted value and the enclosing quotes are dropped, a
    // quoted list is still split and its entries trimmed, and a key under [General] counts like
    // one before it.
    void everyKeyReadsItsWholeText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("spotmira.ini"));
        writeIni(path, "; a comment\n"
                       "RelayPassword=ab,cd\n"
                       "RelayUser = relay user \n"
                       "SenderAddress=\"Spotmira, alerts <a@example.org>\"\n"
                       "ProtectedPasswords=\"one, two\"\n"
                       "[General]\n"
                       "HomeHost=mail.home.example\n");
        const InstallationConfig config = InstallationConfig::read(path);
        QCOMPARE(config.relayPassword, QStringLiteral("ab,cd"));
        QCOMPARE(config.relayUser, QStringLiteral("relay user"));
        QCOMPARE(config.senderAddress, QStringLiteral("Spotmira, alerts <a@example.org>"));
        QCOMPARE(config.protectedPasswords,
                 QStringList({QStringLiteral("one"), QStringLiteral("two")}));
        QCOMPARE(config.homeHost, QStringLiteral("mail.home.example"));
        QVERIFY(config.problems.isEmpty());
    }

    void unreadableLinesAreReported()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("spotmira.ini"));
        writeIni(path, "RelayHost=mail.example.net\nRelayPassword=\"ab,cd\nGarbage line\n");
        // Expected messages must be announced before read() emits them; the slot fails if one does
        // not come.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("line 2: .*RelayPassword")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("line 3: ")));
        const InstallationConfig config = InstallationConfig::read(path);
        QCOMPARE(config.relayHost, QStringLiteral("mail.example.net"));
        QCOMPARE(config.relayPassword, QString());
        QCOMPARE(config.problems.size(), 2);
        QVERIFY(config.problems.first().startsWith(QStringLiteral("Installation configuration ") +
                                                   path));
    }

    // Files are added from the lowest rank to the highest and the earlier ones stay, so each
    // comparison shows the new file winning over those below it: system folder, user folder,
    // beside the program, then SPOTMIRA_CONFIG. Empty files are enough to be found.
    void locatesInOrder()
    {
        QTemporaryDir dir;
        const QString named = dir.filePath(QStringLiteral("named.ini"));
        const QString beside = dir.filePath(QStringLiteral("bin/spotmira.ini"));
        const QString user = dir.filePath(QStringLiteral("home/Harnok/spotmira.ini"));
        const QString system = dir.filePath(QStringLiteral("etc2/Harnok/spotmira.ini"));
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("home")).toLocal8Bit());
        // Nothing is ever written to etc1, so finding the system file shows that the search goes
        // on to the second folder of the list.
        qputenv("XDG_CONFIG_DIRS", (dir.filePath(QStringLiteral("etc1")) + QLatin1Char(':') +
                                    dir.filePath(QStringLiteral("etc2")))
                                       .toLocal8Bit());
        // A value inherited from the shell that runs the test could otherwise decide the result.
        qunsetenv("SPOTMIRA_CONFIG");
        const QString bin = dir.filePath(QStringLiteral("bin"));

        QCOMPARE(InstallationConfig::locate(bin), QString());
        writeIni(system, "");
        QCOMPARE(InstallationConfig::locate(bin), system);
        writeIni(user, "");
        QCOMPARE(InstallationConfig::locate(bin), user);
        writeIni(beside, "");
        QCOMPARE(InstallationConfig::locate(bin), beside);
        writeIni(named, "");
        qputenv("SPOTMIRA_CONFIG", named.toLocal8Bit());
        QCOMPARE(InstallationConfig::locate(bin), named);
        // A named file that does not exist is passed over.
        qputenv("SPOTMIRA_CONFIG", dir.filePath(QStringLiteral("absent.ini")).toLocal8Bit());
        QCOMPARE(InstallationConfig::locate(bin), beside);
    }
};

QTEST_GUILESS_MAIN(TestInstallationConfig)
#include "tst_installation_config.moc"
