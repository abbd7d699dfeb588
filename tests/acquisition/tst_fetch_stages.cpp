// The fetch's stages and the address lookup off the window thread, against the stand-in
// server on 127.0.0.1: requests, files, log lines, results, bounds and cancelling.
#include "acquisition/acquisition.h"
#include "net/http_client.h"
#include "platform/clock.h"
#include "platform/date_time_text.h"
#include "spots/run_context.h"
#include "support/read_bytes.h"
#include "support/standin_server.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <sys/resource.h>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// In the local zone, at the instant the spots' UTC times lead up to.
const QDateTime Start = QDateTime(QDate(2026, 12, 15), QTime(10, 3, 31), Qt::UTC).toLocalTime();

// The exact text a fetch must give when the listing has no spot table. It is compared twice, as
// the result's failure and behind "1: Listing error: " in the log, so a change of wording in the
// engine has to be made here too.
const QString NoSpotTable =
    QStringLiteral("WSPRnet's page has no spot table (its format may have changed)");

// A page of `lines` lines: `body` first, then filler.
QByteArray pageOf(const QByteArray &body, int lines)
{
    // The newlines already in the body count towards the total: a body of 2 lines padded to 150
    // gets 148 filler lines. A body that already has that many lines comes back unchanged, never
    // cut.
    QByteArray page = body;
    for (int i = int(body.count('\n')); i < lines; ++i)
        page += "<p>&nbsp;</p>\r\n";
    return page;
}

// True only if the file opened and took every byte. An existing file is replaced. The directory
// must already exist, since QFile does not create it, which is why callers run mkpath first for
// "served/".
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The largest resident size the process has had so far, in MB.
long peakResidentMb()
{
    // Linux gives ru_maxrss in kilobytes, hence the division. The figure is a high-water mark that
    // never falls, so it also covers whatever the tests before this one used.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

class TestFetchStages : public QObject {
    Q_OBJECT
private:
    // Declared first and so destroyed last, after the server and the client. It becomes the
    // process's current directory, which is how the report files, named without a path, end up
    // here.
    QTemporaryDir m_dir;
    std::unique_ptr<StandinServer> m_server;
    HttpClient m_http;
    // Time stands still unless a test moves it, so next updates, Retry-After ends and "last
    // retrieval" can be compared exactly instead of within a tolerance.
    FixedClock m_clock{Start};
    RunContext m_context;
    // The log lines of the engine under test, without any date or time in front. Tests address
    // them by index, so they clear the list where the lookup's own lines would be in the way.
    QStringList m_log;

    // Builds an engine for one test, with the instance number and file prefix that appear in its
    // log lines and file names. It empties the log first, so index 0 is the new engine's first
    // line.
    std::unique_ptr<Acquisition> acquisition(int instance = 1, const QString &prefix = {})
    {
        m_context = RunContext{QString(), instance, prefix};
        m_log.clear();
        // The callback holds a pointer to this fixture, which is fine because the engine is a
        // local of the test function and is gone before the fixture is.
        auto result = std::make_unique<Acquisition>(m_http, m_clock, m_context,
                                                    [this](const QString &line) { m_log << line; });
        return result;
    }

    // Looks the address up at the stand-in's echo service and waits for the answer.
    static bool lookUp(Acquisition &acquisition, const QString &echo)
    {
        // The spy is connected before the lookup starts, so no answer can slip past it. True means
        // that the lookup ended, not that it found an address; a failure is reported by the same
        // signal, in its second argument.
        QSignalSpy finished(&acquisition, &Acquisition::lookupFinished);
        acquisition.lookUpPublicAddress(QStringLiteral("192.0.2.10"), echo);
        return finished.wait(20000);
    }

    // The fields are filled by position, so a field added in the middle of FetchRequest would
    // shift the values here. It asks WSPRnet alone; tests that need a call sign, another source or
    // a wspr.live address set those on the returned copy.
    FetchRequest request(const QString &band, bool sortByKm = false) const
    {
        return {m_server->host(), band, sortByKm, false, {}, SpotSource::Wsprnet, {}};
    }

    // Runs one fetch to its end; the result, or nothing when none came.
    static std::optional<FetchResult> fetched(Acquisition &acquisition, const FetchRequest &request)
    {
        // A fetch that is refused returns at once through the short circuit, without waiting out
        // the 30 seconds. Refusal and time-out both give nullopt, so callers check the optional
        // before they look at ok.
        QSignalSpy finished(&acquisition, &Acquisition::fetchFinished);
        if (!acquisition.fetch(request) || !finished.wait(30000))
            return std::nullopt;
        // The spy stores signal arguments as QVariant, so the first argument of the first emission
        // has to be converted back to a FetchResult.
        return finished.first().first().value<FetchResult>();
    }

private slots:
    // Qt Test runs this once before all the tests. The change of directory has to come before any
    // fetch, or report files would be written, and by init() deleted, wherever the test was
    // started.
    void initTestCase()
    {
        HttpClient::initialiseLibrary();
        qRegisterMetaType<FetchResult>();
        QVERIFY(QDir::setCurrent(m_dir.path()));
        m_server = std::make_unique<StandinServer>();
        QVERIFY(m_server->isRunning());
    }

    // Qt Test runs this before each test function and again before each data row, so a row cannot
    // see the files, requests or server settings of the row before.
    void init()
    {
        m_clock.setLocal(Start);
        // Takes plain files of the current directory only. The "served" subdirectory stays, and
        // tests that need it overwrite their page in it.
        for (const QString &name : QDir().entryList(QDir::Files))
            QFile::remove(name);
        m_server->clearRequests();
        // The defaults describe a healthy WSPRnet: 250 activity lines are enough for the listing
        // to be asked for, and 3 rows are enough for a ".csv" to be written. A test then changes
        // just the setting it is about.
        for (const auto &[name, value] : {std::pair{"activity-lines", "250"},
                                          {"rows", "3"},
                                          {"status", "200"},
                                          {"retry-after", ""},
                                          {"listing", ""},
                                          {"echo", "203.0.113.7"},
                                          {"hang", ""},
                                          {"endless", ""},
                                          {"slow", ""}})
            m_server->set(QLatin1String(name), QLatin1String(value));
    }

    void fetchWritesPagesAndLogs()
    {
        // Instance 2 and the prefix "pc#" differ from the defaults, so the checks below show where
        // each of them goes: the number into log lines and file names, the prefix into some of the
        // file names.
        auto engine = acquisition(2, QStringLiteral("pc#"));
        QVERIFY(lookUp(*engine, m_server->url(QStringLiteral("/"))));
        // Drops the lines the lookup logged, because the whole list is compared below.
        m_log.clear();
        const auto result = fetched(*engine, request(QStringLiteral("20"), true));
        QVERIFY(result);
        QVERIFY(result->ok);
        QVERIFY(result->parsed);

        const QString server = QStringLiteral("http://") + m_server->host();
        // The logged counts are one less than the number of lines: 250 activity lines give 249,
        // and the listing's 151 line ends give 150. The sort by distance in the address comes from
        // the true passed to request().
        QCOMPARE(m_log,
                 QStringList({
                     QStringLiteral("2 Activity test : ") + server +
                         QStringLiteral("/drupal/wsprnet/activity"),
                     QStringLiteral("2 Activity result: 249"),
                     QStringLiteral("2: ") + server +
                         QStringLiteral("/olddb.php?mode=html&band=20&sort=distance&limit=1000"),
                     QStringLiteral("2 Get-HTTP result: 150"),
                 }));
        QCOMPARE(linesOf(*result->spots).size(), 3);
        QCOMPARE(linesOf(*result->spots).first(),
                 QStringLiteral("2026-12-15 10:00,Q0ABC,14.097000,0,0,AB12,+37,5.012,"
                                "Q0XYZ,CD34,1000,621,WSPR-2,"));
        // The same page is kept twice, byte for byte: as ".txt" with the prefix and as ".htm"
        // without it. The activity page has no prefix either, while the ".csv" has.
        const QByteArray listing = readBytes(QStringLiteral("pc#WSPRRep2.txt"));
        QCOMPARE(listing.count("\r\n"), 151);
        QCOMPARE(readBytes(QStringLiteral("WSPRRep2.htm")), listing);
        QCOMPARE(readBytes(QStringLiteral("Activity2.htm")).count("\r\n"), 250);
        // The ".csv" is the result's spot lines in Latin-1, with CR LF after every line including
        // the last.
        QCOMPARE(readBytes(QStringLiteral("pc#WSPRRep2.csv")),
                 (linesOf(*result->spots).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))
                     .toLatin1());
        // Instance 2, interval 1 minute, fetch at 10:03:31: 10:04:31 rounds to 10:05.
        QCOMPARE(engine->nextUpdate(),
                 QDateTime(QDate(2026, 12, 15), QTime(10, 5, 20, 400), Qt::UTC));
        // The clock was not moved during the fetch, so the retrieval time must equal it exactly.
        QCOMPARE(engine->lastRetrieval(), m_clock.nowLocal());
    }

    // Typed text reaches WSPRnet as the value it is, never as more parameters or a cut address.
    void listingParametersAreExactlyTheFetchs_data()
    {
        using Parameters = QList<std::pair<QString, QString>>;
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("call");
        QTest::addColumn<Parameters>("parameters");
        // The parameters in the order they must be sent, since lists are compared with their
        // order. The empty findreporter matters: for the call "Q1ABC&findreporter=EVIL" it must
        // stay empty and the whole text must arrive in findcall.
        const auto myCall = [](const QString &call) {
            return Parameters{{"mode", "html"},   {"band", "all"},      {"limit", "1000"},
                              {"findcall", call}, {"findreporter", ""}, {"sort", "date"}};
        };
        // Each call holds characters with a meaning in an address: "&" starts a parameter, "#" a
        // fragment, "%41" would decode to "A". Sent correctly, "%41" travels as "%2541" and
        // decodes back to what was typed.
        for (const char *call : {"Q1ABC&findreporter=EVIL", "Q1#X", "Q1 +%41/P", "Q1;X?y=z"})
            QTest::addRow("call %s", call) << "MyCall" << call << myCall(QLatin1String(call));
        // Pasted in as it is, this text would give two band parameters, 20 and 40. The call sign
        // is set as well but not expected, because a band other than MyCall sends none.
        QTest::newRow("band text with a parameter")
            << "20&band=40"
            << "Q1ABC" << Parameters{{"mode", "html"}, {"band", "20&band=40"}, {"limit", "1000"}};
        // An unescaped "#" would turn the rest of the address into a fragment, and the limit
        // parameter after it would be lost.
        QTest::newRow("band text with a fragment")
            << "6#x"
            << "Q1ABC" << Parameters{{"mode", "html"}, {"band", "6#x"}, {"limit", "1000"}};
    }

    void listingParametersAreExactlyTheFetchs()
    {
        QFETCH(QString, band);
        QFETCH(QString, call);
        using Parameters = QList<std::pair<QString, QString>>;
        QFETCH(Parameters, parameters);
        auto engine = acquisition();
        QVERIFY(lookUp(*engine, m_server->url(QStringLiteral("/"))));
        // Forgets the echo request of the lookup, so that exactly two paths remain below: the
        // activity page and then the listing.
        m_server->clearRequests();
        FetchRequest form = request(band);
        form.callSign = call;
        const auto result = fetched(*engine, form);
        QVERIFY(result);
        QVERIFY2(result->ok, qPrintable(result->failure));
        const QStringList paths = m_server->requestPaths();
        QCOMPARE(paths.size(), 2);
        // Strict mode turns down an address with characters that should have been escaped, where
        // the tolerant mode would quietly repair them and hide the mistake.
        const QUrl listing(paths.last(), QUrl::StrictMode);
        QVERIFY2(listing.isValid() && listing.fragment().isNull(), qPrintable(paths.last()));
        Parameters sent;
        // Full decoding undoes the escapes once, so the values compared are those the server's own
        // decoding would give.
        for (const auto &[name, value] : QUrlQuery(listing).queryItems(QUrl::FullyDecoded))
            sent.append({name, value});
        QCOMPARE(sent, parameters);
    }

    void activityThreshold_data()
    {
        QTest::addColumn<int>("activityLines");
        QTest::addColumn<bool>("listing");
        // These two rows enclose the limit. As the count is one less than the lines, 201 lines
        // count as 200 and are too few, while 202 count as 201 and let the listing be requested.
        QTest::newRow("201 lines") << 201 << false;
        QTest::newRow("202 lines") << 202 << true;
        QTest::newRow("one line") << 1 << false;
    }

    void activityThreshold()
    {
        QFETCH(int, activityLines);
        QFETCH(bool, listing);
        m_server->set(QStringLiteral("activity-lines"), QString::number(activityLines));
        auto engine = acquisition();
        QVERIFY(lookUp(*engine, m_server->url(QStringLiteral("/"))));
        const auto result = fetched(*engine, request(QStringLiteral("All")));
        QVERIFY(result);
        QCOMPARE(result->listingRequested, listing);
        // Too short an activity page is a failed fetch: what the user has stays.
        QCOMPARE(result->ok, listing);
        // The lookup's request is included here: echo, activity and listing make 3, and without
        // the listing 2 remain.
        QCOMPARE(m_server->requestPaths().size(), listing ? 3 : 2);
        // A single line gives no activity file.
        QCOMPARE(QFile::exists(QStringLiteral("Activity1.htm")), activityLines > 1);
    }

    void failuresAreLoggedAndKeepTheOldReport()
    {
        // A report from an earlier fetch, which must survive both the failed fetch and the one
        // with a single spot.
        QFile old(QStringLiteral("WSPRRep1.csv"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("previous\r\n");
        old.close();

        auto engine = acquisition();
        QVERIFY(lookUp(*engine, m_server->url(QStringLiteral("/"))));
        m_server->set(QStringLiteral("status"), QStringLiteral("500"));
        m_log.clear();
        auto result = fetched(*engine, request(QStringLiteral("All")));
        QVERIFY(result);
        QVERIFY(!result->ok);
        QCOMPARE(result->failure, QStringLiteral("The requested URL returned error: 500"));
        QCOMPARE(m_log.size(), 2);
        QCOMPARE(m_log.at(1),
                 QStringLiteral("1: HTTP error: The requested URL returned error: 500"));
        // The schedule moves on after a failure as after a success; "last retrieval" not.
        QVERIFY(engine->nextUpdate().isValid());
        // No fetch of this engine has succeeded yet, so there is no time to show.
        QVERIFY(!engine->lastRetrieval().isValid());

        // One spot line leaves the previous report too.
        m_server->set(QStringLiteral("status"), QStringLiteral("200"));
        // A single spot is a success and reaches the result, yet it does not replace the ".csv".
        // The same engine is used again, so this also shows that a failure does not block the next
        // fetch.
        m_server->set(QStringLiteral("rows"), QStringLiteral("1"));
        result = fetched(*engine, request(QStringLiteral("All")));
        QVERIFY(result && result->ok);
        QCOMPARE(linesOf(*result->spots).size(), 1);
        QCOMPARE(readBytes(QStringLiteral("WSPRRep1.csv")), QByteArray("previous\r\n"));
    }

    // A page that holds no spot table and does not say "No posts found!" is a failed fetch:
    // the spots shown and the report files stay as they were.
    void pageWithoutSpotTableFails_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("ok");
        QTest::newRow("table without rows") << QByteArray() << false;
        QTest::newRow("portal page")
            << pageOf("<!DOCTYPE html>\r\n<html><head><title>Welcome</title></head><body>\r\n"
                      "<div class=\"portal\"><a href=\"/news\">News</a></div>\r\n",
                      150)
            << false;
        QTest::newRow("login page") << QByteArray("<html><body><form action=\"/login\">\r\n"
                                                  "<input name=\"user\"></form></body></html>\r\n")
                                    << false;
        // A table with dates, calls and frequencies is still not enough: markup the parser does
        // not recognise must count as a failure, not as a listing that happens to be empty.
        QTest::newRow("format changed")
            << pageOf("<html><body>\r\n<table class=\"spots\">\r\n<tr><th>Date</th></tr>\r\n"
                      "<tr><td>2026-12-15 10:00</td><td>Q1ABC</td><td>14.097062</td></tr>\r\n"
                      "</table>\r\n",
                      150)
            << false;
        // The seed is fixed, so every run serves the same bytes. 2097152 bytes are filled as
        // 524288 numbers of 4 bytes, with nothing left over that would stay uninitialised.
        QByteArray binary(2 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator random(22);
        random.fillRange(reinterpret_cast<quint32 *>(binary.data()),
                         binary.size() / qsizetype(sizeof(quint32)));
        QTest::newRow("2 MB of binary") << binary << false;
        // The one page without spots that is a success, because it says itself that there are
        // none.
        QTest::newRow("no posts") << pageOf("<html><body>\r\n<p>No posts found!</p>\r\n", 150)
                                  << true;
    }

    void pageWithoutSpotTableFails()
    {
        QFETCH(QByteArray, page);
        QFETCH(bool, ok);
        // The names instance 1 uses without a prefix. They are filled beforehand so that a file
        // left alone can be told from one written anew.
        const QStringList reports = {QStringLiteral("WSPRRep1.txt"), QStringLiteral("WSPRRep1.htm"),
                                     QStringLiteral("WSPRRep1.csv")};
        for (const QString &name : reports)
            QVERIFY(writeFile(name, "previous\r\n"));
        if (page.isEmpty()) {
            m_server->set(QStringLiteral("rows"), QStringLiteral("0"));
        } else {
            // The page to serve lies in a subdirectory, apart from the files the engine writes to
            // the current directory.
            const QString served = m_dir.filePath(QStringLiteral("served/listing.htm"));
            QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("served"))));
            QVERIFY(writeFile(served, page));
            m_server->set(QStringLiteral("listing"), served);
        }
        auto engine = acquisition();
        QVERIFY(lookUp(*engine, m_server->url(QStringLiteral("/"))));
        m_log.clear();
        const auto result = fetched(*engine, request(QStringLiteral("20")));
        QVERIFY(result);
        // The activity test passed, so whatever fails below fails because of the listing's
        // content.
        QVERIFY(result->listingRequested);
        // The spots are dereferenced for the failing rows too: a failed fetch must still carry a
        // list, though an empty one.
        QVERIFY(linesOf(*result->spots).isEmpty());
        QCOMPARE(result->ok, ok);
        if (ok) {
            QCOMPARE(result->failure, QString());
            // The page said so: its copies are kept, and no spots leave the ".csv" alone.
            QVERIFY(readBytes(QStringLiteral("WSPRRep1.txt")).contains("No posts found!"));
            QCOMPARE(readBytes(QStringLiteral("WSPRRep1.csv")), QByteArray("previous\r\n"));
            return;
        }
        QCOMPARE(result->failure, NoSpotTable);
        QCOMPARE(m_log.last(), QStringLiteral("1: Listing error: ") + NoSpotTable);
        // The page has to be judged before anything is written. If the copies were saved first,
        // the ".txt" and ".htm" would already hold the portal or login page.
        for (const QString &name : reports)
            QCOMPARE(readBytes(name), QByteArray("previous\r\n"));
        QVERIFY(!engine->lastRetrieval().isValid());
    }

    // A "wait" answer with Retry-After keeps every request from that server until the time it
    // names, and the schedule waits for it.
    void retryAfterHoldsTheServer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("retryAfter");
        QTest::addColumn<int>("seconds");
        QTest::newRow("429, seconds") << 429 << QStringLiteral("120") << 120;
        // The header's other form, an absolute time in GMT. From 10:03:31 UTC, 300 seconds lead to
        // 10:08:31. The C locale keeps the day and month names English on any machine.
        QTest::newRow("429, HTTP date")
            << 429
            << QLocale::c().toString(Start.toUTC().addSecs(300),
                                     QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
            << 300;
        QTest::newRow("503, seconds") << 503 << QStringLiteral("90") << 90;
        // Zero seconds means that no hold is expected. It applies to a 429 that names no time, and
        // to a 500 even with the header, since that status does not ask the client to wait.
        QTest::newRow("429 without Retry-After") << 429 << QString() << 0;
        QTest::newRow("500 with Retry-After") << 500 << QStringLiteral("120") << 0;
    }

    void retryAfterHoldsTheServer()
    {
        QFETCH(int, status);
        QFETCH(QString, retryAfter);
        QFETCH(int, seconds);
        auto engine = acquisition();
        QVERIFY(lookUp(*engine, m_server->url(QStringLiteral("/"))));
        m_server->set(QStringLiteral("status"), QString::number(status));
        m_server->set(QStringLiteral("retry-after"), retryAfter);
        m_server->clearRequests();
        auto result = fetched(*engine, request(QStringLiteral("20")));
        QVERIFY(result);
        QCOMPARE(result->failure,
                 QStringLiteral("The requested URL returned error: %1").arg(status));
        // The refusal meets the activity request, and the listing is then not asked for.
        QCOMPARE(m_server->requestPaths().size(), 1);
        m_server->set(QStringLiteral("status"), QStringLiteral("200"));

        if (seconds > 0) {
            const QDateTime until = Start.addSecs(seconds);
            // The address asked about is the listing's, although the activity page was refused:
            // the hold covers the server, not a single path.
            QCOMPARE(engine->heldUntil(m_server->url(QStringLiteral("/olddb"))), until.toUTC());
            QCOMPARE(engine->nextUpdate(), until);
            // The bound is inclusive: one second before the named time nothing is due, at that
            // very second the fetch is.
            QVERIFY(!engine->isDue(until.addSecs(-1)));
            QVERIFY(engine->isDue(until));
            QVERIFY(m_log.contains(
                QStringLiteral("1: Retry-After: no request to %1 before %2 UTC")
                    .arg(m_server->host(), until.toUTC().toString("yyyy-MM-dd HH:mm:ss"))));
            // Asked at once meanwhile ("Update NOW"): nothing reaches the server.
            m_clock.advanceSeconds(seconds - 1);
            // The server would answer 200 by now, so this failure can only come from the
            // remembered hold. The request count below stays at 1.
            result = fetched(*engine, request(QStringLiteral("20")));
            QVERIFY(result);
            QVERIFY(!result->ok);
            QCOMPARE(result->failure, QStringLiteral("WSPRnet asked to wait until ") +
                                          DateTimeText::longTime(until.toUTC().time()) +
                                          QStringLiteral(" UTC"));
            QCOMPARE(m_server->requestPaths().size(), 1);
            QVERIFY(engine->nextUpdate() >= until);
            // Brings the clock exactly to the end of the hold, where the fetch below must be let
            // through.
            m_clock.advanceSeconds(1);
        } else {
            QVERIFY(!engine->heldUntil(m_server->url(QStringLiteral("/"))).isValid());
        }
        result = fetched(*engine, request(QStringLiteral("20")));
        QVERIFY(result);
        QVERIFY2(result->ok, qPrintable(result->failure));
        // The refused activity request, then activity and listing of the fetch that succeeded.
        QCOMPARE(m_server->requestPaths().size(), 3);
    }

    // WSPRnet's pause sends "WSPRnet, then wspr.live" straight to wspr.live, and wspr.live's
    // own pause is kept for it alone.
    void retryAfterIsPerServer()
    {
        // A second server stands in for wspr.live, so that the two holds and the two request lists
        // can be told apart.
        StandinServer live;
        QVERIFY(live.isRunning());
        const QString answer = m_dir.filePath(QStringLiteral("served/answer.json"));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("served"))));
        QVERIFY(writeFile(answer, "{\"meta\":[],\"data\":[[1797328680,\"Q1ABC\",\"14097062\","
                                  "-21,0,\"AB12\",37,\"Q1XYZ\",\"CD34\",1000]]}"));
        QVERIFY(live.set(QStringLiteral("listing"), answer));
        auto engine = acquisition();
        QVERIFY(lookUp(*engine, m_server->url(QStringLiteral("/"))));
        m_server->set(QStringLiteral("status"), QStringLiteral("429"));
        m_server->set(QStringLiteral("retry-after"), QStringLiteral("600"));
        QVERIFY(fetched(*engine, request(QStringLiteral("20"))));
        // From here on the first server would answer normally, so its silence is due to the hold
        // the engine keeps.
        m_server->set(QStringLiteral("status"), QStringLiteral("200"));
        m_server->clearRequests();

        FetchRequest either = request(QStringLiteral("20"));
        either.source = SpotSource::WsprnetThenWsprLive;
        either.wsprLiveAddress = live.url(QStringLiteral("/olddb"));
        auto result = fetched(*engine, either);
        QVERIFY(result);
        QVERIFY2(result->ok, qPrintable(result->failure));
        QCOMPARE(result->source, SpotSource::WsprLive);
        // The fetch succeeded through wspr.live, yet the result still says why WSPRnet was passed
        // over: 600 seconds from 10:03:31 is 10:13:31 UTC.
        QCOMPARE(result->wsprnetFailure,
                 QStringLiteral("WSPRnet asked to wait until ") +
                     DateTimeText::longTime(Start.addSecs(600).toUTC().time()) +
                     QStringLiteral(" UTC"));
        QCOMPARE(linesOf(*result->spots).size(), 1);
        QVERIFY(m_server->requestPaths().isEmpty());
        // wspr.live is asked once, directly for the spots; the activity test belongs to WSPRnet.
        QCOMPARE(live.requestPaths().size(), 1);
        // wspr.live may be asked: the schedule does not wait for WSPRnet.
        QVERIFY(engine->nextUpdate() < Start.addSecs(600));

        live.set(QStringLiteral("status"), QStringLiteral("429"));
        live.set(QStringLiteral("retry-after"), QStringLiteral("300"));
        FetchRequest liveOnly = either;
        liveOnly.source = SpotSource::WsprLive;
        result = fetched(*engine, liveOnly);
        QVERIFY(result && !result->ok);
        // With wspr.live as the sole source, its own hold sets the schedule, and the longer one of
        // WSPRnet plays no part.
        QCOMPARE(engine->nextUpdate(), Start.addSecs(300));
        live.set(QStringLiteral("status"), QStringLiteral("200"));
        result = fetched(*engine, either);
        QVERIFY(result && !result->ok);
        // When both sources are on hold the failure names each with its own time: 10:13:31 for
        // WSPRnet and 10:08:31 for wspr.live.
        QCOMPARE(result->failure,
                 QStringLiteral("WSPRnet: WSPRnet asked to wait until %1 UTC; wspr.live: "
                                "wspr.live asked to wait until %2 UTC")
                     .arg(DateTimeText::longTime(Start.addSecs(600).toUTC().time()),
                          DateTimeText::longTime(Start.addSecs(300).toUTC().time())));
        // The answer with the spot and the 429. The last fetch added none, although this server
        // was set back to 200 before it.
        QCOMPARE(live.requestPaths().size(), 2);
        QVERIFY(m_server->requestPaths().isEmpty());
        // Both wait: the first to be free sets the next update.
        QCOMPARE(engine->nextUpdate(), Start.addSecs(300));
    }

    // A result names the band it was asked for, so that the window can drop one that arrives
    // after the band was switched.
    void resultNamesItsBand()
    {
        auto engine = acquisition();
        QVERIFY(lookUp(*engine, m_server->url(QStringLiteral("/"))));
        m_server->set(QStringLiteral("status"), QStringLiteral("500"));
        auto result = fetched(*engine, request(QStringLiteral("6")));
        QVERIFY(result && !result->ok);
        // The fetch failed at the activity page, before any listing, and the result must name its
        // band even so.
        QVERIFY(!result->listingRequested);
        QCOMPARE(result->band, QStringLiteral("6"));
        m_server->set(QStringLiteral("status"), QStringLiteral("200"));
        result = fetched(*engine, request(QStringLiteral("MyCall")));
        QVERIFY(result && result->ok);
        QCOMPARE(result->band, QStringLiteral("MyCall"));
        QVERIFY(spotmira::resultFitsBand(*result, QStringLiteral("MyCall")));
        QVERIFY(!spotmira::resultFitsBand(*result, QStringLiteral("6")));
    }

    void resultFitsTheBandNow_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("fits");
        QTest::newRow("same band") << "2"
                                   << "2" << true;
        QTest::newRow("all bands") << "All"
                                   << "All" << true;
        QTest::newRow("switched to another band") << "2"
                                                  << "6" << false;
        QTest::newRow("switched to all bands") << "2"
                                               << "All" << false;
        QTest::newRow("switched from all bands") << "All"
                                                 << "MyCall" << false;
        // Names are compared whole. A comparison by beginning would take "2" for "220" and show
        // the wrong band's spots.
        QTest::newRow("a band that only begins the same") << "2"
                                                          << "220" << false;
    }

    void resultFitsTheBandNow()
    {
        QFETCH(QString, asked);
        QFETCH(QString, now);
        QFETCH(bool, fits);
        FetchResult result;
        result.band = asked;
        QCOMPARE(spotmira::resultFitsBand(result, now), fits);
    }

    // No address known yet: WSPRnet's activity test decides, as after a lookup.
    void fetchNeedsNoAddress()
    {
        // The lookup is left out on purpose, so the engine has no public address when the fetch
        // starts.
        auto engine = acquisition();
        const auto result = fetched(*engine, request(QStringLiteral("All")));
        QVERIFY(result);
        QVERIFY(result->ok);
        QCOMPARE(linesOf(*result->spots).size(), 3);
        QCOMPARE(m_server->requestPaths(),
                 QStringList({QStringLiteral("/drupal/wsprnet/activity"),
                              QStringLiteral("/olddb.php?mode=html&limit=1000")}));
        QCOMPARE(engine->publicAddress(), QString());
    }

    // An echo service that never answers holds neither source back; a fetch asked for
    // meanwhile runs at once, not after the lookup.
    void fetchRunsWhileTheLookupHangs_data()
    {
        QTest::addColumn<int>("source");
        QTest::newRow("WSPRnet") << int(SpotSource::Wsprnet);
        QTest::newRow("WSPRnet, then wspr.live") << int(SpotSource::WsprnetThenWsprLive);
    }

    void fetchRunsWhileTheLookupHangs()
    {
        QFETCH(int, source);
        m_server->set(QStringLiteral("hang"), QStringLiteral("/"));
        auto engine = acquisition();
        QSignalSpy lookups(engine.get(), &Acquisition::lookupFinished);
        engine->lookUpPublicAddress(QStringLiteral("192.0.2.10"),
                                    m_server->url(QStringLiteral("/")));
        // Waits until the echo request has reached the server. Without this the fetch could start
        // before the lookup is really hanging, and the test would show nothing.
        QTRY_VERIFY(m_server->requestPaths().contains(QStringLiteral("/")));
        QVERIFY(engine->isBusy());
        FetchRequest asked = request(QStringLiteral("All"));
        // No wspr.live address is set for the second row either; none is needed as long as WSPRnet
        // answers.
        asked.source = SpotSource(source);
        const auto result = fetched(*engine, asked);
        QVERIFY(result);
        QVERIFY(result->ok);
        QCOMPARE(linesOf(*result->spots).size(), 3);
        QVERIFY(
            m_server->requestPaths().contains(QStringLiteral("/olddb.php?mode=html&limit=1000")));
        // The lookup is still under way, and a second one is not started beside it.
        QVERIFY(lookups.isEmpty());
        engine->lookUpPublicAddress(QStringLiteral("192.0.2.10"),
                                    m_server->url(QStringLiteral("/")));
        QCOMPARE(m_server->requestPaths().count(QStringLiteral("/")), 1);
        // The echo service never answers, so the lookup has to be ended here; waitForIdle then
        // confirms that nothing is left running when the engine is destroyed.
        engine->cancel();
        QVERIFY(engine->waitForIdle(2000));
    }

    // Off line, WSPRnet is not asked at all; the next address check that finds the network
    // lets the fetch run again.
    void offLineRequestsNothing()
    {
        auto engine = acquisition();
        engine->setOffline();
        // False means that the fetch was not started, so no fetchFinished will follow.
        // waitsForNetwork() gives the reason.
        QVERIFY(!engine->fetch(request(QStringLiteral("All"))));
        QVERIFY(engine->waitsForNetwork());
        QVERIFY(m_server->requestPaths().isEmpty());
        QVERIFY(!engine->isBusy());
        // With lookups off, checkAddress() merely takes note that a local address exists. That
        // ends the off-line state without making the engine busy.
        engine->setAddressLookup(false);
        engine->checkAddress(QStringLiteral("192.0.2.10"), m_server->url(QStringLiteral("/")));
        QVERIFY(!engine->isBusy());
        const auto result = fetched(*engine, request(QStringLiteral("All")));
        QVERIFY(result && result->ok);
        // Without lookups the echo service is never asked.
        QVERIFY(!m_server->requestPaths().contains(QStringLiteral("/")));
    }

    void echoAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("failure");
        const QString noAddress = QStringLiteral("the answer is not an address");
        // Blanks and line ends around the address are dropped, and what remains must be an address
        // as a whole. That is why the rows with an address inside HTML, or with two addresses,
        // fail.
        QTest::newRow("IPv4 with CR LF") << "203.0.113.9\r\n"
                                         << "203.0.113.9" << QString();
        QTest::newRow("IPv6 with blanks") << "  2001:db8::7 \n"
                                          << "2001:db8::7" << QString();
        QTest::newRow("HTML page")
            << "<html><body>203.0.113.9</body></html>" << QString() << noAddress;
        QTest::newRow("forged log line")
            << "2099-01-01 00:00:00 1: FAKE LOG LINE" << QString() << noAddress;
        QTest::newRow("two lines") << "203.0.113.9\r\n203.0.113.10" << QString() << noAddress;
        QTest::newRow("binary") << QString::fromLatin1("\x01\x02\xff\x7f") << QString()
                                << noAddress;
        // 2000 characters exceed the limit of 1024 bytes, so the answer fails for its size, with a
        // different message, before its content matters.
        QTest::newRow("over 1 KB") << QString(2000, QLatin1Char('1')) << QString()
                                   << QStringLiteral("Answer larger than 1024 bytes");
    }

    void echoAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(QString, address);
        QFETCH(QString, failure);
        m_server->set(QStringLiteral("echo"), answer);
        auto engine = acquisition();
        QSignalSpy finished(engine.get(), &Acquisition::lookupFinished);
        engine->lookUpPublicAddress(QStringLiteral("192.0.2.10"),
                                    m_server->url(QStringLiteral("/")));
        QVERIFY(finished.wait(20000));
        QCOMPARE(engine->publicAddress(), address);
        // The signal's second argument is the failure, empty after a success.
        QCOMPARE(finished.first().at(1).toString(), failure);
        if (!failure.isEmpty()) {
            QCOMPARE(m_log.at(1), QStringLiteral("1: IPLookup error: ") + failure);
            // The fetch goes on all the same.
            const auto result = fetched(*engine, request(QStringLiteral("All")));
            QVERIFY(result && result->ok);
        }
        // The raw answer never reaches the log.
        if (address.isEmpty())
            QVERIFY(!m_log.join(QLatin1Char('\n')).contains(answer.trimmed()));
    }

    void endlessBodyFailsWithMemoryBounded()
    {
        auto engine = acquisition();
        QVERIFY(lookUp(*engine, m_server->url(QStringLiteral("/"))));
        m_server->set(QStringLiteral("endless"), QStringLiteral("/olddb"));
        const auto result = fetched(*engine, request(QStringLiteral("All")));
        QVERIFY(result);
        QVERIFY(!result->ok);
        // The body never ends by itself, so the transfer has to be broken off at the size limit.
        // Without a limit this would run into the 30 seconds of fetched() while memory grows.
        QCOMPARE(result->failure, QStringLiteral("Answer larger than 64 MB"));
        QVERIFY(m_log.last().endsWith(QStringLiteral(": HTTP error: Answer larger than 64 MB")));
        // The bound leaves ample room above the 64 MB that may be received, for copies and for
        // what earlier tests used, but would not hold if the body were collected without end.
        QVERIFY2(peakResidentMb() < 400, qPrintable(QString::number(peakResidentMb())));
    }

    void oneFollowUpForAskingDuringAFetch()
    {
        auto engine = acquisition();
        QVERIFY(lookUp(*engine, m_server->url(QStringLiteral("/"))));
        // The listing takes a second, which keeps the first fetch under way while the others are
        // asked for.
        m_server->set(QStringLiteral("slow"), QStringLiteral("/olddb"));
        m_server->set(QStringLiteral("slow-seconds"), QStringLiteral("1"));
        QSignalSpy followUps(engine.get(), &Acquisition::followUpRequested);
        QSignalSpy finished(engine.get(), &Acquisition::fetchFinished);
        QVERIFY(engine->fetch(request(QStringLiteral("All"))));
        // Asked three times meanwhile: nothing is requested twice, one follow-up is due.
        QVERIFY(engine->fetch(request(QStringLiteral("20"))));
        // fetch() returned true for the second request although nothing was started: it counts as
        // accepted and is folded into the follow-up, just like this direct call.
        engine->queueFollowUp();
        QVERIFY(engine->fetch(request(QStringLiteral("40"))));
        QVERIFY(finished.wait(20000));
        QCOMPARE(followUps.size(), 1);
        // Lookup, activity and listing of the first fetch. The engine only signals that a
        // follow-up is due; starting it is up to the receiver, and nothing here does so.
        QCOMPARE(m_server->requestPaths().size(), 3);
    }

    void cancelEndsAHangingRequestPromptly()
    {
        auto engine = acquisition();
        QVERIFY(lookUp(*engine, m_server->url(QStringLiteral("/"))));
        m_server->set(QStringLiteral("hang"), QStringLiteral("/olddb"));
        QSignalSpy finished(engine.get(), &Acquisition::fetchFinished);
        QVERIFY(engine->fetch(request(QStringLiteral("All"))));
        // The third request is the listing, the one that hangs. Cancelling before it arrives would
        // test a fetch between two requests instead of a transfer in progress.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestPaths().size(), 3, 10000);

        engine->cancel();
        // The transfer ends within the bound a close allows, not after the time-out.
        QVERIFY(engine->waitForIdle(2000));
        // Whatever the ended transfer queued for this thread is delivered now.
        QCoreApplication::sendPostedEvents();
        // If a cancelled fetch still delivered its result, it would arrive here at the latest, so
        // the check for an empty spy below means something.
        QCoreApplication::processEvents();
        QVERIFY(finished.isEmpty());
        // Cancelling is final for this engine: a later fetch is refused, so nothing can start
        // again while the program closes.
        QVERIFY(!engine->fetch(request(QStringLiteral("All"))));
    }
};

// Runs with a QCoreApplication and no display. Its event loop is what the spies' wait() relies on
// to receive the engine's signals.
QTEST_GUILESS_MAIN(TestFetchStages)
#include "tst_fetch_stages.moc"
