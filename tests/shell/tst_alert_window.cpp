// Alerts found where the spots are, through the real main window against the WSPRnet
// stand-in: a minimised window, and a qualifying row the grid does not show, still give the
// alert line, the tones, the e-mail and the desktop notification at the next dispatch mark.
#include "shell/main_window.h"
#include "support/listing_page.h"
#include "support/notification_bus.h"
#include "support/smtp_server.h"
#include "support/standin_server.h"
#include "support/window_test.h"
#include "view/spot_grid.h"
#include "view/spot_grid_model.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// Only time, call, level and distance vary; the other columns are fixed, so the tests can write
// out the expected alert texts in full. The last column is the distance times 5/8 in whole-number
// division: 1000 gives 625.
QString row(const QString &time, const QString &call, int snr, int km)
{
    return listingRowLine({time, call, QStringLiteral("144.490600"), QString::number(snr),
                           QStringLiteral("0"), QStringLiteral("JO01"), QStringLiteral("37"),
                           QStringLiteral("5.012"), QStringLiteral("Q9ZZZ"), QStringLiteral("IO91"),
                           QString::number(km), QString::number(km * 5 / 8)});
}

// A file that cannot be opened reads as empty bytes, which lets QTRY_COMPARE poll for a file that
// does not exist yet.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lines are joined with CR LF and stored as Latin-1. WriteOnly truncates, so an earlier page at
// the same path is replaced; false means the file could not be opened.
bool writeListing(const QString &path, const QStringList &rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(listingPage(rows).join(QStringLiteral("\r\n")).toLatin1());
    return true;
}

} // namespace

class TestAlertWindow : public QObject, public WindowTest {
    Q_OBJECT
public:
    TestAlertWindow()
        : WindowTest({.now = QDateTime(QDate(2026, 12, 15), QTime(10, 30, 12), Qt::UTC),
                      .localAddress = QStringLiteral("192.0.2.10")})
    {
    }

private:
    QTemporaryDir m_pages;
    std::unique_ptr<StandinServer> m_server;
    std::unique_ptr<NotificationBus> m_bus;

    QString quietPage() const { return m_pages.filePath(QStringLiteral("quiet.html")); }
    QString openingPage() const { return m_pages.filePath(QStringLiteral("opening.html")); }

    // Band 2, VHF distance mode 300 to 2000 km at 0 dB or more, alerts and tones on, 50 rows,
    // an e-mail account on the test's SMTP server.
    std::unique_ptr<MainWindow> started(const SmtpServer &smtp)
    {
        clearStoredSettings();
        {
            QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"));
            const std::pair<const char *, QString> values[] = {
                {"WSPRRunCount1", QStringLiteral("3")},
                {"WSPRBand1", QStringLiteral("2")},
                {"WSPRDistMode1", QStringLiteral("1")},
                {"WSPRDist1", QStringLiteral("6")},
                {"WSPRMaxD1", QStringLiteral("40")},
                {"WSPRdBmAlert1", QStringLiteral("1")},
                {"WSPRdBmVal1", QStringLiteral("30")},
                {"WSPRGridNos1", QStringLiteral("50")},
                {"WSPRSigAlert1", QStringLiteral("1")},
                {"WSPRToneAlert1", QStringLiteral("1")},
                {"WSPRToneF1", QStringLiteral("1500")},
                {"WSPREmail1", QStringLiteral("op@example.net")},
                {"VAVIDAZOHost1", QStringLiteral("127.0.0.1")},
                {"VAVIDAZOport1", QString::number(smtp.port())},
                {"WSPRSMPTUserName1", QStringLiteral("alerts")},
                {"VAVIDAZOpwd1", QStringLiteral("s3cret")},
                // One spot alert at a time here: no opening of two paths stands in for them.
                {"WSPROpeningPaths1", QStringLiteral("50")},
                {"WSPRLastAlert1",
                 QStringLiteral("2026-12-15 09:00,Q0OLD,144.490600,1dBm,Q9ZZZ,900Km. ")}};
            for (const auto &[name, value] : values)
                store.setValue(QLatin1String(name), value);
        }
        InstallationConfig config = m_config;
        config.senderAddress = QStringLiteral("spotmira@example.org");
        config.caFile = smtp.caFile();
        return start({QStringLiteral("/log")}, config);
    }

private slots:
    void initTestCase()
    {
        m_bus = std::make_unique<NotificationBus>();
        QVERIFY(m_bus->isRunning());
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address().toUtf8());
        QVERIFY(m_bus->startService());

        // Nothing qualifies: every spot lies in the distance window, but below 0 dB.
        QStringList quiet;
        for (int i = 0; i < 40; ++i)
            quiet << row(
                QStringLiteral("2026-12-15 10:%1").arg(28 - i / 2, 2, 10, QLatin1Char('0')),
                QStringLiteral("Q%1AA").arg(i), -5, 500 + i);
        // The newest spot qualifies, and so does one far below the rows the grid shows.
        QStringList opening = quiet;
        opening.prepend(row(QStringLiteral("2026-12-15 10:29"), QStringLiteral("Q1NEW"), 3, 1000));
        opening.insert(36,
                       row(QStringLiteral("2026-12-15 10:10"), QStringLiteral("Q1DEEP"), 4, 1500));
        QVERIFY(writeListing(quietPage(), quiet));
        QVERIFY(writeListing(openingPage(), opening));
        m_server =
            std::make_unique<StandinServer>(QStringList{QStringLiteral("--listing"), quietPage()});
        QVERIFY(m_server->isRunning());
        serveFrom(*m_server);
    }

    void init() { QVERIFY(enterFreshFolder(m_dir)); }

    void minimisedWindowAlertsEveryQualifyingRow()
    {
        SmtpServer smtp(QStringLiteral("starttls"));
        QVERIFY(smtp.isRunning());
        m_server->set(QStringLiteral("listing"), quietPage());
        auto window = started(smtp);
        QVERIFY(window);
        QVERIFY(window->alerts().isEmpty());
        const qsizetype notificationsBefore = m_bus->calls().size();

        window->showMinimized();
        QTRY_VERIFY(window->isMinimized());
        m_server->set(QStringLiteral("listing"), openingPage());
        window->UpdateNow();
        QVERIFY(waitUntilSettled(*window));

        // The newest spot is a row; the deep one lies beyond the rows the grid shows.
        auto *grid = control<SpotGrid>(*window, "XStringGrid1");
        QCOMPARE(grid->cells()->cell(1, 1), QStringLiteral("Q1NEW"));
        QCOMPARE(grid->cells()->cell(1, 37), QStringLiteral("Q1DEEP"));
        QVERIFY(grid->visibleRowCount() < 37);
        const QString newest =
            QStringLiteral("2026-12-15 10:29,Q1NEW,144.490600,3dBm,Q9ZZZ,1000Km. ");
        const QString deep =
            QStringLiteral("2026-12-15 10:10,Q1DEEP,144.490600,4dBm,Q9ZZZ,1500Km. ");
        QVERIFY2(window->alerts().lines() == QStringList({deep, newest}),
                 qPrintable(window->alerts().lines().join(QLatin1Char('\n'))));
        QTRY_COMPARE(readBytes(QStringLiteral("WSPR_Alerts1.txt")),
                     (deep + QStringLiteral("\r\n") + newest + QStringLiteral("\r\n")).toLatin1());

        // The next ten-second mark announces the newest, with the window still minimised.
        m_clock.setLocal(QDateTime(QDate(2026, 12, 15), QTime(10, 30, 20), Qt::UTC));
        window->onTimerTick();
        QTRY_COMPARE(m_tones.played(), QStringList({"1500/100", "1500/100", "1500/100"}));
        QTRY_COMPARE(m_bus->calls().size(), notificationsBefore + 1);
        QTRY_VERIFY_WITH_TIMEOUT(!window->isSendingEmail(), 20000);
        QCOMPARE(smtp.messageCount(), 1);
        QVERIFY(smtp.message(1).contains("Subject: Spotmira Alert " + newest.trimmed().toLatin1()));
        QVERIFY(window->isMinimized());
    }
};

QTEST_MAIN(TestAlertWindow)
#include "tst_alert_window.moc"
