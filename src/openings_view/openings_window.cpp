/*
 * Shows the openings the controller lists, lets the user edit the detection settings and starts,
 * stops and reports replays. Edits go straight to the controller, and its change signal rebuilds
 * the table. Replays are requested by signal, and their progress and result come back through
 * `showProgress` and `showReplay`. The Stop button's enabled state doubles as the record that a
 * replay is running and not yet stopped: a click on Replay sets it, and a stop, a close or the
 * result clears it.
 */
#include "openings_view/openings_window.h"

#include "openings/openings_controller.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace spotmira {

namespace {

// Takes seconds since the epoch and formats them in UTC, whatever the computer's time zone.
QString utcText(qint64 seconds, const QString &format)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(format);
}

// Starts without rows, and the callers fill it. Cells can't be edited and a click selects a whole
// row; the last column takes up the spare width.
QTableWidget *table(QWidget *parent, const QString &name, const QStringList &headings)
{
    auto *t = new QTableWidget(0, int(headings.size()), parent);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(headings);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab moves on to the window's next control; the arrow keys move within the table.
    t->setTabKeyNavigation(false);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// Adds the caption and its box to `bar`. No value is set here, so the box starts at `low` until
// the caller sets one.
QSpinBox *spinBox(QWidget *parent, QHBoxLayout *bar, const QString &label, const QString &name,
                  int low, int high, const QString &tip)
{
    auto *caption = new QLabel(label, parent);
    auto *box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(low, high);
    box->setToolTip(tip);
    // Makes the caption the box's label, so that a shortcut in the caption would focus the box.
    caption->setBuddy(box);
    bar->addWidget(caption);
    bar->addWidget(box);
    return box;
}

} // namespace

OpeningsWindow::OpeningsWindow(OpeningsController *openings, QWidget *parent)
    : QWidget(parent, Qt::Window), m_openings(openings)
{
    setObjectName(QStringLiteral("OpeningsWindow"));
    setWindowTitle(QStringLiteral("Spotmira openings"));
    // Has to come before the connection and the first refresh, since `refresh` writes to the table
    // made here.
    buildControls();
    resize(860, 560);
    connect(m_openings, &OpeningsController::changed, this, &OpeningsWindow::refresh);
    refresh();
}

// Builds the rows from top to bottom: settings, bands, openings, replay bar, replay alerts. The
// settings are filled in before their change signals are connected, so that opening the window
// doesn't write them back.
void OpeningsWindow::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *settings = new QHBoxLayout;
    layout->addLayout(settings);
    const OpeningDetector::Settings now = m_openings->settings();
    m_pathsBox = spinBox(this, settings, QStringLiteral("Opening paths"),
                         QStringLiteral("OpeningPaths"), 2, 50,
                         QStringLiteral("Distinct paths of one band and pair of fields that make "
                                        "an opening"));
    // The upper end equals MaxOpeningMinutes, to which the panel limits its look back into the
    // history.
    m_minutesBox = spinBox(this, settings, QStringLiteral("Opening minutes"),
                           QStringLiteral("OpeningMinutes"), 5, 240,
                           QStringLiteral("The paths fall within this many minutes; an opening "
                                          "ends this long after its last path"));
    m_limitBox = spinBox(this, settings, QStringLiteral("Announced per hour"),
                         QStringLiteral("OpeningLimit"), 1, 60,
                         QStringLiteral("At most this many openings are announced an hour"));
    // A value outside a box's range is shown as the nearest allowed one: 1 path shows as 2. The
    // controller keeps its own value until a control is changed.
    m_pathsBox->setValue(now.paths);
    m_minutesBox->setValue(now.minutes);
    m_limitBox->setValue(now.hourlyLimit);
    settings->addStretch(1);

    // The bands whose openings are announced, one tick each, in the band table's order.
    auto *bandsBar = new QHBoxLayout;
    layout->addLayout(bandsBar);
    auto *bandsCaption = new QLabel(QStringLiteral("Announced bands"), this);
    m_bandsList = new QListWidget(this);
    m_bandsList->setObjectName(QStringLiteral("OpeningBands"));
    m_bandsList->setToolTip(QStringLiteral("Openings on the ticked bands are announced when "
                                           "\"Alerts\" is ticked; every band's openings are "
                                           "listed"));
    m_bandsList->setFlow(QListView::LeftToRight);
    m_bandsList->setWrapping(true);
    m_bandsList->setResizeMode(QListView::Adjust);
    m_bandsList->setSpacing(2);
    // No stored choice means all bands are ticked; a stored empty list is a choice too, and leaves
    // all of them unticked.
    const QStringList chosen = now.bands.value_or(allBandNames());
    for (const QString &name : allBandNames()) {
        auto *item = new QListWidgetItem(name, m_bandsList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(chosen.contains(name) ? Qt::Checked : Qt::Unchecked);
    }
    // Room for two wrapped rows of ticks. With a hint of 18, spacing 2 and a frame of 1, a row
    // takes 22 and the list is 44 + 2 + 4 = 50 pixels high.
    const int rowHeight = m_bandsList->sizeHintForRow(0) + 2 * m_bandsList->spacing();
    m_bandsList->setFixedHeight(2 * rowHeight + 2 * m_bandsList->frameWidth() + 4);
    bandsCaption->setBuddy(m_bandsList);
    bandsBar->addWidget(bandsCaption);
    bandsBar->addWidget(m_bandsList, 1);

    // Connected after the boxes and ticks are filled, as setting them would otherwise call
    // `applySettings` with the controls half filled.
    for (QSpinBox *box : {m_pathsBox, m_minutesBox, m_limitBox})
        connect(box, &QSpinBox::valueChanged, this, &OpeningsWindow::applySettings);
    connect(m_bandsList, &QListWidget::itemChanged, this, &OpeningsWindow::applySettings);

    m_table = table(this, QStringLiteral("OpeningsTable"),
                    {QStringLiteral("Band"), QStringLiteral("Fields"),
                     QStringLiteral("Since (UTC)"), QStringLiteral("How long"),
                     QStringLiteral("Paths"), QStringLiteral("Best"), QStringLiteral("Best SNR")});
    m_table->setToolTip(QStringLiteral("Click an opening to see its paths on the map"));
    // The row number is turned into an id through `m_ids`, which `refresh` rebuilds along with the
    // rows; the check covers a row without an id.
    connect(m_table, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (row >= 0 && row < m_ids.size())
            emit openingChosen(m_ids.at(row));
    });
    layout->addWidget(m_table, 3);

    auto *replayBar = new QHBoxLayout;
    layout->addLayout(replayBar);
    m_replayButton = new QPushButton(QStringLiteral("Replay"), this);
    m_replayButton->setObjectName(QStringLiteral("ReplayButton"));
    m_replayButton->setToolTip(QStringLiteral("What the alert rules in effect would have fired "
                                              "over the range: from the history file, and from "
                                              "wspr.live (or the ClickHouse server chosen in "
                                              "History) before it"));
    m_rangeBox = new QComboBox(this);
    m_rangeBox->setObjectName(QStringLiteral("ReplayRange"));
    m_rangeBox->addItems(
        {QStringLiteral("24 h"), QStringLiteral("7 days"), QStringLiteral("30 days")});
    m_stopButton = new QPushButton(QStringLiteral("Stop"), this);
    m_stopButton->setObjectName(QStringLiteral("ReplayStop"));
    m_stopButton->setToolTip(QStringLiteral("Stop the replay under way; what it found until "
                                            "then is listed"));
    // Disabled means no replay to stop; `showProgress` and `closeEvent` read this state.
    m_stopButton->setEnabled(false);
    replayBar->addWidget(m_replayButton);
    replayBar->addWidget(m_stopButton);
    replayBar->addWidget(m_rangeBox);
    m_replaySummary = new QLabel(this);
    m_replaySummary->setObjectName(QStringLiteral("ReplaySummary"));
    m_replaySummary->setWordWrap(true);
    replayBar->addWidget(m_replaySummary, 1);
    // The buttons and text are set before the signal goes out, because the panel may run the whole
    // replay inside that call when there is no history.
    connect(m_replayButton, &QPushButton::clicked, this, [this] {
        m_replayButton->setEnabled(false);
        m_stopButton->setEnabled(true);
        m_replaySummary->setText(QStringLiteral("Replaying..."));
        emit replayRequested(replayHours());
    });
    // Replay stays disabled after a stop until the result arrives, so a new one can't be started
    // from here while the old one is ending.
    connect(m_stopButton, &QPushButton::clicked, this, [this] {
        m_stopButton->setEnabled(false);
        m_replaySummary->setText(QStringLiteral("Stopping the replay..."));
        emit replayStopRequested();
    });
    m_replayTable = table(this, QStringLiteral("ReplayTable"),
                          {QStringLiteral("Time (UTC)"), QStringLiteral("Alert")});
    layout->addWidget(m_replayTable, 2);
}

// Sends all settings together, whichever control changed. The bands go as an explicit list of
// names, even when all are ticked, so an unset choice becomes a set one with the first edit.
void OpeningsWindow::applySettings()
{
    QStringList bands;
    for (int i = 0; i < m_bandsList->count(); ++i) {
        if (m_bandsList->item(i)->checkState() == Qt::Checked)
            bands << m_bandsList->item(i)->text();
    }
    m_openings->setSettings(
        {m_pathsBox->value(), m_minutesBox->value(), m_limitBox->value(), bands});
}

int OpeningsWindow::replayHours() const
{
    // The index follows the order of the entries in the range box, so RangeHours must list its
    // hours in the same order. With nothing selected the index is -1, which the clamp turns into
    // the first entry.
    return RangeHours[std::clamp(m_rangeBox->currentIndex(), 0, 2)];
}

qsizetype OpeningsWindow::rowCount() const
{
    return m_table->rowCount();
}

// Rebuilds the whole table from the controller's list, in its order. `m_ids` is refilled in the
// same pass, so that row n and id n stay the same opening.
void OpeningsWindow::refresh()
{
    const QList<Opening> openings = m_openings->listed();
    m_ids.clear();
    m_table->setRowCount(int(openings.size()));
    for (int row = 0; row < openings.size(); ++row) {
        const Opening &o = openings.at(row);
        m_ids << o.id;
        const OpeningPath &best = o.best();
        // An ended opening is measured to its end, one still open to its last path. Seconds are
        // cut to whole minutes: 2,870 seconds show as "47 min".
        const qint64 until = o.end.value_or(o.last);
        const QString length = QStringLiteral("%1 min").arg((until - o.start) / 60);
        const QStringList cells = {
            o.band,
            o.regions,
            utcText(o.start, QStringLiteral("yyyy-MM-dd HH:mm")),
            o.isOpen() ? QStringLiteral("open, ") + length : length,
            QString::number(o.paths.size()),
            QStringLiteral("%1 km %2-%3").arg(groupedNumber(best.km), best.tx, best.rx),
            QStringLiteral("%1 dB").arg(o.bestSnr())};
        for (int column = 0; column < cells.size(); ++column) {
            auto *item = new QTableWidgetItem(cells.at(column));
            // Open rows get a light green background, next to the "open, " in their length cell.
            if (o.isOpen())
                item->setBackground(QColor(220, 245, 220));
            // The table owns its items and deletes the one it replaces, so repeated refreshes
            // don't pile them up.
            m_table->setItem(row, column, item);
        }
    }
    m_table->resizeColumnsToContents();
}

void OpeningsWindow::showProgress(const ReplayProgress &progress)
{
    // A progress queued before the stop or the answer is not shown over them.
    if (m_stopButton->isEnabled())
        m_replaySummary->setText(progressText(progress));
}

void OpeningsWindow::closeEvent(QCloseEvent *event)
{
    // An enabled Stop means a replay is under way, so closing ends it. Its partial result still
    // arrives through `showReplay`, which replaces this text and enables Replay again.
    if (m_stopButton->isEnabled()) {
        m_stopButton->setEnabled(false);
        m_replaySummary->setText(QStringLiteral("Replay stopped: the window was closed"));
        emit replayStopRequested();
    }
    QWidget::closeEvent(event);
}

// Ends the running state for a complete, failed or stopped replay alike. Replay is enabled again
// nowhere else, so each request needs its answer to get here.
void OpeningsWindow::showReplay(const ReplayResult &result)
{
    m_replayButton->setEnabled(true);
    m_stopButton->setEnabled(false);
    // Sets the exact number of rows, so rows left from a longer earlier replay go away.
    m_replayTable->setRowCount(int(result.alerts.size()));
    for (int row = 0; row < result.alerts.size(); ++row) {
        const ReplayAlert &alert = result.alerts.at(row);
        m_replayTable->setItem(
            row, 0, new QTableWidgetItem(utcText(alert.time, QStringLiteral("yyyy-MM-dd HH:mm"))));
        m_replayTable->setItem(row, 1, new QTableWidgetItem(alert.text));
    }
    // Just the time column is fitted; the alert text has the stretched last column.
    m_replayTable->resizeColumnToContents(0);
    const QString summary = replaySummary(result);
    m_replaySummary->setText(summary);
}

} // namespace spotmira
