#include "platform/launcher.h"
#include "platform/termination_signals.h"
#include "settings/settings_store.h"
#include "summary/summary_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Spotmira_summary"));

    spotmira::SettingsStore store;
    spotmira::SystemLauncher launcher;
    spotmira::SummaryWindow window(store, launcher);
    spotmira::TerminationSignals signals_;
    QObject::connect(&signals_, &spotmira::TerminationSignals::terminationRequested, &window,
                     [&window] { window.close(); });
    window.show();
    return app.exec();
}
