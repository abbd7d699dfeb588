/*
 * Turns clicks on the top bar's export buttons and its two link labels into files written,
 * programs started and web pages opened. connectTopBar wires both kinds of control: the buttons
 * reach their methods by signal, the labels through eventFilter. The user's own spots pass through
 * saveMySpotsForUser before a program gets the path of their file, and a failed save ends the
 * action there. Files meant for the text editor go through openInEditor, which tells the outcome
 * of the start by a signal.
 */
#include "shell/export_actions.h"

#include "export/csv_export.h"
#include "platform/clock.h"
#include "platform/installation_config.h"
#include "platform/launcher.h"
#include "platform/program_locator.h"
#include "shell/top_bar.h"
#include "spots/run_context.h"
#include "spots/text_file.h"
#include "view/message_box.h"
#include "view/spot_grid.h"
#include "view/spot_grid_model.h"
#include "view/spot_view_controller.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace spotmira {

ExportActions::ExportActions(const RunContext &context, const InstallationConfig &config,
                             const Clock &clock, Launcher &launcher, SpotViewController &spotView,
                             SpotGrid &grid, QWidget &window, QObject *parent)
    : QObject(parent), m_context(context), m_config(config), m_clock(clock), m_launcher(launcher),
      m_spotView(spotView), m_grid(grid), m_window(window)
{
}

void ExportActions::connectTopBar(TopBar &topBar)
{
    connect(topBar.exportCsvButton, &QPushButton::clicked, this, &ExportActions::exportGridCsv);
    connect(topBar.allSpotsButton, &QPushButton::clicked, this, &ExportActions::openAllSpotsReport);
    connect(topBar.mySpotsButton, &QPushButton::clicked, this, &ExportActions::openMySpots);
    connect(topBar.summaryButton, &QPushButton::clicked, this, &ExportActions::startSummaryViewer);
    m_updateLink = topBar.updateLink;
    m_wsprnetLink = topBar.wsprnetLink;
    // A label has no clicked signal, so this object watches its events; the pointers kept above
    // tell eventFilter which link was hit.
    topBar.updateLink->installEventFilter(this);
    topBar.wsprnetLink->installEventFilter(this);
}

bool ExportActions::eventFilter(QObject *watched, QEvent *event)
{
    // The links are labels: a click is the release over them.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_updateLink)
            openUpdateLink();
        else if (watched == m_wsprnetLink)
            openWsprnetLink();
    }
    // The release is passed on, so the label still does its own handling of it.
    return QObject::eventFilter(watched, event);
}

void ExportActions::exportGridCsv()
{
    const QString name = unusedFileName(exportFileName(m_context.filePrefix, m_clock.nowLocal()));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const SpotGridModel &cells = *m_grid.cells();
    QVector<QStringList> rows;
    // The rows come from the grid's model, not from the last listing. An empty model gives no
    // rows, and the file is written all the same.
    for (int row = 0; row < cells.rowCount(); ++row)
        rows << cells.row(row);
    QString error;
    const bool written = TextFile::writeLines(name, csvLines(rows), &error);
    // Restored before either message box, because the override cursor holds for the whole
    // application and would stay over the box.
    QApplication::restoreOverrideCursor();
    if (!written) {
        showMessage(&m_window, QStringLiteral("File Export"), error);
        return;
    }
    showMessage(&m_window, QStringLiteral("File Export"),
                QStringLiteral("Saved as ") + name + QStringLiteral(" in ") + QDir::currentPath());
}

void ExportActions::openInEditor(const QString &file)
{
    const bool started = m_launcher.startDetached(m_textEditor, {file});
    // Also emitted after a successful start, so a receiver must test the program for being empty
    // before it shows a failure.
    emit startFailed(started ? QString() : m_textEditor, file);
}

void ExportActions::openAllSpotsReport()
{
    openInEditor(m_context.reportCsvFile());
}

bool ExportActions::saveMySpotsForUser()
{
    // Without a call sign or a spots list there is nothing to save: false is returned with no
    // message, and the callers open nothing.
    if (m_spotView.callSign().isEmpty() || !m_spotView.mySpots())
        return false;
    QString error;
    if (m_spotView.saveMySpots(true, &error))
        return true;
    showMessage(&m_window, QStringLiteral("Spotmira"), error);
    return false;
}

void ExportActions::openMySpots()
{
    if (saveMySpotsForUser())
        openInEditor(m_context.spotsFile(m_spotView.callSign()));
}

void ExportActions::startSummaryViewer()
{
    if (!saveMySpotsForUser())
        return;
    const QString program = findCompanionProgram(QStringLiteral("Spotmira_summary"));
    // The path is made absolute against the current folder, so the viewer finds the file whatever
    // its own working folder is.
    if (!program.isEmpty())
        m_launcher.startDetached(program, {QDir::current().absoluteFilePath(
                                              m_context.spotsFile(m_spotView.callSign()))});
}

void ExportActions::openUpdateLink()
{
    // Without a configured download server there is nothing to open.
    if (m_config.downloadHost.isEmpty())
        return;
    m_launcher.openUrl(QStringLiteral("http://") + m_config.downloadHost +
                       QStringLiteral("/web/images/UserFiles/File/Spotmira/Spotmira.zip"));
}

void ExportActions::openWsprnetLink()
{
    const QString server = QStringLiteral("http://") + m_config.wsprnetHost;
    const QString call = m_spotView.callSign();
    // The call is percent-encoded, as a slash or other special character could upset the query:
    // K1ABC/P becomes K1ABC%2FP.
    if (call.isEmpty())
        m_launcher.openUrl(server + QLatin1Char('/'));
    else
        m_launcher.openUrl(server +
                           QStringLiteral("/olddb?mode=html&band=all&limit=1000&findcall=") +
                           QString::fromLatin1(QUrl::toPercentEncoding(call)) +
                           QStringLiteral("&findreporter=&sort=date"));
}

} // namespace spotmira
