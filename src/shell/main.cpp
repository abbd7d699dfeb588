#include "platform/clock.h"
#include "platform/termination_signals.h"
#include "shell/main_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Spotmira"));

    spotmira::SystemClock clock;
    spotmira::MainWindow window(QCoreApplication::arguments(), clock);

    // A termination signal closes the window as its close button does.
    spotmira::TerminationSignals signals_;
    QObject::connect(&signals_, &spotmira::TerminationSignals::terminationRequested, &window,
                     [&window] { window.close(); });

    window.show();
    return app.exec();
}
