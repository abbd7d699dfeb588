// Settings through the main window: first start, restart, slider bounds, the protected
// password, filter handlers, band switch with profiles, and the setup panel.
#include "history/history_controller.h"
#include "history/history_fixture.h"
#include "history/history_store.h"
#include "history_view/history_window.h"
#include "notify/smtp_sender.h"
#include "openings_view/openings_panel.h"
#include "openings_view/openings_window.h"
#include "platform/host_name.h"
#include "settings/band_profile.h"
#include "settings/password_protection.h"
#include "settings/setting_keys.h"
#include "settings/settings_store.h"
#include "shell/main_window.h"
#include "spots/text_file.h"
#include "support/program_under_test.h"
#include "support/window_test.h"
#include "view/grid_layout.h"
#include "view/message_box.h"
#include "view/spot_grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace spotmira;
using namespace spotmira::testing;

class TestSettingsWindow : public QObject, public WindowTest {
    Q_OBJECT
public:
    // Off-line: nothing is fetched.
    TestSettingsWindow()
        : WindowTest({.now = QDateTime(QDate(2026, 12, 15), QTime(10, 0, 30), Qt::UTC)})
    {
    }

private:
    QStringList m_messages;

    std::unique_ptr<MainWindow> started(const QStringList &options = {}) { return start(options); }

    // Reads through a QSettings of its own, not through the window. A missing key gives an empty
    // string, so isEmpty() on the result cannot tell an absent value from one stored empty. The
    // caller adds the instance number itself, as in "WSPRBand1".
    static QString stored(const char *name)
    {
        QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"));
        return store.value(QLatin1String(name)).toString();
    }

    // The local QSettings writes its change out when it is destroyed at the end of the call, so a
    // window started next finds the value. It can also change the file behind an open window,
    // which setupKeepsTheRunState() uses.
    static void store(const char *name, const QString &value)
    {
        QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"));
        store.setValue(QLatin1String(name), value);
    }

private slots:
    // Runs once, before the first test. The handler captures this, which is sound because the test
    // object lives until the last test has ended.
    void initTestCase()
    {
        setMessageHandler([this](const QString &caption, const QString &text) {
            m_messages << caption + QLatin1Char('|') + text;
        });
    }

    // Qt Test calls this before each test function and again before each data row, so a row never
    // meets settings left by the row before it. If the check fails, the test function is not run.
    void init()
    {
        QVERIFY(enterFreshFolder(m_dir));
        m_messages.clear();
    }

    // The receiver's file and feed in Setup: a path that cannot be followed is refused with
    // its reason and the one before it kept; a good one and the feed switch are stored.
    void setupPanelTakesTheAllWsprFileAndTheFeed()
    {
        QTemporaryDir wsjtx;
        const QString file = wsjtx.filePath(QStringLiteral("ALL_WSPR.TXT"));
        {
            auto window = started();
            QVERIFY(window);
            control<QPushButton>(*window, "Button9")->click();
            auto *field = control<QLineEdit>(*window, "EditAllWsprFile");
            auto *problem = control<QLabel>(*window, "LabelAllWsprProblem");
            auto *feed = control<QCheckBox>(*window, "PskrFeedBox");
            QVERIFY(field->isVisible() && feed->isVisible() && !problem->isVisible());
            QCOMPARE(feed->text(), QStringLiteral("PSK Reporter feed"));
            QVERIFY(!feed->isChecked());

            field->setFocus();
            QTest::keyClicks(field, file);
            QTest::keyClick(field, Qt::Key_Return);
            QVERIFY(!problem->isVisible());
            field->clear();
            QTest::keyClicks(field, QStringLiteral("/no/such/folder/ALL_WSPR.TXT"));
            QTest::keyClick(field, Qt::Key_Return);
            QVERIFY(problem->isVisible());
            QCOMPARE(problem->text(),
                     QStringLiteral("Not followed: the folder /no/such/folder does not exist"));
            field->clear();
            QTest::keyClicks(field, wsjtx.path());
            QTest::keyClick(field, Qt::Key_Return);
            QCOMPARE(problem->text(),
                     QStringLiteral("Not followed: %1 is a folder, not a file").arg(wsjtx.path()));
            field->clear();
            QTest::keyClicks(field, QStringLiteral("ALL_WSPR.TXT"));
            QTest::keyClick(field, Qt::Key_Return);
            QVERIFY(problem->text().contains(QLatin1String("absolute")));
            feed->click();
            control<QPushButton>(*window, "Button7")->click();
            window->close();
        }
        QCOMPARE(stored("WSPRAllWsprFile1"), file);
        QCOMPARE(stored("WSPRPskrFeed1"), QStringLiteral("1"));
        auto window = started();
        QVERIFY(window);
        QCOMPARE(control<QLineEdit>(*window, "EditAllWsprFile")->text(), file);
        QVERIFY(control<QCheckBox>(*window, "PskrFeedBox")->isChecked());
    }

    void firstStartAndRestart()
    {
        {
            auto window = started();
            QVERIFY(window);
            QCOMPARE(window->runCount(), 1);
            QCOMPARE(control<QLineEdit>(*window, "Edit1")->text(), QString());
            QCOMPARE(comboBox(*window, "Band")->currentText(), QStringLiteral("All"));
            QCOMPARE(control<QLabel>(*window, "Label38")->text(), QStringLiteral("1"));
            // A first start: the form's arrangement, at its smallest in the font in use.
            QCOMPARE(window->size(), window->sizeHint());
            checkBox(*window, "Time")->setChecked(true);
            checkBox(*window, "Alerts")->setChecked(true);
            checkBox(*window, "Alert Tones")->setChecked(true);
            control<QLineEdit>(*window, "Edit1")->setText(QStringLiteral("VK,ZL"));
            checkBox(*window, "Far on all bands")->setChecked(true);
            control<QScrollBar>(*window, "ScrollBar9")->setValue(360);
            window->close();
        }
        QCOMPARE(stored("WSPRFarAllBands1"), QStringLiteral("1"));
        QCOMPARE(stored("WSPRLDThresh1"), QStringLiteral("360"));
        QCOMPARE(stored("WSPRRunCount1"), QStringLiteral("1"));
        QCOMPARE(stored("WSPRTimeSet1"), QStringLiteral("1"));
        QCOMPARE(stored("WSPRToneAlert1"), QStringLiteral("1"));
        QVERIFY(stored("SpotmiraFolder1").endsWith(QLatin1Char('/')));
        QVERIFY(PasswordProtection::isProtected(stored("VAVIDAZOpwd1")));

        // Out-of-range and unreadable values take the row's default.
        store("WSPRGridNos1", QStringLiteral("2000"));
        store("SpotmiraDScale1", QStringLiteral("0"));
        store("WSPRet1", QStringLiteral("abc"));
        store("WSPRToneF1", QStringLiteral("1250"));
        auto window = started();
        QVERIFY(window);
        QCOMPARE(window->runCount(), 2);
        QVERIFY(checkBox(*window, "Time")->isChecked());
        QVERIFY(control(*window, "CheckBox8")->isVisible());
        QVERIFY(control(*window, "ScrollBar7")->isVisible());
        QCOMPARE(control<QLineEdit>(*window, "Edit1")->text(), QStringLiteral("VK,ZL"));
        QVERIFY(checkBox(*window, "Far on all bands")->isChecked());
        QCOMPARE(window->farAlertKm(), 20000);
        QCOMPARE(control<QScrollBar>(*window, "ScrollBar4")->value(), 20);
        QCOMPARE(window->distanceScale(), 50);
        QCOMPARE(control<QScrollBar>(*window, "ScrollBar5")->value(), 30);
        QCOMPARE(control<QScrollBar>(*window, "ScrollBar7")->value(), 12);
        QCOMPARE(window->toneFrequency(), 1200);
    }

    void resetKeepsTheColourScheme()
    {
        store("WSPRRunCount1", QStringLiteral("5"));
        store("WSPRF1", QStringLiteral("Navy"));
        store("WSPRF11", QStringLiteral("Navy"));
        store("WSPRNoSpot1", QStringLiteral("K1"));
        store("WSPRBand1", QStringLiteral("20"));
        auto window = started({QStringLiteral("/reset")});
        QVERIFY(window);
        QCOMPARE(window->runCount(), 1);
        QCOMPARE(window->colours().fontColour[0], QStringLiteral("Navy"));
        QCOMPARE(comboBox(*window, "Band")->currentText(), QStringLiteral("All"));
    }

    // Every key either program writes (setup, the map, History and Openings windows, band
    // profiles, a close, the summary program's close) is a row of the key table; every band
    // profile key is a profile row. What the windows store is found under the rows' keys.
    void everyWrittenKeyIsInTheTable()
    {
        {
            auto window = started({QStringLiteral("/mycall=q1abc")});
            QVERIFY(window);
            button(*window, "Setup")->click();
            button(*window, "Save/Close")->click();
            button(*window, "Map")->click();
            checkBox(*window, "Show")->click();
            comboBox(*window, "Band")->setCurrentText(QStringLiteral("20"));
            comboBox(*window, "Band")->setCurrentText(QStringLiteral("40"));
            button(*window, "History")->click();
            auto *history = window->findChild<HistoryWindow *>();
            QVERIFY(history);
            auto *days = control<QSpinBox>(*history, "HistoryDays");
            days->selectAll();
            QTest::keyClicks(days, QStringLiteral("45"));
            QTest::keyClick(days, Qt::Key_Return);
            QTRY_COMPARE(stored("WSPRHistoryDays1"), QStringLiteral("45"));
            auto *address = control<QLineEdit>(*history, "HistoryAddress");
            address->setText(QStringLiteral("http://ham:pw-9@127.0.0.1:1/"));
            QMetaObject::invokeMethod(address, "editingFinished");
            history->close();
            button(*window, "Openings")->click();
            auto *openings = window->openings().window();
            QVERIFY(openings);
            control<QSpinBox>(*openings, "OpeningPaths")->setValue(4);
            openings->close();
            window->close();
        }
        QCOMPARE(stored("WSPRHistoryDays1"), QStringLiteral("45"));
        // The base address, the user and the password each under its own key.
        QCOMPARE(stored("WSPRHistoryAddress1"), QStringLiteral("http://127.0.0.1:1/"));
        QCOMPARE(stored("WSPRHistoryUser1"), QStringLiteral("ham"));
        QVERIFY(PasswordProtection::isProtected(stored("WSPRHistoryPassword1")));
        QCOMPARE(stored("WSPROpeningPaths1"), QStringLiteral("4"));
        {
            // The History days stored are the ones the next start keeps.
            auto window = started();
            QVERIFY(window);
            QCOMPARE(window->findChild<HistoryController *>()->retentionDays(), 45);
            window->close();
        }

        // The summary program, started and closed as a user does.
        const QString summary = programUnderTest(m_dir.path(), QStringLiteral("Spotmira_summary"));
        QVERIFY(!summary.isEmpty());
        QProcess process;
        process.start(summary, {});
        QVERIFY(process.waitForStarted());
        QVERIFY(QTest::qWaitFor([&process] { return catchesSignal(process.processId(), SIGTERM); },
                                20000));
        process.terminate();
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 0);

        QSettings ini(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"));
        ini.sync();
        const QStringList keys = ini.allKeys();
        for (const char *written : {"SpotmiraSLeft", "SpotmiraSTop", "SpotmiraSWidth",
                                    "SpotmiraSHeight", "WSPRHistoryDays1", "WSPRHistoryAddress1",
                                    "WSPRHistoryPassword1", "WSPROpeningPaths1"})
            QVERIFY2(keys.contains(QLatin1String(written)), written);
        QVERIFY(keys.size() > 40);
        for (const QString &key : keys) {
            // A shared row by its name, or a per-instance row by its name and a number.
            const auto rows = settingKeys();
            const bool known = std::any_of(rows.begin(), rows.end(), [&key](const SettingKey &row) {
                const QString name = QLatin1String(row.name);
                if (row.scope == SettingScope::Shared)
                    return key == name;
                bool number = false;
                return row.scope == SettingScope::PerInstance && key.startsWith(name) &&
                       (key.mid(name.size()).toInt(&number), number);
            });
            QVERIFY2(known, qPrintable(key));
        }
        for (const char *written : {"WSPRMapWidth1", "WSPRDesktopNotify1", "WSPRSource1",
                                    "WSPRBeaconWatch1", "WSPRBeaconHeard1", "WSPRLastSet1"})
            QVERIFY2(keys.contains(QLatin1String(written)), written);
        const auto profile = TextFile::readLines(QStringLiteral("Band-20.txt"));
        QVERIFY(profile);
        QCOMPARE(profile->size(), BandProfile::keys().size());
        for (const QString &line : *profile) {
            const SettingKey *row = settingKey(line.section(QLatin1Char(','), 0, 0));
            QVERIFY2(row && row->scope == SettingScope::Profile, qPrintable(line));
        }
    }

    // Hostile stored values in every number and flag row of the key table (below or above
    // the row's range, negative, text, too large for a number) delete no spot of the shared
    // history: "History days" among them takes its default, never "history off".
    void hostileStoredValuesDeleteNoSpot_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"below", "above", "negative", "text", "huge"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void hostileStoredValuesDeleteNoSpot()
    {
        QFETCH(QString, kind);
        // Spots of the last 20 days by the clock the retention counts back from.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QList<HistorySpot> spots = fixtureSpots(40, now - 20 * 86400);
        const QString file = QDir::current().filePath(HistoryStore::fileName());
        {
            HistoryStore history;
            QCOMPARE(history.open(file), QString());
            QCOMPARE(history.store(spots).failure, QString());
            QCOMPARE(history.count(), qint64(spots.size()));
        }
        for (const SettingKey &key : settingKeys()) {
            if (key.scope == SettingScope::Profile || key.kind == SettingKind::Text)
                continue;
            const bool flag = key.kind == SettingKind::Flag;
            QString value;
            if (kind == QLatin1String("below"))
                value = QString::number(flag ? -1 : qint64(key.minimum) - 1);
            else if (kind == QLatin1String("above"))
                value = QString::number(flag ? 2 : qint64(key.maximum) + 1);
            else if (kind == QLatin1String("negative"))
                value = QStringLiteral("-5");
            else if (kind == QLatin1String("text"))
                value = QStringLiteral("thirty");
            else
                value = QStringLiteral("99999999999999999999");
            const QByteArray name = key.scope == SettingScope::Shared ? QByteArray(key.name)
                                                                      : key.name + QByteArray("1");
            store(name.constData(), value);
        }
        {
            auto window = started();
            QVERIFY(window);
            QCOMPARE(window->findChild<HistoryController *>()->retentionDays(), 30);
            window->close();
        }
        // The window is gone, and with it the history's thread: its pruning has run.
        HistoryStore history;
        QCOMPARE(history.open(file), QString());
        QCOMPARE(history.count(), qint64(spots.size()));
    }

    // Replay fires what the stored alert settings fire live, within the stored lines limit:
    // of twelve alert spots in one slot, only the rows the grid would show are alerts.
    void replayKeepsTheStoredLinesLimit_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<int>("alerts");
        QTest::newRow("5 lines") << "5" << 4;
        QTest::newRow("50 lines") << "50" << 12;
    }

    void replayKeepsTheStoredLinesLimit()
    {
        QFETCH(QString, lines);
        QFETCH(int, alerts);
        const qint64 slot = QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC).toSecsSinceEpoch();
        QList<HistorySpot> spots;
        for (int i = 0; i < 12; ++i) {
            HistorySpot spot;
            spot.time = slot;
            spot.txSign = QStringLiteral("Q%1AB").arg(i);
            spot.txLoc = QStringLiteral("IO91");
            spot.rxSign = QStringLiteral("R%1XY").arg(i);
            spot.rxLoc = QStringLiteral("JN45");
            spot.hertz = 50294500;
            spot.band = HistoryBand::codeOf(spot.hertz);
            spot.snr = -10;
            spot.power = 37;
            spot.distance = 1000 + 10 * i;
            spots << spot;
        }
        {
            HistoryStore history;
            QCOMPARE(history.open(QDir::current().filePath(HistoryStore::fileName())), QString());
            QCOMPARE(history.store(spots).failure, QString());
        }
        // 6 m, VHF distances 300 to 2000 km at -20 dB or more, alerts on; no opening.
        const std::pair<const char *, QString> values[] = {
            {"WSPRRunCount1", "3"},  {"WSPRBand1", "6"},          {"WSPRDistMode1", "1"},
            {"WSPRDist1", "6"},      {"WSPRMaxD1", "40"},         {"WSPRdBmAlert1", "1"},
            {"WSPRdBmVal1", "10"},   {"WSPRSigAlert1", "1"},      {"WSPRLinesSet1", "1"},
            {"WSPRGridNos1", lines}, {"WSPROpeningPaths1", "50"}, {"WSPRHistoryDays1", "3650"}};
        for (const auto &[name, value] : values) {
            QVERIFY2(settingKey(QString::fromLatin1(name).chopped(1)), name);
            store(name, value);
        }
        InstallationConfig config;
        config.wsprLiveAddress.clear();
        auto window = start({}, config);
        QVERIFY(window);
        button(*window, "Openings")->click();
        OpeningsWindow *list = window->openings().window();
        QVERIFY(list);
        QSignalSpy finished(&window->openings(), &OpeningsPanel::replayFinished);
        button(*list, "Replay")->click();
        QTRY_COMPARE(finished.size(), 1);
        const QString summary = control<QLabel>(*list, "ReplaySummary")->text();
        QVERIFY2(summary.contains(QStringLiteral("12 spots from the history file")),
                 qPrintable(summary));
        QCOMPARE(control<QTableWidget>(*list, "ReplayTable")->rowCount(), alerts);
        window->close();
    }

    // "/reset" deletes the per-instance values added since the first version, for instances
    // 1 to 4, as it does the first ones; what it always kept stays.
    void resetDeletesTheNewPerInstanceValues()
    {
        // Base names without an instance number. The loops append 1 to 4, which gives 28 keys,
        // each seeded with "1" so that one the reset misses reads back as not empty.
        const char *added[] = {"WSPRSource",  "WSPRBeaconWatch", "WSPRDesktopNotify",
                               "WSPRMapLeft", "WSPRMapWidth",    "WSPRMapProjection",
                               "WSPRMyGrid"};
        for (int n = 1; n <= 4; ++n) {
            for (const char *base : added)
                store(QByteArray(base + QByteArray::number(n)).constData(), QStringLiteral("1"));
        }
        // Instance 5 lies just past the range that "/reset" clears, so this value has to survive.
        // WSPRLDThresh1 has to survive as well, although it belongs to instance 1.
        store("WSPRMapLeft5", QStringLiteral("1"));
        store("WSPRRunCount1", QStringLiteral("5"));
        store("WSPRLDThresh1", QStringLiteral("30"));
        SettingsStore settings;
        resetStoredSettings(settings);
        // The settings object is still open while stored() reads through another QSettings, so the
        // deletions are written out before the checks.
        settings.sync();
        for (int n = 1; n <= 4; ++n) {
            for (const char *base : added)
                QVERIFY2(stored(QByteArray(base + QByteArray::number(n)).constData()).isEmpty(),
                         base);
        }
        QCOMPARE(stored("WSPRMapLeft5"), QStringLiteral("1"));
        QCOMPARE(stored("WSPRLDThresh1"), QStringLiteral("30"));
        QVERIFY(stored("WSPRRunCount1").isEmpty());
    }

    void clearPasswordOfAnEarlierVersion()
    {
        // A stored run count makes this an ordinary start, not a first run, so the window works
        // from the seeded values. Other tests below store 3 for the same reason.
        store("WSPRRunCount1", QStringLiteral("3"));
        store("VAVIDAZOpwd1", QStringLiteral("plain secret"));
        {
            auto window = started();
            QVERIFY(window);
            QCOMPARE(window->smtpPassword(), QStringLiteral("plain secret"));
            QCOMPARE(control<QLineEdit>(*window, "Edit23")->echoMode(), QLineEdit::Password);
            window->close();
        }
        QVERIFY(PasswordProtection::isProtected(stored("VAVIDAZOpwd1")));
        // The temporary QSettings serves just to find the file's path. The raw bytes are searched,
        // not one key, so a readable copy of the password left anywhere in the file makes the test
        // fail.
        QFile ini(QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"))
                      .fileName());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(!ini.readAll().contains("plain"));
        auto window = started();
        QVERIFY(window);
        QCOMPARE(window->smtpPassword(), QStringLiteral("plain secret"));
    }

    void unopenablePasswordIsKeptUntilANewOneIsTyped()
    {
        store("WSPRRunCount1", QStringLiteral("3"));
        const auto enterPassword = [](MainWindow &window, const QString &password) {
            button(window, "Setup")->click();
            auto *field = control<QLineEdit>(window, "Edit23");
            field->clear();
            QTest::keyClicks(field, password);
            button(window, "Save/Close")->click();
        };
        {
            auto window = started();
            QVERIFY(window);
            enterPassword(*window, QStringLiteral("s3cret"));
            QVERIFY(control(*window, "PasswordNotice"));
            QVERIFY(!control(*window, "PasswordNotice")->isVisible());
            window->close();
        }
        const QString protectedText = stored("VAVIDAZOpwd1");
        QVERIFY(PasswordProtection::isProtected(protectedText));
        // The key file is lost: the password can no longer be opened.
        QVERIFY(QFile::remove(QFileInfo(QSettings(QSettings::IniFormat, QSettings::UserScope,
                                                  QStringLiteral("Harnok"))
                                            .fileName())
                                  .dir()
                                  .filePath(QStringLiteral("Harnok.key"))));
        {
            auto window = started();
            QVERIFY(window);
            QCOMPARE(window->smtpPassword(), QString());
            QVERIFY(control(*window, "PasswordNotice")->isVisible());
            QVERIFY(m_messages.isEmpty());
            // "Setup" and "Save/Close" without a typed password keep the stored one.
            button(*window, "Setup")->click();
            button(*window, "Save/Close")->click();
            QCOMPARE(stored("VAVIDAZOpwd1"), protectedText);
            QVERIFY(control(*window, "PasswordNotice")->isVisible());
            window->close();
        }
        QCOMPARE(stored("VAVIDAZOpwd1"), protectedText);
        auto window = started();
        QVERIFY(window);
        enterPassword(*window, QStringLiteral("n3w"));
        QCOMPARE(window->smtpPassword(), QStringLiteral("n3w"));
        QVERIFY(!control(*window, "PasswordNotice")->isVisible());
        QVERIFY(stored("VAVIDAZOpwd1") != protectedText);
    }

    void filterHandlers()
    {
        auto window = started();
        QVERIFY(window);
        auto *sortByKm = checkBox(*window, "Sort by KM");
        auto *time = checkBox(*window, "Time");
        auto *vhfMode = checkBox(*window, "VHF Dist Mode");
        vhfMode->setChecked(true);
        QCOMPARE(control(*window, "Edit8")->palette().color(QPalette::Base),
                 QColor(0xD8, 0xF8, 0xFA));
        sortByKm->setChecked(true);
        QVERIFY(!time->isChecked());
        QVERIFY(!vhfMode->isChecked());
        sortByKm->setChecked(false);
        QVERIFY(time->isChecked());
        // One click on "VHF Dist Mode" while "Sort by KM" is ticked.
        sortByKm->setChecked(true);
        vhfMode->click();
        QVERIFY(vhfMode->isChecked());
        QVERIFY(!sortByKm->isChecked());
        vhfMode->setChecked(false);

        control<QScrollBar>(*window, "ScrollBar9")->setValue(200);
        QCOMPARE(window->farAlertKm(), 12000);
        QCOMPARE(control<QLineEdit>(*window, "Edit20")->text(), QStringLiteral("12000"));
        control<QScrollBar>(*window, "ScrollBar3")->setValue(0);
        QCOMPARE(control<QLineEdit>(*window, "Edit10")->text(), QStringLiteral("-30"));
        checkBox(*window, "SNR alert")->setChecked(true);
        QVERIFY(control(*window, "ScrollBar3")->isVisible());

        control<QScrollBar>(*window, "ScrollBar2")->setValue(10);
        QCOMPARE(control<QLineEdit>(*window, "Edit8")->text(), QStringLiteral("500"));
        control<QScrollBar>(*window, "ScrollBar8")->setValue(100);
        QCOMPARE(control<QLineEdit>(*window, "Edit8")->text(), QStringLiteral("500"));
        QCOMPARE(window->distanceScale(), 100);
        QVERIFY(window->isRefreshPending());

        // Both fields take a comma list, typed key by key.
        control<QLineEdit>(*window, "Edit1")->setText(QStringLiteral("LA,PY"));
        control<QLineEdit>(*window, "Edit2")->clear();
        QTest::keyClicks(control(*window, "Edit2"), QStringLiteral("g0,m0"));
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(control<QLineEdit>(*window, "Edit2")->text(), QStringLiteral("G0,M0"));
        QCOMPARE(control<QLineEdit>(*window, "Edit1")->text(), QStringLiteral("LA,PY"));

        control<QPushButton>(*window, "Button2")->click();
        QCOMPARE(control<QLineEdit>(*window, "Edit1")->text(), QString());
    }

    void bandSwitchWithProfiles()
    {
        auto window = started();
        QVERIFY(window);
        auto *bands = comboBox(*window, "Band");
        auto *spotted = control<QLineEdit>(*window, "Edit1");
        bands->setFocus();
        bands->lineEdit()->selectAll();
        // Typed letter by letter, "2" then "20", and Enter: one switch, to the whole band.
        QTest::keyClicks(bands, QStringLiteral("20"));
        QTest::keyClick(bands, Qt::Key_Return);
        QCOMPARE(bands->currentText(), QStringLiteral("20"));
        QVERIFY(!QFile::exists(QStringLiteral("Band-2.txt")));
        QVERIFY(!QFile::exists(QStringLiteral("Band-2190.txt")));
        QVERIFY(!QFile::exists(QStringLiteral("Band-All.txt")));
        QVERIFY(!control(*window, "CheckBox9")->isVisible());

        spotted->setText(QStringLiteral("UIZ"));
        bands->setCurrentText(QStringLiteral("8"));
        QVERIFY(control(*window, "CheckBox9")->isVisible());
        QFile profile(QStringLiteral("Band-20.txt"));
        QVERIFY(profile.open(QIODevice::ReadOnly));
        const QByteArray lines = profile.readAll();
        QVERIFY(lines.startsWith("Spotted,UIZ\r\nSpotter,\r\nLogic,AND\r\nUI,2\r\n"));
        QCOMPARE(lines.count("\r\n"), 18);

        // "Use Last": ticking it saves the current band's profile; entering a band loads its.
        QFile six(QStringLiteral("Band-6.txt"));
        QVERIFY(six.open(QIODevice::WriteOnly));
        six.write("SNROn,True\r\n");
        six.close();
        checkBox(*window, "Use Last")->click();
        QVERIFY(QFile::exists(QStringLiteral("Band-8.txt")));
        bands->setCurrentText(QStringLiteral("6"));
        QVERIFY(checkBox(*window, "SNR alert")->isChecked());
        QCOMPARE(spotted->text(), QStringLiteral("UIZ"));
        bands->setCurrentText(QStringLiteral("20"));
        QCOMPARE(spotted->text(), QStringLiteral("UIZ"));
        QCOMPARE(control<QScrollBar>(*window, "ScrollBar1")->value(), 2);
        bands->setCurrentText(QStringLiteral("All"));
        QVERIFY(!control(*window, "CheckBox9")->isVisible());
    }

    void setupKeepsTheRunState()
    {
        store("WSPREmailsCount", QStringLiteral("7"));
        store("WSPRLastAlert1", QStringLiteral("2026-12-15 10:28,Q1AAA,"));
        {
            // A first run: the store holds no run count until the window closes.
            auto window = started();
            QVERIFY(window);
            QCOMPARE(window->runCount(), 1);
            store("WSPREmailsCount", QStringLiteral("0"));
            store("WSPRLastAlert1", QString());
            button(*window, "Setup")->click();
            QCOMPARE(window->runCount(), 1);
            QCOMPARE(control<QLabel>(*window, "Label38")->text(), QStringLiteral("1"));
            QCOMPARE(window->emailCounter(), 7);
            QCOMPARE(window->lastAlertSent(), QStringLiteral("2026-12-15 10:28,Q1AAA,"));
            checkBox(*window, "Time")->setChecked(true);
            window->close();
        }
        // The next start is no first run: the store is not reset.
        auto window = started();
        QVERIFY(window);
        QCOMPARE(window->runCount(), 2);
        QCOMPARE(stored("WSPRTimeSet1"), QStringLiteral("1"));
    }

    void hideTxMiWidthsFollowTheBox()
    {
        store("WSPRRunCount1", QStringLiteral("3"));
        store("WSPRBand1", QStringLiteral("20"));
        auto window = started();
        QVERIFY(window);
        auto *grid = table(*window);
        QCOMPARE(grid->columnWidth(6), columnPixels(*control<SpotGrid>(*window, "XStringGrid1"), 40,
                                                    QStringLiteral("dBm")));
        checkBox(*window, "Hide TX/Mi")->click();
        QCOMPARE(grid->columnWidth(6), 1);
        QCOMPARE(grid->columnWidth(7), 1);
        QCOMPARE(grid->columnWidth(11), 1);
    }

    // Opening Setup leaves every main-window control as the user set it, and Save/Close
    // stores what the window shows; the window stays where it is.
    void setupKeepsTheMainWindowState()
    {
        store("WSPRRunCount1", QStringLiteral("3"));
        auto window = started({QStringLiteral("/mycall=Q1ABC")});
        QVERIFY(window);
        auto *bands = comboBox(*window, "Band");
        bands->setCurrentText(QStringLiteral("2"));
        control<QScrollBar>(*window, "ScrollBar1")->setValue(10);
        control<QScrollBar>(*window, "ScrollBar6")->setValue(40);
        for (const char *box : {"CheckBox5", "CheckBox4", "CheckBox9"})
            control<QCheckBox>(*window, box)->setChecked(true);
        bands->setCurrentText(QStringLiteral("MyCall"));
        window->move(240, 160);
        const QPoint place = window->pos();

        button(*window, "Setup")->click();
        QVERIFY(control(*window, "Panel1")->isVisible());
        QCOMPARE(window->pos(), place);
        QCOMPARE(bands->currentText(), QStringLiteral("MyCall"));
        QCOMPARE(control<QScrollBar>(*window, "ScrollBar1")->value(), 10);
        QCOMPARE(control<QLineEdit>(*window, "Edit7")->text(), QStringLiteral("10"));
        QCOMPARE(control<QScrollBar>(*window, "ScrollBar6")->value(), 40);
        for (const char *box : {"CheckBox5", "CheckBox4", "CheckBox9"})
            QVERIFY2(control<QCheckBox>(*window, box)->isChecked(), box);

        button(*window, "Save/Close")->click();
        QCOMPARE(window->pos(), place);
        QCOMPARE(stored("WSPRBand1"), QStringLiteral("MyCall"));
        QCOMPARE(stored("WSPRUpdInterval1"), QStringLiteral("10"));
        QCOMPARE(stored("WSPRMaxD1"), QStringLiteral("40"));
        for (const char *name : {"WSPRSigAlert1", "WSPRdBmAlert1", "WSPRDistMode1"})
            QVERIFY2(stored(name) == QStringLiteral("1"), name);
    }

    // The VHF distance controls follow the band however it is set.
    void vhfControlsFollowTheBand_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("storedBand");
        QTest::addColumn<bool>("shown");
        QTest::newRow("/2 on the command line") << QStringList{"/2"} << QString() << true;
        QTest::newRow("/432 on the command line") << QStringList{"/432"} << QString() << true;
        QTest::newRow("/20 on the command line") << QStringList{"/20"} << QString() << false;
        QTest::newRow("stored band 6") << QStringList() << QStringLiteral("6") << true;
        QTest::newRow("stored band 40") << QStringList() << QStringLiteral("40") << false;
    }
    void vhfControlsFollowTheBand()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, storedBand);
        QFETCH(bool, shown);
        store("WSPRRunCount1", QStringLiteral("3"));
        // An empty string in the row means that no band is stored at all, which is not the same as
        // storing an empty one.
        if (!storedBand.isEmpty())
            store("WSPRBand1", storedBand);
        auto window = started(options);
        QVERIFY(window);
        for (const char *name : {"Edit8", "Edit13", "ScrollBar2", "ScrollBar6", "CheckBox9"})
            QVERIFY2(control(*window, name)->isVisible() == shown, name);
    }

    // A number typed into a value box moves its slider, within its range; other text is
    // refused and the box shows the slider's value again.
    void typedValuesSetTheSliders_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("slider");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("shown");
        QTest::newRow("interval") << "Edit7"
                                  << "ScrollBar1"
                                  << "15" << 15 << "15";
        // A number beyond the range is refused, not brought inside it.
        QTest::newRow("interval above its range") << "Edit7"
                                                  << "ScrollBar1"
                                                  << "500" << 2 << "2";
        QTest::newRow("Far Alert K of a long path") << "Edit20"
                                                    << "ScrollBar9"
                                                    << "15000" << 260 << "15000";
        QTest::newRow("Far Alert K at half the Earth") << "Edit20"
                                                       << "ScrollBar9"
                                                       << "20000" << 360 << "20000";
        QTest::newRow("Far Alert K beyond half the Earth") << "Edit20"
                                                           << "ScrollBar9"
                                                           << "20050" << 10 << "2500";
        QTest::newRow("SNR below its range") << "Edit10"
                                             << "ScrollBar3"
                                             << "-31" << 1 << "-29";
        QTest::newRow("Max KM") << "Edit13"
                                << "ScrollBar6"
                                << "2000" << 40 << "2000";
        QTest::newRow("Min KM, rounded to the scale") << "Edit8"
                                                      << "ScrollBar2"
                                                      << "310" << 6 << "300";
        QTest::newRow("Far Alert K") << "Edit20"
                                     << "ScrollBar9"
                                     << "4500" << 50 << "4500";
        QTest::newRow("time") << "Edit12"
                              << "ScrollBar5"
                              << "45" << 45 << "45";
        QTest::newRow("entries") << "Edit11"
                                 << "ScrollBar4"
                                 << "250" << 250 << "250";
        QTest::newRow("SNR") << "Edit10"
                             << "ScrollBar3"
                             << "-12" << 18 << "-12";
        QTest::newRow("not a number") << "Edit7"
                                      << "ScrollBar1"
                                      << "ten" << 2 << "2";
    }
    void typedValuesSetTheSliders()
    {
        QFETCH(QString, box);
        QFETCH(QString, slider);
        QFETCH(QString, typed);
        QFETCH(int, position);
        QFETCH(QString, shown);
        store("WSPRRunCount1", QStringLiteral("3"));
        auto window = started({QStringLiteral("/2")});
        QVERIFY(window);
        checkBox(*window, "SNR alert")->setChecked(true);
        auto *edit = control<QLineEdit>(*window, box.toLatin1().constData());
        QVERIFY(!edit->isReadOnly());
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(control<QScrollBar>(*window, slider.toLatin1().constData())->value(), position);
        QCOMPARE(edit->text(), shown);
    }

    // A corrupt or foreign stored place is brought inside the screen, and saved so.
    void storedGeometryOutsideTheScreenComesInside()
    {
        store("WSPRRunCount1", QStringLiteral("3"));
        store("SpotmiraLeft1", QStringLiteral("-32767"));
        store("SpotmiraTop1", QStringLiteral("40000"));
        store("SpotmiraWidth1", QStringLiteral("32767"));
        store("SpotmiraHeight1", QStringLiteral("32767"));
        auto window = started();
        QVERIFY(window);
        const QRect available = window->screen()->availableGeometry();
        QVERIFY2(available.contains(window->pos()),
                 qPrintable(QStringLiteral("%1,%2").arg(window->x()).arg(window->y())));
        // On a screen narrower than the window's minimum width the window cannot shrink to fit, so
        // the larger of the two is the limit.
        QVERIFY(window->width() <= std::max(available.width(), window->minimumWidth()));
        window->close();
        // The corrected corner has to reach the store too, or the next start would meet -32767 and
        // 40000 again.
        QVERIFY(available.contains(
            QPoint(stored("SpotmiraLeft1").toInt(), stored("SpotmiraTop1").toInt())));
    }

    void setupPanel()
    {
        auto window = started();
        QVERIFY(window);
        window->move(300, 200);
        button(*window, "Show Registry")->click();
        const QString report = control<QPlainTextEdit>(*window, "Memo1")->toPlainText();
        QVERIFY(report.contains(QStringLiteral(" Email server : Not Set")));
        QVERIFY(report.contains(QStringLiteral(" Alerts Bold Font : False ")));

        button(*window, "Setup")->click();
        QVERIFY(control(*window, "Panel1")->isVisible());
        QCOMPARE(window->pos(), QPoint(300, 200));
        comboBox(*window, "Odd Lines")->setCurrentText(QStringLiteral("CustomLtOrange"));
        QCOMPARE(control(*window, "Edit24")->palette().color(QPalette::Base),
                 QColor(0xF8, 0xED, 0xC2));
        control<QLineEdit>(*window, "Edit22")->setText(QStringLiteral("mail.example.net"));
        button(*window, "Save/Close")->click();
        QVERIFY(!control(*window, "Panel1")->isVisible());
        QCOMPARE(stored("WSPROddLine1"), QStringLiteral("CustomLtOrange"));
        QCOMPARE(stored("VAVIDAZOHost1"), QStringLiteral("mail.example.net"));
        // The greeting names this computer, whatever the server.
        QCOMPARE(window->greetingName(), ehloName(computerName(), QStringLiteral("127.0.0.1")));
        button(*window, "Show Registry")->click();
        QVERIFY(control<QPlainTextEdit>(*window, "Memo1")
                    ->toPlainText()
                    .contains(QStringLiteral(" Odd Line Background Colour : CustomLtOrange")));
    }

    // The WSJT-X address typed into Setup: one that is no address is refused with the
    // reason and the field keeps the one in effect; a good one is stored for the next start.
    void wsjtxAddressInSetup()
    {
        {
            auto window = started();
            QVERIFY(window);
            button(*window, "Setup")->click();
            auto *field = control<QLineEdit>(*window, "EditWsjtxAddress");
            auto *note = control<QLabel>(*window, "LabelWsjtxAddressNote");
            QVERIFY(field && field->isVisible() && note);
            QCOMPARE(field->text(), QString());
            QVERIFY(field->placeholderText().contains(QLatin1String("127.0.0.1:2237")));
            QTest::keyClicks(field, QStringLiteral("wsjtx.example:99999"));
            QTest::keyClick(field, Qt::Key_Return);
            QCOMPARE(field->text(), QString());
            QCOMPARE(note->text(), QStringLiteral("Not taken: \"wsjtx.example:99999\": the port "
                                                  "must be a number from 1 to 65535"));
            QTest::keyClicks(field, QStringLiteral(" 239.255.0.1:2237 "));
            QTest::keyClick(field, Qt::Key_Return);
            QCOMPARE(field->text(), QStringLiteral("239.255.0.1:2237"));
            QCOMPARE(note->text(), QString());
            QTest::keyClicks(field, QStringLiteral("x"));
            QTest::keyClick(field, Qt::Key_Return);
            QCOMPARE(field->text(), QStringLiteral("239.255.0.1:2237"));
            QCOMPARE(note->text(), QStringLiteral("Not taken: \"239.255.0.1:2237x\": the port "
                                                  "must be a number from 1 to 65535"));
            button(*window, "Save/Close")->click();
            window->close();
        }
        QCOMPARE(stored("WSPRWsjtxAddress1"), QStringLiteral("239.255.0.1:2237"));
        {
            auto window = started();
            QVERIFY(window);
            QCOMPARE(control<QLineEdit>(*window, "EditWsjtxAddress")->text(),
                     QStringLiteral("239.255.0.1:2237"));
            window->close();
        }
        // A hand-edited value that is no address is not taken: WSJT-X is not listened to.
        store("WSPRWsjtxAddress1", QStringLiteral("127.0.0.1:port"));
        auto window = started();
        QVERIFY(window);
        QCOMPARE(control<QLineEdit>(*window, "EditWsjtxAddress")->text(), QString());
        QVERIFY(control<QLabel>(*window, "LabelWsjtxAddressNote")
                    ->text()
                    .contains(QLatin1String("the port must be a number")));
    }
};

// Supplies main() with an application object for the widgets. The .moc include below is needed
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSettingsWindow)
#include "tst_settings_window.moc"
