/*
 * Enters the data folder, builds the services and the main window on the stack of main, and runs
 * the event loop until the program ends.
 */
#include "net/http_client.h"
#include "platform/address_source.h"
#include "platform/clock.h"
#include "platform/data_folder.h"
#include "platform/launcher.h"
#include "platform/termination_signals.h"
#include "platform/tone_output.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QtDebug>

int main(int argc, char *argv[])
{
    spotmira::HttpClient::initialiseLibrary();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Spotmira"));
    // A failure here is only a warning: the program goes on in whatever folder is current.
    if (const QString error = spotmira::enterDataFolder(); !error.isEmpty())
        qWarning("%s", qPrintable(error));

    // Declared before the window and so destroyed after it, which keeps the services alive as long
    // as the window can use them.
    const spotmira::SystemClock clock;
    const spotmira::SystemAddressSource addresses;
    spotmira::HttpClient http;
    spotmira::SystemLauncher launcher;
    spotmira::AlsaToneOutput tones;
    spotmira::MainWindow window(
        QCoreApplication::arguments(),
        {clock, addresses, http, launcher, tones, spotmira::InstallationConfig::load()});

    // A termination signal closes the window as its close button does.
    spotmira::TerminationSignals signals_;
    QObject::connect(&signals_, &spotmira::TerminationSignals::terminationRequested, &window,
                     [&window] { window.requestClose(); });

    window.show();
    return app.exec();
}
