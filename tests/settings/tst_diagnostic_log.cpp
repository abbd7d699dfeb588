/*
 * Pins down when the diagnostic log writes, the exact bytes of a line and the name of its file,
 * under a clock that stands still. File names here are relative, so initTestCase moves the process
 * into a temporary folder and init empties it of files before a test runs.
 */
#include "platform/clock.h"
#include "platform/date_time_text.h"
#include "settings/diagnostic_log.h"
#include "spots/run_context.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace spotmira;

namespace {

// Opened without text mode, so the "\r\n" ends reach the comparison unchanged. A missing file
// gives an empty array, which fails against the expected lines.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestDiagnosticLog : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    FixedClock m_clock{QDateTime(QDate(2026, 12, 15), QTime(9, 8, 7))};

private slots:
    void initTestCase()
    {
        DateTimeText::setRegionalLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }

    void init()
    {
        for (const QString &name : QDir().entryList(QDir::Files))
            QFile::remove(name);
    }

    void writesOnlyWithTheLogOption_data()
    {
        // The option is looked for as plain text with case respected: "/logger" inside another
        // parameter counts, "/LOG" does not.
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<bool>("written");
        QTest::newRow("no options") << "" << false;
        QTest::newRow("upper case") << " /LOG" << false;
        QTest::newRow("log") << " /log" << true;
        QTest::newRow("inside another parameter") << " /mycall=q1abc/logger" << true;
        QTest::newRow("among others") << " /noip /log /20" << true;
    }

    void writesOnlyWithTheLogOption()
    {
        QFETCH(QString, commandLine);
        QFETCH(bool, written);
        RunContext context{commandLine, 1, {}};
        DiagnosticLog log(context, m_clock);
        log.write(QStringLiteral("1: CMD ") + commandLine);
        log.write(QStringLiteral("1: CLOSING"));
        QCOMPARE(QFile::exists(QStringLiteral("WSPRLog1.txt")), written);
        // The count also catches a file written under some other name.
        QCOMPARE(QDir().entryList(QDir::Files).size(), written ? 1 : 0);
    }

    void appendsStampedLinesToTheCurrentInstanceFile()
    {
        RunContext context{QStringLiteral(" /log /pcname"), 2, QStringLiteral("shack#")};
        DiagnosticLog log(context, m_clock);
        log.write(QStringLiteral("2: first"));
        // A later run appends to the same file.
        DiagnosticLog(context, m_clock).write(QString());
        // An empty message still makes a line: the stamp, a space and the line end.
        QCOMPARE(readBytes(QStringLiteral("shack#WSPRLog2.txt")),
                 QByteArray("2026-12-15 09:08:07 2: first\r\n2026-12-15 09:08:07 \r\n"));

        // The number in the name is the one current at the call.
        context.instance = 0;
        log.write(QStringLiteral("0: demoted"));
        QCOMPARE(readBytes(QStringLiteral("shack#WSPRLog0.txt")),
                 QByteArray("2026-12-15 09:08:07 0: demoted\r\n"));
    }

    void unwritableLogIsSkipped()
    {
        // A folder of the log's name cannot be opened as a file; the call still returns.
        QVERIFY(QDir().mkdir(QStringLiteral("WSPRLog1.txt")));
        RunContext context{QStringLiteral(" /log"), 1, {}};
        DiagnosticLog(context, m_clock).write(QStringLiteral("1: lost"));
        // init() removes files but not folders, so this one would block later tests that log to
        // the same name.
        QVERIFY(QDir().rmdir(QStringLiteral("WSPRLog1.txt")));
    }
};

QTEST_APPLESS_MAIN(TestDiagnosticLog)
#include "tst_diagnostic_log.moc"
