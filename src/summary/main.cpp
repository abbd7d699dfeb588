/*
 * Shows the summary window, opens a spots file in it if the command line names one, and runs the
 * event loop.
 */
#include "platform/data_folder.h"
#include "platform/launcher.h"
#include "platform/termination_signals.h"
#include "settings/settings_store.h"
#include "summary/summary_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QtDebug>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Spotmira_summary"));
    // A spots file named on the command line is read before the data folder is entered.
    const QStringList arguments = QCoreApplication::arguments();
    // Made absolute now, so a later change of working directory cannot alter which file a relative
    // path names; without an argument it stays empty.
    const QString spotsFile =
        arguments.size() > 1 ? QFileInfo(arguments.at(1)).absoluteFilePath() : QString();
    if (const QString error = spotmira::enterDataFolder(); !error.isEmpty())
        qWarning("%s", qPrintable(error));

    // Declared before the window that is handed it, so destroyed after it.
    spotmira::SettingsStore store;
    spotmira::SystemLauncher launcher;
    spotmira::SummaryWindow window(store, launcher);
    spotmira::TerminationSignals signals_;
    // Qt by default ends the event loop when the last window closes, so main still returns
    // normally.
    QObject::connect(&signals_, &spotmira::TerminationSignals::terminationRequested, &window,
                     [&window] { window.close(); });
    window.show();
    if (!spotsFile.isEmpty())
        window.openPath(spotsFile);
    return app.exec();
}
