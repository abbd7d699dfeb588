#include "view/spot_view_controller.h"

#include "platform/clock.h"
#include "spots/data_files.h"
#include "spots/run_context.h"
#include "spots/spot_identity.h"
#include "spots/text_file.h"
#include "view/alert_log.h"
#include "view/filter_column.h"
#include "view/find_panel.h"
#include "view/find_scan.h"
#include "view/grid_layout.h"
#include "view/message_box.h"
#include "view/spot_grid.h"
#include "view/spot_grid_model.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QtDebug>

namespace spotmira {

namespace {

// Compared with the selector's text to choose the route in refresh, the layout, and whether a
// click picks a band.
const QString AllBands = QStringLiteral("All");

} // namespace

// What one refresh made on the lane: everything the window thread shows of it, ready.
struct SpotViewController::Outcome {
    enum class Layout { None, SingleBand, AllBands };
    Layout layout = Layout::None;
    RefreshSettings settings;
    // Single band.
    std::shared_ptr<const SingleBandRows> rows;
    QString diagnostic;
    QStringList alertBody;
    QString currentAlert;
    // The rows' lines the alert list is offered.
    QStringList alertLines;
    bool stoppedEarly = false;
    // All bands: the table's rows below the caption row, made from its columns.
    AllBandsTable::Result allBands;
    QVector<QStringList> allBandsRows;
    // Both: the user's own spots met, and the own spots list with them merged (none when
    // none was met).
    QList<Spot> mySpots;
    std::optional<MySpotsList> ownSpotsAfter;
    // Set last by the lane, once the rest is written.
    std::atomic_bool ready{false};
};

SpotViewController::SpotViewController(const SpotViewControls &controls, const Clock &clock,
                                       const RunContext &context, DataFiles &files, QObject *parent)
    : QObject(parent), m_controls(controls), m_clock(clock), m_context(context), m_files(files),
      m_lane(m_jobs.newLane())
{
    SpotGrid *grid = m_controls.grid;
    grid->setLegend(colourLegend(m_colours));
    connect(grid, &SpotGrid::cellSelected, this, &SpotViewController::onCellSelected);
    connect(grid, &SpotGrid::findRequested, this, [this] { showFindPanel(true); });
    connect(grid, &SpotGrid::findNextRequested, this, [this] {
        if (!m_controls.find->searchField->text().isEmpty() && m_findActive)
            findNext();
    });
    // The widths follow the box whatever ticks it: a click, a profile or a load.
    connect(m_controls.filters->hideTxMiBox, &QCheckBox::toggled, this,
            [this](bool hide) { applyHideTxMi(*m_controls.grid, hide); });
    connectFind();
}

void SpotViewController::connectFind()
{
    FindPanel *find = m_controls.find;
    connect(find->findButton, &QPushButton::clicked, this, &SpotViewController::find);
    connect(find->nextButton, &QPushButton::clicked, this, &SpotViewController::findNext);
    // Clearing a field that holds text fires textChanged, which ends the search and removes the
    // mark.
    connect(find->closeButton, &QPushButton::clicked, this, [find] {
        find->hide();
        find->searchField->clear();
    });
    // A new text makes the old hit meaningless, so the search goes back to row 1, below the
    // captions, and only Find can be pressed.
    connect(find->searchField, &QLineEdit::textChanged, this, [this] {
        m_findActive = false;
        m_controls.find->findButton->setEnabled(true);
        m_controls.find->nextButton->setEnabled(false);
        m_findColumn = 0;
        m_findRow = 1;
        m_controls.grid->viewport()->update();
    });
    // Return starts the search from row 1 each time; it does not go on to the next hit.
    connect(find->searchField, &QLineEdit::returnPressed, this, [this] {
        if (m_controls.find->searchField->text().isEmpty())
            return;
        m_controls.grid->setFocus();
        this->find();
    });
}

void SpotViewController::startOwnSpots(const QString &callSign)
{
    m_callSign = callSign;
    if (callSign.isEmpty()) {
        m_mySpots.reset();
        m_lane.queue([own = m_laneOwnSpots](const std::atomic_bool &) {
            own->callSign.clear();
            own->spots.reset();
            return BackgroundJobs::Continuation();
        });
        return;
    }
    m_mySpots.emplace();
    QString error;
    if (const auto lines = TextFile::readLines(m_context.spotsFile(callSign), &error))
        m_mySpots->assign(*lines);
    else
        qWarning().noquote() << "Spots file not read:" << error;
    // The lane merges from here on; the copy shares the lines until either side changes.
    m_lane.queue([own = m_laneOwnSpots, callSign, spots = *m_mySpots](const std::atomic_bool &) {
        own->callSign = callSign;
        own->spots = spots;
        return BackgroundJobs::Continuation();
    });
    emit mySpotsCounted(m_mySpots->count());
}

bool SpotViewController::saveMySpots(bool always, QString *error)
{
    // At once: the own spots of the refreshes under way are taken in first.
    if (always)
        finishRefreshes();
    if (!m_mySpots || (!always && m_mySpots->count() < 2))
        return false;
    // After a fetch the file is written on the writer thread, so the window never waits.
    if (!always) {
        m_files.writeLater(m_context.spotsFile(m_callSign), m_mySpots->lines());
        return true;
    }
    return m_files.write(m_context.spotsFile(m_callSign), m_mySpots->lines(), error);
}

void SpotViewController::saveMySpotsAfterRefreshes()
{
    if (!m_mySpots)
        return;
    if (isRefreshing()) {
        m_saveAfter = m_requested;
        return;
    }
    saveAndCountMySpots();
}

void SpotViewController::saveAndCountMySpots()
{
    saveMySpots();
    emit mySpotsCounted(m_mySpots->count());
}

void SpotViewController::showSpots(const Spots &spots, bool parsed, const QString &band)
{
    Q_UNUSED(band);
    // Released after the refresh that follows is shown, once the map has let go of it too.
    letGo(std::exchange(m_spots, spots ? spots : std::make_shared<const QList<Spot>>()));
    m_allBandsRestart = true;
    if (parsed)
        m_spotsParsed = true;
    // The refresh that follows replaces the rows when its result is shown, so the grid never
    // shows an empty table meanwhile; before the first parsed listing none follows.
    if (!m_spotsParsed)
        clearShown();
}

void SpotViewController::setReceivedSpots(const Spots &spots)
{
    m_received = spots ? spots : std::make_shared<const QList<Spot>>();
}

void SpotViewController::clearShown()
{
    m_shownRows.reset();
    m_allBandsShown.reset();
    m_controls.grid->cells()->setToolTips({});
    m_controls.grid->cells()->setRowCount(1);
}

void SpotViewController::clearSpots()
{
    m_spots = std::make_shared<const QList<Spot>>();
}

void SpotViewController::setColours(const ColourScheme &colours)
{
    m_colours = colours;
    m_controls.grid->setLegend(colourLegend(m_colours));
    m_controls.grid->viewport()->update();
}

RefreshSettings SpotViewController::readSettings() const
{
    const FilterColumn &f = *m_controls.filters;
    RefreshSettings s;
    s.band = m_controls.bandSelector->currentText();
    s.filter = {f.spottedFilter->text(), f.spotterFilter->text(), f.logicSelector->currentText(),
                m_controls.exclusionField->text()};
    s.timeWindow = f.timeBox->isChecked();
    s.elapsedMinutes = f.elapsedTimeSlider->value();
    s.linesLimit = f.entriesBox->isChecked();
    s.linesMax = f.linesSlider->value();
    s.vhfControlsShown = f.minDistanceBox->isVisibleTo(m_controls.window);
    s.vhfDistMode =
        f.vhfDistModeBox->isChecked() && f.vhfDistModeBox->isVisibleTo(m_controls.window);
    s.minDistanceSlider = f.minDistanceSlider->value();
    s.maxDistanceSlider = f.maxDistanceSlider->value();
    s.distanceScale = m_distanceScale;
    s.intervalMinutes = f.intervalSlider->value();
    s.snrAlert = f.snrAlertBox->isChecked();
    s.snrSlider = f.snrSlider->value();
    s.far = f.farBox->isChecked();
    s.farAllBands = f.farAllBandsBox->isChecked();
    s.farSlider = f.farAlertSlider->value();
    s.callSign = m_callSign;
    s.lastFetchBand = m_lastFetchBand;
    return s;
}

void SpotViewController::refresh()
{
    queueRefresh(false);
}

void SpotViewController::refreshAndFocus(bool focusGrid)
{
    queueRefresh(true);
    if (focusGrid)
        m_controls.grid->setFocus();
}

void SpotViewController::queueRefresh(bool repaint)
{
    // Nothing to show before the first listing has been parsed, or a receiver's spot came.
    const Spots received = m_received;
    if (!m_spotsParsed && received->isEmpty())
        return;
    auto outcome = std::make_shared<Outcome>();
    const Spots fetched = m_spots;
    const SpotOrder order =
        m_controls.filters->sortByKmBox->isChecked() ? SpotOrder::Distance : SpotOrder::Time;
    if (!fetched->isEmpty() || !received->isEmpty()) {
        outcome->settings = readSettings();
        outcome->layout = outcome->settings.band == AllBands ? Outcome::Layout::AllBands
                                                             : Outcome::Layout::SingleBand;
    }
    const bool restart =
        outcome->layout == Outcome::Layout::AllBands && std::exchange(m_allBandsRestart, false);
    const QDateTime now = m_clock.nowUtc();
    const quint64 number = ++m_requested;
    auto work = [outcome, fetched, received, order, now, restart, table = m_allBands,
                 own = m_laneOwnSpots,
                 this](const std::atomic_bool &cancelled) -> BackgroundJobs::Continuation {
        Outcome &o = *outcome;
        const Spots spots =
            cancelled ? fetched
                      : mergeReceivedSpots(
                            fetched,
                            receivedForBand(received, o.settings.band, o.settings.callSign), order);
        if (!cancelled && o.layout == Outcome::Layout::SingleBand) {
            SingleBandResult result = spotmira::refreshSingleBand(spots, o.settings, now);
            o.rows = std::make_shared<const SingleBandRows>(std::move(result.rows));
            o.diagnostic = std::move(result.diagnostic);
            o.alertBody = std::move(result.alertBody);
            o.currentAlert = std::move(result.currentAlert);
            o.mySpots = std::move(result.mySpots);
            o.stoppedEarly = result.stoppedEarly;
            const RefreshSettings &s = o.settings;
            o.alertLines = alertRowLines(*o.rows, s.band, s.far, s.farAllBands, s.linesMax);
        } else if (!cancelled && o.layout == Outcome::Layout::AllBands) {
            if (restart)
                table->restart();
            o.allBands = table->refresh(spots, o.settings);
            o.mySpots = std::move(o.allBands.mySpots);
            const int rowCount = o.allBands.rowCount;
            o.allBandsRows.fill(QStringList(AllBandsTable::Columns), rowCount - 1);
            for (int column = 0; column < AllBandsTable::Columns; ++column) {
                const QStringList &cells = table->column(column);
                for (int row = 1; row < rowCount && row < cells.size(); ++row)
                    o.allBandsRows[row - 1][column] = cells.at(row);
            }
        }
        // Spots found for a call used before are not the current call's.
        if (!o.mySpots.isEmpty() && own->spots && own->callSign == o.settings.callSign) {
            own->spots->addAll(o.mySpots, o.layout == Outcome::Layout::AllBands);
            o.ownSpotsAfter = own->spots;
        }
        o.ready.store(true, std::memory_order_release);
        return [this] { takeReady(); };
    };
    m_pending.push_back({outcome, number, repaint});
    if (!m_lane.queue(std::move(work)))
        m_pending.pop_back();
}

void SpotViewController::takeReady()
{
    bool taken = false;
    while (!m_pending.empty() && m_pending.front().outcome->ready.load(std::memory_order_acquire)) {
        const Pending pending = m_pending.front();
        m_pending.pop_front();
        taken = true;
        letGo(pending.outcome);
        const Outcome &outcome = *pending.outcome;
        // Only the newest refresh asked for is shown: an older one's rows would be replaced
        // at once. Its own spots are kept all the same.
        if (pending.number == m_requested) {
            if (outcome.layout == Outcome::Layout::SingleBand)
                showSingleBand(outcome);
            else if (outcome.layout == Outcome::Layout::AllBands)
                showAllBands(outcome);
            else
                clearShown();
            if (outcome.layout != Outcome::Layout::SingleBand || !outcome.stoppedEarly)
                finishRefresh();
            else if (pending.repaint)
                m_controls.grid->viewport()->update();
        } else {
            addMySpots(outcome);
        }
        if (m_saveAfter != 0 && pending.number >= m_saveAfter) {
            m_saveAfter = 0;
            if (m_mySpots)
                saveAndCountMySpots();
        }
    }
    releaseLetGo();
    if (taken && m_pending.empty())
        emit refreshed();
}

void SpotViewController::letGo(std::shared_ptr<const void> held)
{
    if (held)
        m_letGo.push_back(std::move(held));
}

void SpotViewController::releaseLetGo()
{
    if (m_letGo.empty())
        return;
    // The last holder of a listing's spots or a table's texts frees thousands of strings:
    // the lane does it, so that the window thread only shows.
    m_lane.queue([held = std::exchange(m_letGo, {})](const std::atomic_bool &) mutable {
        held.clear();
        return BackgroundJobs::Continuation();
    });
}

void SpotViewController::finishRefreshes()
{
    m_lane.waitUntilDone();
    takeReady();
}

void SpotViewController::addMySpots(const Outcome &outcome)
{
    if (!m_mySpots || !outcome.ownSpotsAfter || outcome.settings.callSign != m_callSign)
        return;
    // The lane's merged list, shared; the list it replaces goes back to the lane to be freed,
    // so that a large list's strings are not released here.
    MySpotsList before = std::exchange(*m_mySpots, *outcome.ownSpotsAfter);
    m_lane.queue([before = std::move(before)](const std::atomic_bool &) mutable {
        before = MySpotsList();
        return BackgroundJobs::Continuation();
    });
}

void SpotViewController::showSingleBand(const Outcome &outcome)
{
    const RefreshSettings &settings = outcome.settings;
    letGo(std::exchange(m_shownRows, outcome.rows));
    letGo(std::exchange(m_allBandsShown, nullptr));
    m_controls.grid->cells()->setToolTips({});
    letGo(m_controls.grid->cells()->showDataRows(outcome.rows));
    m_controls.diagnosticBox->setText(outcome.diagnostic);
    addMySpots(outcome);
    // Alerts are found where the spots are, whether or not the grid paints the rows.
    emit alertRowsShown(outcome.rows, settings.band, settings.far, settings.farAllBands,
                        settings.linesMax, outcome.currentAlert, outcome.alertBody,
                        outcome.alertLines);
    emit rowsChanged();
}

namespace {

SpotGridModel::ToolTips allBandsSourceTips(const AllBandsTable::Shown &shown)
{
    // The sources of each cell's spots, for the cells with a spot of the user's own
    // receivers or live feeds among them: the all-bands grid has no Source column.
    QHash<quint64, QSet<int>> sources;
    bool received = false;
    for (size_t i = 0; i < shown.places.size(); ++i) {
        const AllBandsTable::Place place = shown.places[i];
        if (place.row <= 0)
            continue;
        const SpotSource source = shown.spots->at(qsizetype(i)).source();
        sources[(quint64(quint32(place.column)) << 32) | quint32(place.row)].insert(int(source));
        received = received || isReceivedSource(source);
    }
    if (!received)
        return {};
    auto tips = std::make_shared<QHash<quint64, QString>>();
    for (auto cell = sources.cbegin(); cell != sources.cend(); ++cell) {
        if (std::none_of(cell->cbegin(), cell->cend(),
                         [](int source) { return isReceivedSource(SpotSource(source)); }))
            continue;
        QStringList names;
        for (const int source : *cell)
            names << spotSourceName(SpotSource(source));
        names.sort(Qt::CaseInsensitive);
        tips->insert(cell.key(), QStringLiteral("Source: ") + names.join(QStringLiteral(", ")));
    }
    return [tips](int column, int row) {
        return tips->value((quint64(quint32(column)) << 32) | quint32(row));
    };
}

} // namespace

void SpotViewController::showAllBands(const Outcome &outcome)
{
    const AllBandsTable::Result &result = outcome.allBands;
    letGo(std::exchange(m_shownRows, nullptr));
    letGo(std::exchange(m_allBandsShown, result.shown));
    addMySpots(outcome);
    letGo(m_controls.grid->cells()->replaceDataRows(outcome.allBandsRows));
    m_controls.grid->cells()->setToolTips(allBandsSourceTips(*result.shown));
    FilterColumn &f = *m_controls.filters;
    f.firstSpotTimeBox->setText(result.firstSpotTime);
    f.lastSpotTimeBox->setText(result.lastSpotTime);
    f.allBandsRowCount->setText(QString::number(result.rowCount));
    emit rowsChanged();
}

void SpotViewController::finishRefresh()
{
    SpotGrid *grid = m_controls.grid;
    // The current cell goes back to the top without selecting the caption row.
    grid->selectionModel()->setCurrentIndex(grid->cells()->index(0, 0),
                                            QItemSelectionModel::NoUpdate);
    // One paint, when the window thread next runs its events, shows the new rows.
    grid->layOutChangedRows();
    grid->viewport()->update();
    // Only a window without a focused control gets one: the minute's refresh must not move
    // the focus away from the control the user has reached by Tab or is typing into.
    const QWidget *focus = QApplication::focusWidget();
    if (m_controls.afterRefresh && (!focus || focus->window() != m_controls.afterRefresh->window()))
        m_controls.afterRefresh->setFocus();
}

void SpotViewController::setUpLayout()
{
    const LayoutControls controls{m_controls.filters, m_controls.noSpotsLabel,
                                  m_controls.exclusionField};
    const QString band = m_controls.bandSelector->currentText();
    // As in refresh, any text other than "All" is a single band; "MyCall" is one too, marked by
    // the last argument.
    if (band == AllBands)
        setUpAllBandsLayout(*m_controls.grid, controls);
    else
        setUpSingleBandLayout(
            *m_controls.grid, controls, m_controls.filters->hideTxMiBox->isChecked(),
            m_context.hasOption(QStringLiteral("/diagcol")), band == QLatin1String("MyCall"));
}

CellStyle SpotViewController::paintCell(int column, int row)
{
    if (!m_controls.diagnosticBox->text().isEmpty())
        m_controls.diagnosticBox->clear();
    const SpotGridModel &cells = *m_controls.grid->cells();
    CellContext cell;
    cell.row = row;
    cell.column = column;
    cell.bandText = m_controls.bandSelector->currentText();
    cell.singleBandLayout = cells.cell(1, 0) == QLatin1String("Reported");
    // The marks are those the refresh decided for the row's spot.
    if (m_shownRows && cell.singleBandLayout && row >= 1 && row <= m_shownRows->size())
        cell.flags = m_shownRows->flags(row - 1);
    cell.farTicked = m_controls.filters->farBox->isChecked();
    cell.farAllBands = m_controls.filters->farAllBandsBox->isChecked();
    cell.findActive = m_findActive;
    cell.findRow = m_findRow;
    cell.findColumn = m_findColumn;
    return cellStyle(cell, m_colours);
}

void SpotViewController::onCellSelected(int column, int row)
{
    Q_UNUSED(row);
    if (m_controls.bandSelector->currentText() != AllBands)
        return;
    // Takes the caption up to the first slash, whichever row was clicked: "20m/14" would give
    // "20m". A caption without a slash is used whole.
    emit bandChosen(m_controls.grid->cells()->cell(column, 0).section(QLatin1Char('/'), 0, 0));
}

void SpotViewController::showFindPanel(bool focusSearchField)
{
    m_controls.find->show();
    m_controls.find->raise();
    if (focusSearchField)
        m_controls.find->searchField->setFocus();
}

bool SpotViewController::handleFindKey(const QKeyEvent *event)
{
    if (event->key() == Qt::Key_F && event->modifiers() == Qt::ControlModifier) {
        showFindPanel(true);
        return true;
    }
    if (event->key() == Qt::Key_F3) {
        showFindPanel(false);
        if (!m_controls.find->searchField->text().isEmpty() && m_findActive)
            findNext();
        return true;
    }
    return false;
}

void SpotViewController::find()
{
    const QString text = m_controls.find->searchField->text();
    if (text.isEmpty())
        return;
    m_findActive = false;
    m_findColumn = 0;
    m_findRow = 1;
    // Puts the grid at its top, the position that showFoundCell assumes when it compares the row
    // with visibleRowCount.
    m_controls.grid->scrollToTopRow(1);
    const SpotGridModel &cells = *m_controls.grid->cells();
    // Starts at row 1 so that captions are never found. Cells are read through the model, so a row
    // source makes its texts on demand and stays in place.
    const auto found = findCell(text, 1, cells.rowCount(), cells.columnCount(),
                                [&cells](int c, int r) { return cells.cell(c, r); });
    if (!found) {
        notFound();
        return;
    }
    showFoundCell(found->column, found->row);
    // After a hit only Next can be pressed; editing the text enables Find again.
    m_controls.find->nextButton->setEnabled(true);
    m_controls.find->findButton->setEnabled(false);
}

void SpotViewController::findNext()
{
    if (!m_findActive)
        return;
    m_controls.find->findButton->setEnabled(false);
    const SpotGridModel &cells = *m_controls.grid->cells();
    // Goes on from the row below the last hit: after a hit in row 8 it starts at row 9, so further
    // matches within row 8 are passed over.
    const auto found =
        findCell(m_controls.find->searchField->text(), m_findRow + 1, cells.rowCount(),
                 cells.columnCount(), [&cells](int c, int r) { return cells.cell(c, r); });
    if (!found) {
        notFound();
        return;
    }
    showFoundCell(found->column, found->row);
}

void SpotViewController::showFoundCell(int column, int row)
{
    // The hit is stored before the repaint below, since paintCell reads it from these fields.
    m_findActive = true;
    m_findColumn = column;
    m_findRow = row;
    SpotGrid *grid = m_controls.grid;
    // With 10 visible rows, a hit in row 30 scrolls to row 29: the bar goes to 28, row 29 is just
    // under the heading and row 30 follows it. A hit in row 10 or above does not scroll.
    if (row > grid->visibleRowCount())
        grid->scrollToTopRow(row - 1);
    grid->viewport()->repaint();
    grid->setFocus();
}

void SpotViewController::notFound()
{
    showMessage(m_controls.window, QStringLiteral("Find:"), QStringLiteral("Not found!"));
    // From here on findNext and F3 find nothing until find has a hit again. The repaint removes
    // the old mark.
    m_findActive = false;
    m_controls.grid->viewport()->update();
    m_controls.grid->setFocus();
}

} // namespace spotmira
