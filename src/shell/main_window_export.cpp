// The main window's exports and companions: CSV export of the grid, the report and spots
// files in the text editor, the summary viewer and the two web links.
#include "shell/main_window.h"

#include "export/csv_export.h"
#include "platform/launcher.h"
#include "platform/program_locator.h"
#include "shell/top_bar.h"
#include "spots/text_file.h"
#include "view/message_box.h"
#include "view/spot_grid.h"
#include "view/spot_grid_model.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>

namespace spotmira {

// Connects the top bar's buttons to what leaves the window: the grid goes to a CSV file, two files
// open in the text editor, and a companion program receives the spots file. The two actions on the
// user's own spots share one path: they stop without a call sign or a list, write the spots file,
// and start the program only once that write has succeeded. The two links have no click connected
// here; their events reach the window's eventFilter.
void MainWindow::connectExports()
{
    connect(m_topBar->exportCsvButton, &QPushButton::clicked, this, &MainWindow::ExportGridCsv);
    connect(m_topBar->allSpotsButton, &QPushButton::clicked, this, &MainWindow::OpenAllSpotsReport);
    connect(m_topBar->mySpotsButton, &QPushButton::clicked, this, &MainWindow::OpenMySpots);
    connect(m_topBar->summaryButton, &QPushButton::clicked, this, &MainWindow::StartSummaryViewer);
    m_topBar->updateLink->installEventFilter(this);
    m_topBar->wsprnetLink->installEventFilter(this);
}

void MainWindow::ExportGridCsv()
{
    const QString name = unusedFileName(exportFileName(m_context.filePrefix, m_clock.nowLocal()));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const SpotGridModel &cells = *m_grid->cells();
    QVector<QStringList> rows;
    // Row 0 is exported as well, whereas mapInput starts at row 1 and leaves it out.
    for (int row = 0; row < cells.rowCount(); ++row)
        rows << cells.row(row);
    QString error;
    const bool written = TextFile::writeLines(name, csvLines(rows), &error);
    // Restored before either message opens, since the wait cursor would otherwise stay over the
    // dialog until it is closed.
    QApplication::restoreOverrideCursor();
    if (!written) {
        showMessage(this, QStringLiteral("File Export"), error);
        return;
    }
    showMessage(this, QStringLiteral("File Export"),
                QStringLiteral("Saved as ") + name + QStringLiteral(" in ") + QDir::currentPath());
}

void MainWindow::OpenAllSpotsReport()
{
    m_launcher.startDetached(m_textEditor, {m_context.reportCsvFile()});
}

// Uses m_mySpots without checking it, so callers must test the pointer first.
bool MainWindow::saveMySpotsShowingErrors()
{
    QString error;
    if (TextFile::writeLines(m_context.spotsFile(m_callSign), m_mySpots->lines(), &error))
        return true;
    showMessage(this, QStringLiteral("Spotmira"), error);
    return false;
}

void MainWindow::OpenMySpots()
{
    // The order of the tests matters: the list is checked before the save uses it, and the save
    // comes last so that the editor opens current data.
    if (m_callSign.isEmpty() || !m_mySpots || !saveMySpotsShowingErrors())
        return;
    m_launcher.startDetached(m_textEditor, {m_context.spotsFile(m_callSign)});
}

void MainWindow::StartSummaryViewer()
{
    if (m_callSign.isEmpty() || !m_mySpots || !saveMySpotsShowingErrors())
        return;
    // The spots file has been written even when no companion program is found; an empty path then
    // ends the action quietly.
    const QString program = findCompanionProgram(QStringLiteral("Spotmira_summary"));
    if (!program.isEmpty())
        m_launcher.startDetached(
            program, {QDir::current().absoluteFilePath(m_context.spotsFile(m_callSign))});
}

void MainWindow::OpenUpdateLink()
{
    // Without a configured download server there is nothing to open.
    if (m_config.downloadHost.isEmpty())
        return;
    m_launcher.openUrl(QStringLiteral("http://") + m_config.downloadHost +
                       QStringLiteral("/web/images/UserFiles/File/Spotmira/Spotmira.zip"));
}

void MainWindow::OpenWsprnetLink()
{
    const QString server = QStringLiteral("http://") + m_config.wsprnetHost;
    if (m_callSign.isEmpty())
        m_launcher.openUrl(server + QLatin1Char('/'));
    else
        m_launcher.openUrl(server +
                           QStringLiteral("/olddb?mode=html&band=all&limit=1000&findcall=") +
                           m_callSign + QStringLiteral("&findreporter=&sort=date"));
}

} // namespace spotmira
