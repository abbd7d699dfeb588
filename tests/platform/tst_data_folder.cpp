/*
 * Checks where the program keeps its data, first through dataFolderFor alone and then through a
 * real start of a built program. Qt Test pairs each test with the function of the same name ending
 * in _data, whose rows are fetched one at a time by column name. The second test gives the child
 * process a temporary home folder and an environment of its own, ends it with a signal and then
 * looks at what was left on disk. No real home folder or settings file is needed.
 */
#include "platform/data_folder.h"
#include "support/program_under_test.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace spotmira;

class TestDataFolder : public QObject {
    Q_OBJECT
private slots:
    void chosenFolder_data()
    {
        QTest::addColumn<QString>("working");
        QTest::addColumn<QString>("xdgDataHome");
        QTest::addColumn<QString>("expected");
        QTest::newRow("terminal in a project folder") << "/srv/radio"
                                                      << ""
                                                      << "/srv/radio";
        // A folder below home counts as a deliberate choice and is kept, even though XDG_DATA_HOME
        // is set; home itself and the root do not count.
        QTest::newRow("below home") << "/home/op/wspr"
                                    << "/x"
                                    << "/home/op/wspr";
        QTest::newRow("home, no XDG_DATA_HOME") << "/home/op"
                                                << ""
                                                << "/home/op/.local/share/Spotmira";
        QTest::newRow("home with trailing slash") << "/home/op/"
                                                  << "/data"
                                                  << "/data/Spotmira";
        // The slash at the end of /data/ must not show up doubled in the result.
        QTest::newRow("root") << "/"
                              << "/data/"
                              << "/data/Spotmira";
        // XDG_DATA_HOME counts only as an absolute path, so "data" gives the same result as an
        // unset variable, the default below home.
        QTest::newRow("relative XDG_DATA_HOME ignored") << "/"
                                                        << "data"
                                                        << "/home/op/.local/share/Spotmira";
    }

    void chosenFolder()
    {
        QFETCH(QString, working);
        QFETCH(QString, xdgDataHome);
        QFETCH(QString, expected);
        QCOMPARE(dataFolderFor(working, QStringLiteral("/home/op"), xdgDataHome), expected);
    }

    // The built program started from the home folder, as a menu starts it, writes its log
    // under XDG_DATA_HOME and nothing into the home folder.
    void menuStartWritesIntoTheDataFolder_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("Spotmira") << "Spotmira";
        QTest::newRow("Spotmira_summary") << "Spotmira_summary";
    }

    void menuStartWritesIntoTheDataFolder()
    {
        QFETCH(QString, program);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString dataHome = home.filePath(QStringLiteral("data"));
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child's environment starts as a copy of this one and then has its home, config and
        // data folders moved into the temporary folder, so files of the user running the test are
        // not picked up.
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // No WSPRnet here: the fetch fails at once on a closed port.
        const QString config = home.filePath(QStringLiteral("spotmira.ini"));
        QFile ini(config);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\nWsprnetHost=127.0.0.1:9\nEchoServiceAddress=http://127.0.0.1:9/\n");
        ini.close();
        env.insert(QStringLiteral("SPOTMIRA_CONFIG"), config);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home.path());
        // Under a name of its own, so that it is instance 1 whatever else runs.
        QTemporaryDir programs;
        const QString copy = spotmira::testing::programUnderTest(programs.path(), program);
        QVERIFY(!copy.isEmpty());
        process.start(copy, {QStringLiteral("/log")});
        QVERIFY(process.waitForStarted());
        // Ready to close on SIGTERM once it catches it.
        QTRY_VERIFY_WITH_TIMEOUT(spotmira::testing::catchesSignal(process.processId(), SIGTERM),
                                 20000);
        // On Unix terminate() sends SIGTERM. Sent before the handler is in place it would kill the
        // process outright, and the exit code checked below stands for an orderly close.
        process.terminate();
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 0);

        QVERIFY(QFileInfo(dataHome + QStringLiteral("/Spotmira")).isDir());
        // The listing holds plain files that are not hidden. The data folder and dot entries such
        // as .config do not appear in it, so the ini file written above must be the sole entry.
        const QStringList left = QDir(home.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
        QCOMPARE(left, QStringList({QStringLiteral("spotmira.ini")}));
        // The log file is asked of the Spotmira row alone; for Spotmira_summary the existence of
        // the folder is enough.
        if (program == QLatin1String("Spotmira"))
            QVERIFY(QFile::exists(dataHome + QStringLiteral("/Spotmira/WSPRLog1.txt")));
    }
};

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_data_folder.moc"
