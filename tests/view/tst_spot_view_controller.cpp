// The spot view without a main window: its own panels, the refresh in both layouts, the
// rows it hands on for alerts, the user's own spots kept once, and the band a click chooses.
#include "platform/clock.h"
#include "spots/data_files.h"
#include "spots/run_context.h"
#include "view/filter_column.h"
#include "view/find_panel.h"
#include "view/spot_grid.h"
#include "view/spot_grid_model.h"
#include "view/spot_view_controller.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace spotmira;

namespace {

// Builds one spot as a comma-separated line with a trailing comma, so its last field is empty. The
// first arg call fills %1 to %3 together and each later one fills the lowest marker left, so the
// order of the calls matters. The final number is km * 5 / 8 in integer arithmetic: 1000 gives 625
// and 900 gives 562.
QString spot(const char *time, const char *call, const char *mhz, int snr, const char *reporter,
             int km)
{
    return QStringLiteral("%1,%2,%3,%4,0,JO01,37,5,%5,IO91,%6,%7,")
        .arg(QLatin1String(time), QLatin1String(call), QLatin1String(mhz))
        .arg(snr)
        .arg(QLatin1String(reporter))
        .arg(km)
        .arg(km * 5 / 8);
}

} // namespace

class TestSpotViewController : public QObject {
    Q_OBJECT
private:
    // One directory serves all the tests of a run, so a file written by one test is still there
    // for the next.
    QTemporaryDir m_dir;
    FixedClock m_clock{QDateTime(QDate(2026, 12, 15), QTime(10, 30, 10), Qt::UTC)};
    RunContext m_context;
    std::unique_ptr<QWidget> m_window;
    // The window owns these widgets as their parent; the raw pointers only borrow them and are set
    // anew for each test.
    SpotGrid *m_grid = nullptr;
    FilterColumn *m_filters = nullptr;
    QComboBox *m_bands = nullptr;
    std::unique_ptr<DataFiles> m_files;
    std::unique_ptr<SpotViewController> m_view;

    // Newest first. Q1ABC appears on two bands, so a single-band view meets it once and the
    // all-bands view twice.
    const SpotList m_spots = {
        spot("2026-12-15 10:29", "Q1ABC", "50.294500", 3, "Q9ZZZ", 1000),
        spot("2026-12-15 10:28", "Q2DEF", "50.294510", -5, "Q8YYY", 900),
        spot("2026-12-15 10:27", "Q1ABC", "14.097100", -12, "Q7XXX", 5000),
    };

    // Refreshes and waits until the result is shown.
    bool refreshed()
    {
        m_view->refresh();
        return QTest::qWaitFor([this] { return !m_view->isRefreshing(); });
    }

private slots:
    // Qt Test calls this before each test. The working directory changes before the data files are
    // made, so relative paths used from then on fall inside the temporary directory.
    void init()
    {
        QVERIFY(QDir::setCurrent(m_dir.path()));
        m_context.instance = 1;
        m_window = std::make_unique<QWidget>();
        m_grid = new SpotGrid(m_window.get());
        m_filters = new FilterColumn(m_window.get());
        auto *find = new FindPanel(m_window.get());
        m_bands = new QComboBox(m_window.get());
        // In an editable combo box setCurrentText writes the edit text itself instead of looking
        // for a matching item.
        m_bands->setEditable(true);
        m_bands->addItems({QStringLiteral("All"), QStringLiteral("6"), QStringLiteral("20")});
        m_files = std::make_unique<DataFiles>();
        m_view = std::make_unique<SpotViewController>(
            SpotViewControls{m_grid, m_filters, find, m_bands, new QLineEdit(m_window.get()),
                             new QLabel(m_window.get()), new QLineEdit(m_window.get()), nullptr,
                             m_window.get()},
            m_clock, m_context, *m_files);
        m_filters->spottedFilter->clear();
        m_filters->spotterFilter->clear();
        m_window->show();
    }

    // The newest spot is a row; the alert rows go on to whoever keeps the alerts.
    void singleBandRefreshHandsOnItsRows()
    {
        m_bands->setCurrentText(QStringLiteral("6"));
        m_view->setUpLayout();
        QSignalSpy alertRows(m_view.get(), &SpotViewController::alertRowsShown);
        QSignalSpy rowsChanged(m_view.get(), &SpotViewController::rowsChanged);
        m_view->showSpots(sharedSpotsOf(m_spots), true, QStringLiteral("6"));
        QVERIFY(refreshed());
        QCOMPARE(rowsChanged.size(), 1);
        QCOMPARE(alertRows.size(), 1);
        const auto rows = alertRows.first().first().value<std::shared_ptr<const SingleBandRows>>();
        QCOMPARE(rows->rowCount(), 3);
        QCOMPARE(rows->cell(1, 0), QStringLiteral("Q1ABC"));
        QCOMPARE(alertRows.first().at(1).toString(), QStringLiteral("6"));
        QCOMPARE(m_grid->cells()->cell(1, 1), QStringLiteral("Q1ABC"));
    }

    // Through refreshes of other listings, bands and layouts the grid's model tells its views
    // what changed, as QAbstractItemModelTester checks at every step: cells changed, rows
    // inserted and removed, never a reset.
    void gridModelTellsWhatChanged()
    {
        SpotGridModel *model = m_grid->cells();
        QAbstractItemModelTester tester(model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        const Spots all = sharedSpotsOf(m_spots);
        const Spots first = sharedSpotsOf(m_spots.mid(0, 1));
        m_bands->setCurrentText(QStringLiteral("6"));
        m_view->setUpLayout();
        m_view->showSpots(all, true, QStringLiteral("6"));
        QVERIFY(refreshed());
        QCOMPARE(model->dataRowCount(), 3);
        // The minute's refresh of the same listing shows the same rows again.
        inserted.clear();
        removed.clear();
        QVERIFY(refreshed());
        QCOMPARE(model->dataRowCount(), 3);
        QVERIFY(!changed.isEmpty());
        QVERIFY(inserted.isEmpty());
        QVERIFY(removed.isEmpty());
        // A filter that hides a row: that row goes.
        m_filters->spottedFilter->setText(QStringLiteral("Q1"));
        QVERIFY(refreshed());
        QCOMPARE(model->dataRowCount(), 2);
        QCOMPARE(removed.size(), 1);
        m_filters->spottedFilter->clear();
        QVERIFY(refreshed());
        QCOMPARE(model->dataRowCount(), 3);
        QCOMPARE(inserted.size(), 1);
        for (const char *band : {"All", "20", "6", "All"}) {
            m_bands->setCurrentText(QLatin1String(band));
            m_view->setUpLayout();
            for (const Spots &spots : {first, all, first}) {
                m_view->showSpots(spots, true, QLatin1String(band));
                m_view->refresh();
                QVERIFY(refreshed());
            }
        }
        QCOMPARE(resets.size(), 0);
    }

    // The user's spots are kept once whichever view met them, and counted.
    void ownSpotsKeptOnceAcrossViews()
    {
        QSignalSpy counted(m_view.get(), &SpotViewController::mySpotsCounted);
        m_view->startOwnSpots(QStringLiteral("Q1ABC"));
        for (const char *band : {"All", "6", "All", "20"}) {
            m_bands->setCurrentText(QLatin1String(band));
            m_view->setUpLayout();
            m_view->showSpots(sharedSpotsOf(m_spots), true, QLatin1String(band));
            QVERIFY(refreshed());
        }
        QVERIFY(m_view->mySpots());
        QCOMPARE(m_view->mySpots()->count(), 2);
        QVERIFY(m_view->saveMySpots());
        QCOMPARE(counted.size(), 1);
    }

    // A filter change hands the refresh to the background: the window thread is back at once,
    // with the rows shown so far, while a large listing is refreshed. A second change asked
    // for meanwhile supersedes the first: only its rows are ever shown, once.
    void filterChangeReturnsAtOnceAndTheNewestWins()
    {
        m_bands->setCurrentText(QStringLiteral("6"));
        m_view->setUpLayout();
        SpotList many;
        for (int i = 0; i < 100000; ++i)
            many << spot("2026-12-15 10:29", i % 2 == 0 ? "Q1ABC" : "Q2DEF", "50.294500", 3,
                         "Q9ZZZ", 1000 + i % 500);
        m_view->showSpots(sharedSpotsOf(m_spots), true, QStringLiteral("6"));
        QVERIFY(refreshed());
        m_view->showSpots(sharedSpotsOf(many), true, QStringLiteral("6"));
        SpotGridModel *model = m_grid->cells();
        QSignalSpy rowsChanged(m_view.get(), &SpotViewController::rowsChanged);
        QSignalSpy alertRows(m_view.get(), &SpotViewController::alertRowsShown);
        QSignalSpy done(m_view.get(), &SpotViewController::refreshed);

        m_filters->spottedFilter->setText(QStringLiteral("Q1ABC"));
        m_view->refreshAndFocus();
        QVERIFY(m_view->isRefreshing());
        QCOMPARE(model->dataRowCount(), 3);
        QCOMPARE(rowsChanged.size(), 0);

        m_filters->spottedFilter->setText(QStringLiteral("Q2DEF"));
        m_view->refreshAndFocus();
        QVERIFY(done.wait(30000));
        QVERIFY(!m_view->isRefreshing());
        QCOMPARE(rowsChanged.size(), 1);
        QCOMPARE(alertRows.size(), 1);
        QCOMPARE(model->dataRowCount(), 50000);
        QCOMPARE(model->cell(1, 1), QStringLiteral("Q2DEF"));
        QCOMPARE(model->cell(1, 50000), QStringLiteral("Q2DEF"));
        QCOMPARE(m_view->shownRows()->rowCount(), 50000);
    }

    // A listing that comes while the refresh of the one before is under way: that refresh's
    // rows are never shown, but its own spots are kept, and the count and spots file that
    // follow the fetch wait for them (and hold nothing of the newer listing's refresh).
    void ownSpotsOfASupersededRefreshAreKept()
    {
        m_bands->setCurrentText(QStringLiteral("6"));
        m_view->setUpLayout();
        m_view->startOwnSpots(QStringLiteral("Q1ABC"));
        QSignalSpy counted(m_view.get(), &SpotViewController::mySpotsCounted);
        QSignalSpy rowsChanged(m_view.get(), &SpotViewController::rowsChanged);
        m_view->showSpots(sharedSpotsOf(m_spots), true, QStringLiteral("6"));
        m_view->refresh();
        m_view->saveMySpotsAfterRefreshes();
        QCOMPARE(counted.size(), 0);
        const SpotList later = {spot("2026-12-15 10:30", "Q1ABCD", "50.294500", 1, "Q9ZZZ", 800),
                                spot("2026-12-15 10:30", "Q3GHI", "50.294500", 1, "Q9ZZZ", 800)};
        m_view->showSpots(sharedSpotsOf(later), true, QStringLiteral("6"));
        m_view->refresh();
        QVERIFY(QTest::qWaitFor([this] { return !m_view->isRefreshing(); }));
        QCOMPARE(rowsChanged.size(), 1);
        QCOMPARE(m_grid->cells()->cell(1, 2), QStringLiteral("Q3GHI"));
        // Counted once, after the first listing's own spots and before the second's.
        QCOMPARE(counted.size(), 1);
        QCOMPARE(counted.first().first().toLongLong(), 2);
        QCOMPARE(m_view->mySpots()->count(), 3);
        m_files->finishWrites();
        QFile file(m_context.spotsFile(QStringLiteral("Q1ABC")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QCOMPARE(written.count("Q1ABC,"), 2);
        QVERIFY(!written.contains("Q1ABCD"));
    }

    // In the all-bands layout a click on a column chooses its band.
    void allBandsClickChoosesTheBand()
    {
        m_bands->setCurrentText(QStringLiteral("All"));
        m_view->setUpLayout();
        m_view->showSpots(sharedSpotsOf(m_spots), true, QStringLiteral("All"));
        QVERIFY(refreshed());
        QSignalSpy chosen(m_view.get(), &SpotViewController::bandChosen);
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {},
                          m_grid->visualRect(m_grid->model()->index(1, 13)).center());
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().toString(), QStringLiteral("6"));
    }
};

QTEST_MAIN(TestSpotViewController)
#include "tst_spot_view_controller.moc"
