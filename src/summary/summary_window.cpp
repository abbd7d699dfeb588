/*
 * Shows a spots file as a table with totals, sorts it on heading clicks and writes it out as text.
 * openFile gets a path and hands it to openPath, which reads the bytes, has a SummaryBuilder work
 * through them and passes it to showSummary to fill the grid and boxes. Mouse events reach the
 * window through eventFilter, and the column they store decides what is highlighted, sorted and
 * used in the export's name. Sorting and export read their rows back from the grid. The window's
 * place is loaded on construction and saved on closing.
 */
#include "summary/summary_window.h"

#include "platform/launcher.h"
#include "settings/setting_keys.h"
#include "settings/settings_store.h"
#include "spots/band_table.h"
#include "spots/text_file.h"
#include "view/controls.h"
#include "view/message_box.h"
#include "view/spot_grid.h"
#include "view/spot_grid_model.h"
#include "view/window_icon.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace spotmira {

namespace {

QLineEdit *box(const QString &name, const QString &hint = {})
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setToolTip(hint);
    return edit;
}

// Zero becomes an empty text, so a band without reports shows a blank total rather than "0".
QString countText(int count)
{
    return count == 0 ? QString() : QString::number(count);
}

// An empty string stands for a cancelled dialog, and openFile then stops. The filter lists only
// names that end in "-spots.txt".
QString chooseSpotsFile(QWidget *parent)
{
    QFileDialog dialog(parent, QStringLiteral("Open File"), QString(),
                       QStringLiteral("*.txt (*-spots.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

// A summary's rows as the grid shows them: in the file's order of spotters, or sorted by
// spotter, each row's texts made when the grid shows or reads it.
class SummaryRows : public GridRowSource {
public:
    SummaryRows(SummaryBuilder summary, bool bySpotter) : m_summary(std::move(summary))
    {
        // Reads the member, because the parameter has been moved from by now. Without this step
        // m_order stays empty, which cell takes as the file's own order.
        if (bySpotter)
            m_order = m_summary.rowsBySpotter();
    }

    const SummaryBuilder &summary() const { return m_summary; }
    int rowCount() const override { return m_summary.rowCount(); }
    QString cell(int column, int row) const override
    {
        // The builder takes the row first and the column second, the reverse of this interface.
        // With m_order {2, 0, 1}, row 0 shows the builder's row 2.
        return m_summary.cell(m_order.empty() ? row : m_order.at(size_t(row)), column);
    }

private:
    SummaryBuilder m_summary;
    std::vector<int> m_order;
};

} // namespace

// Keeps references to the store and the launcher, so both must outlive the window.
SummaryWindow::SummaryWindow(SettingsStore &store, Launcher &launcher, QWidget *parent)
    : QMainWindow(parent), m_store(store), m_launcher(launcher), m_chooseFile(chooseSpotsFile)
{
    setObjectName(QStringLiteral("SummaryForm"));
    setWindowTitle(QStringLiteral("Spotmira Summary for MySpots data file"));
    setWindowIcon(desktopIcon(QStringLiteral("spotmira-summary")));
    buildControls();
    // The place is one of the key table's shared rows, read as every stored value is.
    const SettingValues placement = SettingValues::load(m_store, SettingsStore::Shared);
    move(placement.integer(u"SpotmiraSLeft"), placement.integer(u"SpotmiraSTop"));
    resize(placement.integer(u"SpotmiraSWidth"), placement.integer(u"SpotmiraSHeight"));
}

void SummaryWindow::buildControls()
{
    auto *client = new QWidget(this);
    setCentralWidget(client);
    auto *layout = new QVBoxLayout(client);

    m_fileLabel = new QLabel(QStringLiteral("Filename..."));
    m_fileLabel->setToolTip(
        QStringLiteral("This is the filename of the data file to be processed."));
    layout->addWidget(m_fileLabel);

    auto *counts = new QHBoxLayout;
    m_recordsBox = box(QStringLiteral("recordsBox"));
    m_uniqueCallsBox = box(QStringLiteral("uniqueCallsBox"));
    m_currentCallBox = box(QStringLiteral("currentCallBox"));
    for (const auto &[caption, edit] : {std::pair{"Records", m_recordsBox},
                                        {"Unique Calls", m_uniqueCallsBox},
                                        {"Current C/S", m_currentCallBox}}) {
        auto *name = new QLabel(QLatin1String(caption));
        name->setBuddy(edit);
        counts->addWidget(name);
        counts->addWidget(edit);
    }
    counts->addStretch();
    layout->addLayout(counts);

    auto *actions = new QHBoxLayout;
    m_openButton = new QPushButton(QStringLiteral("Open File"));
    m_openButton->setObjectName(QStringLiteral("openFileButton"));
    m_openButton->setToolTip(
        QStringLiteral("Open the data file created by Spotmira and process it"));
    m_saveButton = new QPushButton(QStringLiteral("Save Summary File"));
    m_saveButton->setObjectName(QStringLiteral("saveSummaryButton"));
    m_saveButton->setToolTip(QStringLiteral("Export the summary data to file suitable for use "
                                            "with spreadsheet software (.CSV structure)."));
    m_sortByCallBox = new QCheckBox(QStringLiteral("Sort by C/S when loaded"));
    m_sortByCallBox->setObjectName(QStringLiteral("sortByCallBox"));
    m_sortByCallBox->setChecked(true);
    m_autoOpenBox = new QCheckBox(QStringLiteral("AutoOpen"));
    m_autoOpenBox->setObjectName(QStringLiteral("autoOpenBox"));
    m_autoOpenBox->setChecked(true);
    for (QWidget *widget :
         {static_cast<QWidget *>(m_openButton), static_cast<QWidget *>(m_saveButton),
          static_cast<QWidget *>(m_sortByCallBox), static_cast<QWidget *>(m_autoOpenBox)})
        actions->addWidget(widget);
    actions->addStretch();
    layout->addLayout(actions);

    m_exportLabel = new QLabel;
    m_exportLabel->setObjectName(QStringLiteral("exportLabel"));
    layout->addWidget(m_exportLabel);

    m_grid = new SpotGrid;
    m_grid->setObjectName(QStringLiteral("summaryGrid"));
    m_grid->setToolTip(QStringLiteral(
        "The data is summarised in this table and can be sorted by clicking on the lable tab - "
        "some columns have extra single or double click options."));
    m_grid->cells()->setSize(SummaryColumn::Count, 6);
    m_grid->setColumnWidth(0, 80);
    for (int column = 1; column <= SummaryColumn::Error; ++column)
        m_grid->setColumnWidth(column, 35);
    m_grid->setColumnWidth(SummaryColumn::Grid, 45);
    m_grid->setColumnWidth(SummaryColumn::Km, 45);
    // The styler reads m_selectedColumn when it is called, so after a change of the selection a
    // viewport update is enough to move the highlight. Row 0 is tested first, which keeps the
    // heading's colours in the selected column as well.
    m_grid->setStyler([this](int column, int row) {
        CellStyle style;
        style.background = QColor(Qt::white);
        style.text = QColor(Qt::black);
        if (row == 0) {
            style.background = QColor(192, 220, 192);
            style.bold = true;
        } else if (column == m_selectedColumn) {
            style.background = QColor(255, 251, 240);
            style.text = QColor(Qt::blue);
            style.bold = true;
        }
        return style;
    });
    // The grid's mouse events arrive at its viewport, so the filter goes there and not on the grid
    // itself. m_grid has to be set by now, since eventFilter reads it for every event.
    m_grid->viewport()->installEventFilter(this);
    layout->addWidget(m_grid, 1);

    auto *totals = new QGridLayout;
    totals->addWidget(new QLabel(QStringLiteral("TOTALS")), 1, 0);
    // Each band's total under its selector text.
    QStringList labels(BandTable::SummaryBands);
    // Summary columns count from 1 here: a band in column 1 labels box 0. A band with 0 or less
    // has no summary column and is passed over.
    for (const Band &entry : Bands) {
        if (entry.summaryColumn > 0)
            labels[entry.summaryColumn - 1] =
                QString::fromLatin1(entry.selector.data(), qsizetype(entry.selector.size()));
    }
    labels << QStringLiteral("Errors");
    // Box i shows the total of column i + 1, as column 0 holds the spotter. The label list must
    // reach index 14, and "Errors" lands there only while BandTable::SummaryBands is 14.
    for (int i = 0; i < 15; ++i) {
        const QString hint =
            i == 13   ? QStringLiteral("Total reports for 70CM")
            : i == 14 ? QStringLiteral("Total reports that have a bad data value for frequency")
                      : QStringLiteral("Total reports for ") + summaryHeadings().at(i + 1);
        m_totalBoxes[i] = box(QStringLiteral("total%1").arg(i + 1), hint);
        // Room for five digits in the font in use.
        m_totalBoxes[i]->setMaximumWidth(
            m_totalBoxes[i]->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 8);
        auto *band = new QLabel(labels.at(i));
        band->setBuddy(m_totalBoxes[i]);
        totals->addWidget(band, 0, i + 1);
        totals->addWidget(m_totalBoxes[i], 1, i + 1);
    }
    layout->addLayout(totals);

    auto *between = new QHBoxLayout;
    m_firstEntryBox = box(QStringLiteral("firstEntryBox"),
                          QStringLiteral("Time and date of 1st entry in data file"));
    m_lastEntryBox = box(QStringLiteral("lastEntryBox"),
                         QStringLiteral("Time and date of last entry in data file"));
    auto *betweenCaption = new QLabel(QStringLiteral("Between:"));
    betweenCaption->setBuddy(m_firstEntryBox);
    between->addWidget(betweenCaption);
    between->addWidget(m_firstEntryBox);
    between->addWidget(m_lastEntryBox);
    between->addStretch();
    layout->addLayout(between);

    controls::nameForAccessibility(this);
    connect(m_openButton, &QPushButton::clicked, this, &SummaryWindow::openFile);
    connect(m_saveButton, &QPushButton::clicked, this, &SummaryWindow::exportSummary);
}

// Row 0, the headings, is left out, so entry 0 of the result is grid row 1. The result is a copy:
// changes to it reach the grid only through setDataRows.
QVector<QStringList> SummaryWindow::dataRows() const
{
    QVector<QStringList> rows;
    const SpotGridModel &cells = *m_grid->cells();
    for (int row = 1; row < cells.rowCount(); ++row)
        rows << cells.row(row);
    return rows;
}

void SummaryWindow::setDataRows(const QVector<QStringList> &rows)
{
    m_grid->cells()->replaceDataRows(rows);
}

// Blanks the cells but keeps the number of rows. Each row must have at least SummaryColumn::Error
// + 1 cells, because row[column] does not extend the list.
void SummaryWindow::clearSummary()
{
    QVector<QStringList> rows = dataRows();
    for (QStringList &row : rows) {
        for (int column = 0; column <= SummaryColumn::Error; ++column)
            row[column].clear();
    }
    setDataRows(rows);
    for (QLineEdit *total : m_totalBoxes)
        total->clear();
    m_firstEntryBox->clear();
    m_lastEntryBox->clear();
}

void SummaryWindow::openFile()
{
    m_selectedColumn = 0;
    const QString path = m_chooseFile(this);
    if (path.isEmpty())
        return;
    openPath(path);
}

// Clears the table before reading, so when the file cannot be read, the former file's band counts
// do not stay behind the message.
void SummaryWindow::openPath(const QString &path)
{
    m_selectedColumn = 0;
    clearSummary();
    QString error;
    const auto bytes = TextFile::readBytes(path, &error);
    if (!bytes) {
        showMessage(this, QStringLiteral("Spotmira Summary"), error);
        return;
    }
    const SummaryRecords records(*bytes);
    if (records.isEmpty()) {
        // An empty file shows an empty summary: nothing of the previous file may stay.
        showSummary(SummaryBuilder());
        return;
    }

    // Override cursors stack, so this call needs exactly one restoreOverrideCursor; a return added
    // between the two would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SummaryBuilder summary;
    // Show progress about 30 times a second; painting after every record would cost more
    // than the work itself.
    QElapsedTimer sincePaint;
    sincePaint.start();
    // The callback reads `summary` while build is still at work on it, so these are interim
    // figures. The event loop does not run meanwhile, so setText alone would show nothing until
    // the end; repaint draws at once. Records that fall within the last 33 ms go unshown here, but
    // showSummary writes the final figures.
    summary.build(records, [&](int index) {
        if (sincePaint.elapsed() < 33)
            return;
        sincePaint.restart();
        m_recordsBox->setText(QString::number(index + 1));
        m_currentCallBox->setText(summary.currentCall());
        m_uniqueCallsBox->setText(QString::number(summary.uniqueCalls()));
        m_recordsBox->repaint();
        m_currentCallBox->repaint();
        m_uniqueCallsBox->repaint();
    });
    showSummary(std::move(summary));
    QApplication::restoreOverrideCursor();
}

void SummaryWindow::showSummary(SummaryBuilder summary)
{
    m_grid->cells()->setSize(SummaryColumn::Count, 1);
    for (int column = 0; column < SummaryColumn::Count; ++column)
        m_grid->cells()->setCell(column, 0, summaryHeadings().at(column));
    // From here on the data lives in `rows`; the parameter has been moved from, so totals and
    // counts are read through `shown`. The check box is read only at this point, so ticking it
    // later changes nothing until the next file.
    auto rows = std::make_shared<SummaryRows>(std::move(summary), m_sortByCallBox->isChecked());
    const SummaryBuilder &shown = rows->summary();
    m_grid->cells()->showDataRows(rows);
    for (int i = 0; i < 15; ++i)
        m_totalBoxes[i]->setText(countText(shown.totals()[i]));
    m_recordsBox->setText(QString::number(shown.records()));
    m_uniqueCallsBox->setText(QString::number(shown.uniqueCalls()));
    m_currentCallBox->setText(shown.currentCall());
    m_firstEntryBox->setText(shown.firstEntry());
    m_lastEntryBox->setText(shown.lastEntry());
    m_grid->viewport()->update();
}

bool SummaryWindow::selectedColumnHasData() const
{
    for (const QStringList &row : dataRows()) {
        if (!row.value(m_selectedColumn).isEmpty())
            return true;
    }
    return false;
}

// The press only stores the cell and redraws. Sorting waits for releaseCell, which uses the cell
// stored here and not the place of the release.
void SummaryWindow::pressCell(int column, int row)
{
    m_selectedColumn = column;
    m_pressedRow = row;
    m_grid->viewport()->update();
}

void SummaryWindow::releaseCell()
{
    // Only a press in heading row 0 sorts. A column with no text in any data row is left alone,
    // and so is the sorter's direction.
    if (m_pressedRow != 0 || !selectedColumnHasData())
        return;
    QVector<QStringList> rows = dataRows();
    // Sorts a copy. When a cell is no whole number, the copy is dropped, the grid keeps its order
    // and the message quotes the cell.
    if (const auto bad = m_sorter.sortByHeading(rows, m_selectedColumn)) {
        showMessage(this, QStringLiteral("Spotmira Summary"),
                    QStringLiteral("'%1' is not a valid integer value").arg(*bad));
        return;
    }
    setDataRows(rows);
}

bool SummaryWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const QModelIndex cell =
                m_grid->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            // A press outside the cells gives an invalid index, whose column is -1; it must not
            // become the selected column.
            if (cell.isValid())
                pressCell(cell.column(), cell.row());
        } else if (event->type() == QEvent::MouseButtonRelease) {
            releaseCell();
        }
    }
    // The base class returns false, so the grid still handles the event itself.
    return QMainWindow::eventFilter(watched, event);
}

void SummaryWindow::exportSummary()
{
    if (m_grid->cells()->rowCount() == 0 || !selectedColumnHasData()) {
        showMessage(this, QStringLiteral("Nothing to do !"),
                    QStringLiteral("No spots data in this column so no data to save to file.."));
        return;
    }
    // The selected column gives the file its name, but the lines written below hold the cells of
    // every column.
    const QString name = summaryExportName(m_selectedColumn);
    m_exportLabel->setText(QStringLiteral("Exported as: ") + name);
    m_exportLabel->repaint();
    QStringList totals;
    for (const QLineEdit *total : m_totalBoxes)
        totals << total->text();
    // The heading row goes along first; summaryExportLines writes headings of its own and leaves
    // out a row that contains "Spotter".
    QVector<QStringList> rows{m_grid->cells()->row(0)};
    rows += dataRows();
    QString error;
    if (!TextFile::writeLines(name,
                              summaryExportLines(rows, totals, m_recordsBox->text(),
                                                 m_uniqueCallsBox->text(), m_firstEntryBox->text(),
                                                 m_lastEntryBox->text()),
                              &error)) {
        showMessage(this, QStringLiteral("Spotmira Summary"), error);
        return;
    }
    // Reached only after a successful write. The name has no folder, so xdg-open has to start in
    // the same working directory to find the file.
    if (m_autoOpenBox->isChecked())
        m_launcher.startDetached(QStringLiteral("xdg-open"), {name});
}

void SummaryWindow::closeEvent(QCloseEvent *event)
{
    SettingValues placement;
    // x() and y() include the window frame just as move does, while width() and height() leave it
    // out as resize does. Mixing in values from geometry() would shift the window by the frame
    // each time it is opened.
    placement.setInteger(u"SpotmiraSLeft", x());
    placement.setInteger(u"SpotmiraSTop", y());
    placement.setInteger(u"SpotmiraSWidth", width());
    placement.setInteger(u"SpotmiraSHeight", height());
    placement.save(m_store, SettingsStore::Shared);
    m_store.sync();
    QMainWindow::closeEvent(event);
}

} // namespace spotmira
