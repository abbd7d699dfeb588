// A fetch writes its files off the window thread: the report files from the worker that
// fetched the page, the spots file and the alert log on the data files' writer thread. Every
// rewrite is recorded with the thread that made it; closing still writes the spots file
// before the window is gone.
#include "platform/http_getter.h"
#include "spots/data_files.h"
#include "spots/text_file.h"
#include "support/spot_samples.h"
#include "support/window_test.h"

#include <QFileInfo>
#include <QThread>

#include <mutex>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

struct Write {
    QString file;
    bool windowThread = false;
};

std::mutex writesMutex;
QList<Write> writes;

void recordWrite(const QString &path)
{
    const bool windowThread = QThread::currentThread() == qApp->thread();
    std::lock_guard lock(writesMutex);
    writes << Write{QFileInfo(path).fileName(), windowThread};
}

QList<Write> recordedWrites()
{
    std::lock_guard lock(writesMutex);
    return writes;
}

bool written(const QString &file)
{
    const QList<Write> all = recordedWrites();
    return std::any_of(all.begin(), all.end(), [&file](const Write &w) { return w.file == file; });
}

// WSPRnet and the echo service, answering at once.
class PageServer final : public HttpGetter {
public:
    HttpResponse get(const QString &url, const HttpLimits &) override
    {
        HttpResponse answer{true, {}, {}, 200, {}};
        if (url.endsWith(QLatin1String("/echo")))
            answer.body = "198.51.100.7";
        else
            answer.body = url.contains(QLatin1String("activity")) ? m_activity : m_listing;
        return answer;
    }

private:
    const QByteArray m_activity = samples::listingPage(150);
    const QByteArray m_listing = samples::listingPage(2000);
};

} // namespace

class TestFetchWrites : public QObject, public WindowTest {
    Q_OBJECT
public:
    TestFetchWrites()
        : WindowTest({.now = QDateTime(QDate(2026, 12, 15), QTime(23, 59, 10), Qt::UTC),
                      .localAddress = QStringLiteral("192.0.2.10")})
    {
        useHttp(m_server);
        m_config.wsprnetHost = QStringLiteral("wsprnet.invalid");
        m_config.echoServiceAddress = QStringLiteral("http://wsprnet.invalid/echo");
    }

private:
    PageServer m_server;

private slots:
    void initTestCase() { TextFile::setWriteObserver(recordWrite); }
    void cleanupTestCase() { TextFile::setWriteObserver(nullptr); }

    void noFileIsWrittenOnTheWindowThreadDuringAFetch()
    {
        QVERIFY(enterFreshFolder(m_dir));
        auto window = start({QStringLiteral("/mycall=K0AAA")});
        QVERIFY(window);
        const RunContext &context = window->context();
        const QStringList reports = {QFileInfo(context.activityFile()).fileName(),
                                     QFileInfo(context.reportTxtFile()).fileName(),
                                     QFileInfo(context.reportHtmFile()).fileName(),
                                     QFileInfo(context.reportCsvFile()).fileName()};
        const QString spotsFile = QFileInfo(context.spotsFile(QStringLiteral("K0AAA"))).fileName();
        for (const QString &file : reports)
            QTRY_VERIFY2(written(file), qPrintable(file));
        // The spots file keeps what the refresh after the first fetch found.
        window->UpdateNow();
        QVERIFY(waitUntilSettled(*window));
        QTRY_VERIFY(written(spotsFile));

        // One more fetch, with the writes of those before it behind it.
        {
            std::lock_guard lock(writesMutex);
            writes.clear();
        }
        window->UpdateNow();
        QVERIFY(waitUntilSettled(*window));
        for (const QString &file : reports)
            QTRY_VERIFY2(written(file), qPrintable(file));
        QTRY_VERIFY(written(spotsFile));
        for (const Write &write : recordedWrites())
            QVERIFY2(!write.windowThread, qPrintable(write.file));
        QCOMPARE(QFile(context.reportTxtFile()).size(), QFile(context.reportHtmFile()).size());

        // Closing writes the spots file before it ends, on the window thread.
        QFile::remove(context.spotsFile(QStringLiteral("K0AAA")));
        window->requestClose();
        QTRY_VERIFY(window->isHidden());
        QVERIFY(QFile::exists(context.spotsFile(QStringLiteral("K0AAA"))));
    }

    // A write asked for later never lands after a write made at once, and each is reported.
    void laterWritesKeepTheirOrder()
    {
        QVERIFY(enterFreshFolder(m_dir));
        DataFiles files;
        QStringList reported;
        connect(&files, &DataFiles::written, this,
                [&reported](const QString &path, const QString &error) {
                    reported << QFileInfo(path).fileName() + QLatin1Char(':') + error;
                });
        const QString path = m_dir.filePath(QStringLiteral("WSPR_Alerts1.txt"));
        files.writeLater(path, {QStringLiteral("first")});
        files.writeLater(path, {QStringLiteral("second")});
        QVERIFY(files.write(path, {QStringLiteral("third")}));
        QCOMPARE(TextFile::readLines(path).value(), QStringList{QStringLiteral("third")});
        QTRY_VERIFY(reported.size() >= 2);
        QCOMPARE(reported.last(), QStringLiteral("WSPR_Alerts1.txt:"));

        files.writeLater(path, {QStringLiteral("fourth")});
        files.close();
        QCOMPARE(TextFile::readLines(path).value(), QStringList{QStringLiteral("fourth")});
        QVERIFY(!files.write(path, {QStringLiteral("fifth")}));
    }
};

QTEST_MAIN(TestFetchWrites)
#include "tst_fetch_writes.moc"
