#pragma once

#include "settings/control_bindings.h"

#include <QObject>

#include <functional>

class QMainWindow;

namespace spotmira {

class Acquisition;
class AlertController;
class DataFiles;
class FilterColumn;
class OpeningsController;
class SettingsStore;
class SetupPanel;
class SmtpAccount;
class SpotViewController;
class TopBar;
struct RunContext;

// The window's stored values: the controls bound to their keys, the controllers' own values,
// the band profiles, the run count, "/reset", and the setup panel that shows and saves them.
class SettingsBinder : public QObject {
    Q_OBJECT
public:
    struct Parts {
        QMainWindow &window;
        TopBar &topBar;
        FilterColumn &filters;
        SetupPanel &setup;
        SettingsStore &store;
        const RunContext &context;
        Acquisition &acquisition;
        SmtpAccount &smtp;
        AlertController &alerts;
        SpotViewController &spotView;
        DataFiles &files;
        // Sets the band selector's text without a band switch.
        std::function<void(const QString &)> setBandText;
        OpeningsController *openings = nullptr;
    };

    explicit SettingsBinder(const Parts &parts, QObject *parent = nullptr);

    // The run state (run count, e-mail counter, last alert sent, the beacon watch) is read
    // once, at start, and never rolled back.
    void loadRunState();
    int runCount() const { return m_runCount; }
    // Counts this start; true for the first start of this instance.
    bool countRun();

    void load();
    void save();
    // Deletes the values of the reset passes, written out at once.
    void reset();

    void saveBandProfile(const QString &band);
    void loadBandProfile(const QString &band);

    void openSetup();
    void acceptSetup();

signals:
    // Save/Close stored the panel's values.
    void setupAccepted();

private:
    void bindControls();
    void connectSetup();

    Parts m_parts;
    ControlBindings m_bindings;
    int m_runCount = 0;
};

} // namespace spotmira
