#include "settings/band_profile.h"
#include "settings/password_protection.h"
#include "settings/server_address.h"
#include "settings/setting_keys.h"
#include "settings/settings_store.h"
#include "support/scratch_mount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace spotmira;
using spotmira::testing::ScratchMount;

class TestSettingsStore : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString ini() const { return m_dir.filePath(QStringLiteral("Harnok.ini")); }

private slots:
    void init() { QFile::remove(ini()); }

    // Values go in through one store and come out through a second one on the same file, so the
    // checks cover what reached the disk.
    void encodings()
    {
        SettingsStore store(ini());
        store.setText(QStringLiteral("WSPRGridNos"), 1, QStringLiteral("abc"));
        store.setText(QStringLiteral("WSPRet"), 1, QString());
        store.setText(QStringLiteral("WSPRSpotted"), 2, QString());
        store.setText(QStringLiteral("WSPRSpotter"), 2, QStringLiteral("VK,ZL"));
        store.setBoolean(QStringLiteral("WSPRTimeSet"), 1, true);
        store.setInteger(QStringLiteral("WSPREmailsCount"), SettingsStore::Shared, 7);
        store.sync();

        SettingsStore reread(ini());
        // Text that is no number ("abc"), an empty value and a missing one all give the caller's
        // fallback: 20, 30 and 20.
        QCOMPARE(reread.integer(QStringLiteral("WSPRGridNos"), 1, 20), 20);
        QCOMPARE(reread.integer(QStringLiteral("WSPRet"), 1, 30), 30);
        QCOMPARE(reread.integer(QStringLiteral("WSPRGridNos"), 2, 20), 20);
        // For text, unlike numbers, a stored empty value counts as a value: instance 2 gives the
        // empty string, while instance 1, never written, gives the fallback "x".
        QCOMPARE(reread.text(QStringLiteral("WSPRSpotted"), 2, QStringLiteral("x")), QString());
        QCOMPARE(reread.text(QStringLiteral("WSPRSpotted"), 1, QStringLiteral("x")),
                 QStringLiteral("x"));
        // The comma must come back as part of one text, not split the value into a list.
        QCOMPARE(reread.text(QStringLiteral("WSPRSpotter"), 2, {}), QStringLiteral("VK,ZL"));
        QVERIFY(reread.boolean(QStringLiteral("WSPRTimeSet"), 1, false));
        // Instance 2 was never written, so the fallback decides.
        QVERIFY(reread.boolean(QStringLiteral("WSPRTimeSet"), 2, true));
        QCOMPARE(reread.integer(QStringLiteral("WSPREmailsCount"), SettingsStore::Shared, 0), 7);
        QCOMPARE(SettingsStore::name(QStringLiteral("WSPRBand"), 2), QStringLiteral("WSPRBand2"));

        QFile file(ini());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // The raw file shows the format other readers depend on: true is the digit 1, the instance
        // number follows the name directly, and a Shared value has no number.
        QVERIFY(text.contains("WSPRTimeSet1=1"));
        QVERIFY(text.contains("WSPREmailsCount=7"));
    }

    void resetPasses()
    {
        SettingsStore store(ini());
        for (const char *base : {"WSPRBand", "WSPRRunCount", "WSPRSMPTUserName", "WSPRF1",
                                 "WSPRNoSpot", "WSPRDSTSet"}) {
            // Fills 24 values, six names in four places, so that a value found absent later was
            // erased by the reset and not simply missing from the start.
            for (int n : {1, 4, 5, SettingsStore::Shared})
                store.setText(QLatin1String(base), n, QStringLiteral("v"));
        }
        resetStoredSettings(store);
        const auto has = [&store](const char *base, int n) {
            return store.contains(QLatin1String(base), n);
        };
        // For this name the reset takes instances 1 and 4 and the shared value, but leaves
        // instance 5 alone.
        QVERIFY(!has("WSPRBand", 1));
        QVERIFY(!has("WSPRBand", 4));
        QVERIFY(has("WSPRBand", 5));
        QVERIFY(!has("WSPRBand", SettingsStore::Shared));
        // The same name can be treated differently by place: the numbered run count goes, the
        // shared one stays.
        QVERIFY(!has("WSPRRunCount", 1));
        QVERIFY(has("WSPRRunCount", SettingsStore::Shared));
        QVERIFY(has("WSPRSMPTUserName", SettingsStore::Shared));
        QVERIFY(!has("WSPRDSTSet", SettingsStore::Shared));
        // These two names survive even in instance 1, so the reset works by name as well as by
        // number.
        QVERIFY(has("WSPRF1", 1));
        QVERIFY(has("WSPRNoSpot", 1));
    }

    void reportOnACleanStore()
    {
        SettingsStore store(ini());
        // Nothing has been stored yet, so the values checked below up to the next setText are what
        // the report shows for missing settings.
        const QStringList report = settingsReport(store, 1, 50);
        // The report's 45 lines as they have always stood, then one per other stored value.
        QCOMPARE(report.first(), QStringLiteral(" Main  left : 100"));
        QCOMPARE(report.at(44), QStringLiteral(" Highlight Background Colour : Black"));
        // Two lines carry this label: the one at index 20 reads 0, and another, looked for further
        // down, reads 50.
        QCOMPARE(report.at(20), QStringLiteral(" Min distance setting : 0"));
        const QString all = report.join(QLatin1Char('\n'));
        // Counts the keys outside band profiles. The report must have exactly one line more than
        // that, so a new key of this kind changes the expected size by itself.
        int stored = 0;
        for (const SettingKey &key : settingKeys()) {
            if (key.scope == SettingScope::Profile)
                continue;
            ++stored;
            // A key without a label of its own is printed under its stored name. The leading line
            // break ties the match to the start of a line, so a name that merely ends another one
            // does not pass.
            if (!key.report.label)
                QVERIFY2(all.contains(QStringLiteral("\n %1 : ").arg(QLatin1String(key.name))),
                         key.name);
        }
        QCOMPARE(report.size(), stored + 1);
        QVERIFY(report.contains(QStringLiteral(" WSPRSource : 0")));
        // contains() on a string list compares whole lines, so the space after "True" and the
        // missing space in ":1200" are part of what is checked.
        QVERIFY(report.contains(QStringLiteral(" WSPRDesktopNotify : True ")));
        QVERIFY(report.contains(QStringLiteral(" Email server : Not Set")));
        QVERIFY(report.contains(QStringLiteral(" Alerts Bold Font : False ")));
        QVERIFY(report.contains(QStringLiteral(" Email password : Not available here")));
        QVERIFY(report.contains(QStringLiteral(" Min distance setting : 50")));
        QVERIFY(report.contains(QStringLiteral(" dB alert threshold setting : -29")));
        QVERIFY(report.contains(QStringLiteral(" Alert Tone Freq Hz :1200")));

        // With a password really stored, a second report must still not print it.
        store.setText(QStringLiteral("VAVIDAZOpwd"), 1, QStringLiteral("secret"));
        store.setBoolean(QStringLiteral("WSPRToneAlert"), 1, true);
        const QString shown = settingsReport(store, 1, 50).join(QLatin1Char('\n'));
        QVERIFY(!shown.contains(QStringLiteral("secret")));
        QVERIFY(shown.contains(QStringLiteral(" Tone Alerts active : True ")));
    }

    // Every number and flag row of the table has a range its default lies in.
    void everyNumberHasARange()
    {
        for (const SettingKey &key : settingKeys()) {
            if (key.kind != SettingKind::Integer)
                continue;
            QVERIFY2(key.minimum < key.maximum, key.name);
            const int fallback = QByteArray(key.fallback).toInt();
            QVERIFY2(fallback >= key.minimum && fallback <= key.maximum, key.name);
        }
    }

    // A stored value out of its row's range, negative, text or too large for a number takes
    // the row's default, for every number and flag row of the table (the settings file's and
    // the band profiles' alike).
    void hostileValuesTakeTheDefault_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        for (const SettingKey &key : settingKeys()) {
            QStringList hostile = {
                QStringLiteral("abc"),          QStringLiteral("99999999999999999999"),
                QStringLiteral("-99999999999"), QStringLiteral("12abc"),
                QStringLiteral("1e3"),          QString()};
            if (key.kind == SettingKind::Text)
                continue;
            if (key.kind == SettingKind::Flag)
                hostile << QStringLiteral("-5") << QStringLiteral("2") << QStringLiteral("-1");
            else
                hostile << QString::number(qint64(key.minimum) - 1)
                        << QString::number(qint64(key.maximum) + 1)
                        << QString::number(std::min(qint64(key.minimum) - 5, qint64(-5)))
                        << QStringLiteral("2147483647") << QStringLiteral("-2147483648");
            for (const QString &value : hostile) {
                if (key.kind == SettingKind::Integer && value.toLongLong() >= key.minimum &&
                    value.toLongLong() <= key.maximum &&
                    (value.toInt() != 0 || value == QLatin1String("0")))
                    continue; // within the range after all (the run count's maximum)
                QTest::addRow("%s=%s", key.name, qPrintable(value))
                    << QString::fromLatin1(key.name) << value;
            }
        }
    }

    void hostileValuesTakeTheDefault()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        const SettingKey *key = settingKey(name);
        QVERIFY(key);
        QCOMPARE(typedValue(*key, value), QLatin1String(key->fallback));
        if (key->scope == SettingScope::Profile)
            return;
        SettingsStore store(ini());
        const int instance = key->scope == SettingScope::Shared ? SettingsStore::Shared : 3;
        store.setText(name, instance, value);
        const SettingValues values = SettingValues::load(store, 3);
        QCOMPARE(values.text(name), QLatin1String(key->fallback));
        QVERIFY(values.isStored(name));
    }

    // Values inside the range stay what they are, at both ends.
    void valuesInRangeStay()
    {
        for (const SettingKey &key : settingKeys()) {
            if (key.kind == SettingKind::Integer) {
                for (const int value : {key.minimum, key.maximum})
                    QCOMPARE(typedValue(key, QStringLiteral(" %1 ").arg(value)).toInt(), value);
            } else if (key.kind == SettingKind::Flag) {
                QCOMPARE(typedValue(key, QStringLiteral("1")), QStringLiteral("1"));
                QCOMPARE(typedValue(key, QStringLiteral("0")), QStringLiteral("0"));
            }
        }
    }

    void serverAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("bare");
        QTest::newRow("none") << "http://127.0.0.1:8123/"
                              << "http://127.0.0.1:8123/"
                              << ""
                              << "http://127.0.0.1:8123/";
        QTest::newRow("user only") << "http://ham@h:8123/"
                                   << "http://ham@h:8123/"
                                   << ""
                                   << "http://ham@h:8123/";
        QTest::newRow("user and password") << "https://ham:s3cret@h:8443/db?x=1"
                                           << "https://ham:***@h:8443/db?x=1"
                                           << "s3cret"
                                           << "https://ham@h:8443/db?x=1";
        QTest::newRow("encoded password, @ in it") << "http://ham:p%40ss%3Aw@h/"
                                                   << "http://ham:***@h/"
                                                   << "p@ss:w"
                                                   << "http://ham@h/";
        QTest::newRow("no scheme") << "ham:pw@db.example:8123"
                                   << "ham:***@db.example:8123"
                                   << "pw"
                                   << "ham@db.example:8123";
        QTest::newRow("@ in the path only") << "http://h/a@b:c"
                                            << "http://h/a@b:c"
                                            << ""
                                            << "http://h/a@b:c";
    }

    void serverAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        QFETCH(QString, password);
        QFETCH(QString, bare);
        QCOMPARE(ServerAddress::redacted(address), shown);
        QCOMPARE(ServerAddress::password(address), password);
        QCOMPARE(ServerAddress::withoutPassword(address), bare);
        if (!password.isEmpty()) {
            const QString joined = ServerAddress::withPassword(bare, password);
            QCOMPARE(ServerAddress::password(joined), password);
            QCOMPARE(ServerAddress::withoutPassword(joined), bare);
        }
        QCOMPARE(ServerAddress::withPassword(QStringLiteral("http://h:1/"), QStringLiteral("p w")),
                 QStringLiteral("http://default:p%20w@h:1/"));
    }

    // The History window's ClickHouse password: an old clear one in the address still reads,
    // and a save keeps it only protected; neither the file nor the report shows it.
    void historyServerPassword()
    {
        PasswordProtection passwords(m_dir.filePath(QStringLiteral("keys/Harnok.key")));
        const QString secret = QStringLiteral("Xy7-s3cret");
        {
            SettingsStore store(ini());
            store.setText(QStringLiteral("WSPRHistoryAddress"), 2,
                          QStringLiteral("http://ham:%1@127.0.0.1:8123/").arg(secret));
            HistoryServer server = HistoryServer::load(store, passwords, 2);
            QVERIFY(server.clearPasswordStored);
            QVERIFY(server.storedInAddress);
            // The address is a base address: the user and the password have fields of their
            // own.
            QCOMPARE(server.address, QStringLiteral("http://127.0.0.1:8123/"));
            QCOMPARE(server.user, QStringLiteral("ham"));
            QCOMPARE(server.password, secret);
            QCOMPARE(server.shown(), QStringLiteral("http://127.0.0.1:8123/"));
            const QString report = settingsReport(store, 2, 50).join(QLatin1Char('\n'));
            QVERIFY(!report.contains(secret));
            QVERIFY(report.contains(
                QStringLiteral(" WSPRHistoryAddress : http://ham:***@127.0.0.1:8123/")));
            QVERIFY(server.save(store, passwords, 2));
            store.sync();
        }
        QFile file(ini());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains(secret.toUtf8()));
        SettingsStore store(ini());
        QVERIFY(PasswordProtection::isProtected(
            store.text(QStringLiteral("WSPRHistoryPassword"), 2, {})));
        const HistoryServer again = HistoryServer::load(store, passwords, 2);
        QVERIFY(!again.clearPasswordStored);
        QVERIFY(!again.storedInAddress);
        QCOMPARE(again.password, secret);
        QCOMPARE(again.address, QStringLiteral("http://127.0.0.1:8123/"));
        QCOMPARE(again.user, QStringLiteral("ham"));
        QCOMPARE(store.text(QStringLiteral("WSPRHistoryUser"), 2, {}), QStringLiteral("ham"));
        const QString report = settingsReport(store, 2, 50).join(QLatin1Char('\n'));
        QVERIFY(!report.contains(secret));
        QVERIFY(report.contains(QStringLiteral(" WSPRHistoryPassword : not shown")));
        QVERIFY(!report.contains(PasswordProtection::Marker));
    }

    void passwords()
    {
        // The "keys" folder does not exist yet, so protect() has to create it along with the key.
        const QString keyFile = m_dir.filePath(QStringLiteral("keys/Harnok.key"));
        PasswordProtection protection(keyFile);
        const QString stored = protection.protect(QStringLiteral("pa55,wörd")).value();
        QVERIFY(PasswordProtection::isProtected(stored));
        QVERIFY(!stored.contains(QStringLiteral("pa55")));
        // The comma and the non-ASCII letter must both survive the round trip.
        QCOMPARE(protection.reveal(stored).value(), QStringLiteral("pa55,wörd"));
        // A fresh nonce each time.
        QVERIFY(protection.protect(QStringLiteral("pa55,wörd")).value() != stored);
        // A clear password of an earlier version comes back as it is.
        QCOMPARE(protection.reveal(QStringLiteral("clear")).value(), QStringLiteral("clear"));

        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(keyFile).constData(), &info), 0);
        // The mask drops the file type bits. What is left must be exactly read and write for the
        // owner.
        QCOMPARE(int(info.st_mode & 0777), 0600);

        // Tampered text, or a key others may read, opens nothing.
        QString tampered = stored;
        // Swaps in a letter that differs from the one there: 'A' becomes 'B', anything else
        // becomes 'A'. Writing a fixed 'A' would sometimes change nothing.
        tampered[tampered.size() - 3] = tampered.at(tampered.size() - 3) == QLatin1Char('A')
                                            ? QLatin1Char('B')
                                            : QLatin1Char('A');
        QVERIFY(!protection.reveal(tampered));
        QVERIFY(QFile::setPermissions(keyFile,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        // The key's content is unchanged and opened this very text above, so the refusal comes
        // from the permissions alone. It holds in both directions.
        QVERIFY(!protection.reveal(stored));
        QVERIFY(!protection.protect(QStringLiteral("x")));
    }

    // A key write that finds the disk full leaves no key file; an empty key file, as such a
    // write left behind before, is replaced once there is room, and the password is then
    // protected.
    void keyFileOnAFullDisk()
    {
        const QString folder = m_dir.filePath(QStringLiteral("full"));
        QVERIFY(QDir().mkpath(folder));
        ScratchMount disk(folder, ScratchMount::Kind::Full);
        if (!disk.isMounted())
            QSKIP("a tmpfs cannot be mounted here (needs root)");
        const QString keyFile = folder + QStringLiteral("/Harnok.key");
        PasswordProtection protection(keyFile);
        QVERIFY(!protection.protect(QStringLiteral("pa55")));
        QVERIFY(!QFile::exists(keyFile));
        // Just the file that fills the disk remains, so the failed write left no temporary file
        // behind either.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("filler")});

        QFile empty(keyFile);
        // Creating an empty file needs no data space, so this succeeds on the full disk.
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        // The attempt fails again and leaves the empty file as it was.
        QVERIFY(!protection.protect(QStringLiteral("pa55")));
        QCOMPARE(QFileInfo(keyFile).size(), 0);

        QVERIFY(QFile::remove(folder + QStringLiteral("/filler")));
        // The same object succeeds once there is room: an earlier failure is not remembered.
        const auto stored = protection.protect(QStringLiteral("pa55"));
        QVERIFY(stored);
        QCOMPARE(protection.reveal(*stored).value(), QStringLiteral("pa55"));
        QCOMPARE(QFileInfo(keyFile).size(), 32);
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(keyFile).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0600);
        // The new key replaced the empty file, with no helper file next to it.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("Harnok.key")});
    }

    // A short key is made again; a whole one is kept, so what it protected stays readable.
    void unusableKeyIsReplaced()
    {
        const QString keyFile = m_dir.filePath(QStringLiteral("short/Harnok.key"));
        QVERIFY(QDir().mkpath(QFileInfo(keyFile).path()));
        QFile shortKey(keyFile);
        QVERIFY(shortKey.open(QIODevice::WriteOnly));
        shortKey.write("0123456789");
        shortKey.close();
        // With owner-only permissions the length, 10 bytes instead of 32, is the one thing wrong
        // with this key. A key others may read would be refused instead of replaced.
        QVERIFY(shortKey.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        PasswordProtection protection(keyFile);
        const auto stored = protection.protect(QStringLiteral("pa55"));
        QVERIFY(stored);
        QCOMPARE(QFileInfo(keyFile).size(), 32);
        // A second use must keep the new key. Another replacement here would make the first text
        // unreadable below.
        QVERIFY(protection.protect(QStringLiteral("again")));
        QCOMPARE(protection.reveal(*stored).value(), QStringLiteral("pa55"));
    }

    void bandProfiles()
    {
        BandProfile profile;
        profile.set(QStringLiteral("Spotted"), QStringLiteral("UIX"));
        profile.set(QStringLiteral("Spotter"), QStringLiteral("VK,ZL"));
        profile.set(QStringLiteral("Logic"), QStringLiteral("OR"));
        profile.setNumber(QStringLiteral("UI"), 15);
        profile.setFlag(QStringLiteral("VDMOn"), true);
        profile.setFlag(QStringLiteral("SKMOn"), false);
        const QStringList lines = profile.lines();
        // Six values were set, yet 18 lines come out: names without a value get a line too, and a
        // line's place does not depend on the order of the set calls.
        QCOMPARE(lines.size(), 18);
        QCOMPARE(lines.at(0), QStringLiteral("Spotted,UIX"));
        QCOMPARE(lines.at(3), QStringLiteral("UI,15"));
        QCOMPARE(lines.at(10), QStringLiteral("VDMOn,True"));
        QCOMPARE(lines.at(11), QStringLiteral("SKMOn,False"));

        const BandProfile read = BandProfile::fromLines(lines);
        // A filter beginning "UI" is not the interval; a list reads up to its first comma.
        QCOMPARE(read.number(QStringLiteral("UI")).value(), 15);
        QCOMPARE(read.text(QStringLiteral("Spotted")).value(), QStringLiteral("UIX"));
        QCOMPARE(read.text(QStringLiteral("Spotter")).value(), QStringLiteral("VK"));
        QCOMPARE(read.flag(QStringLiteral("VDMOn")).value(), true);
        // A number that was never set reads as none, not as 0.
        QVERIFY(!read.number(QStringLiteral("MinDVal")));

        const BandProfile odd = BandProfile::fromLines(
            {QStringLiteral("SNROn,true"), QStringLiteral("ECVal,12.5"), QStringLiteral("junk")});
        // Only the exact spelling "True" switches a flag on, so "true" gives false, which is still
        // a value. A fraction, in contrast, gives no number at all, and a line without a comma is
        // passed over.
        QCOMPARE(odd.flag(QStringLiteral("SNROn")).value(), false);
        QVERIFY(!odd.number(QStringLiteral("ECVal")));
        QVERIFY(!odd.text(QStringLiteral("Spotted")));

        // Spaces around the band are trimmed, and the prefix goes before "Band-" unchanged.
        QCOMPARE(BandProfile::fileName(QStringLiteral("pc#"), QStringLiteral(" 20 ")),
                 QStringLiteral("pc#Band-20.txt"));
        QCOMPARE(BandProfile::fileName({}, QStringLiteral("All")), QStringLiteral("Band-All.txt"));
    }
};

QTEST_APPLESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
