#pragma once

// Helpers shared by the tests that drive the real main window.
#include "history/history_controller.h"
#include "shell/main_window.h"
#include "spots/data_files.h"
#include "support/clean_settings.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>

namespace spotmira::testing {

// The control of a window by its form name.
template <typename T = QWidget> T *control(const QWidget &window, const char *formName)
{
    return window.findChild<T *>(QLatin1String(formName));
}

// Empties the test's working folder, makes it current and empties the settings store.
inline bool enterFreshFolder(const QTemporaryDir &dir)
{
    QDir(dir.path()).removeRecursively();
    if (!QDir().mkpath(dir.path()) || !QDir::setCurrent(dir.path()))
        return false;
    clearStoredSettings();
    return true;
}

// Waits until the window has made its first requests and none is under way.
inline bool waitUntilSettled(const MainWindow &window, int timeoutMs = 30000)
{
    return QTest::qWaitFor([&window] { return window.isSettled(); }, timeoutMs);
}

// Waits until the window's writes in the background (data files, the history file) are
// made: a folder is then remounted without a file being opened in it meanwhile.
inline bool waitForBackgroundWrites(const MainWindow &window)
{
    for (DataFiles *files : window.findChildren<DataFiles *>())
        files->finishWrites();
    for (HistoryController *history : window.findChildren<HistoryController *>()) {
        // The history thread takes its work in turn: this runs after every write asked for.
        auto done = std::make_shared<std::atomic_bool>(false);
        history->withStore([done](HistoryStore *) { done->store(true); });
        if (!QTest::qWaitFor([&done] { return done->load(); }, 30000))
            return false;
    }
    return true;
}

// A shown main window whose start-up has run, with its first update over. With
// `driveTicks` the one-second timer is stopped, so that the test runs the ticks itself.
inline std::unique_ptr<MainWindow> startedWindow(const QStringList &arguments,
                                                 const MainWindowServices &services,
                                                 bool driveTicks = true)
{
    auto window = std::make_unique<MainWindow>(arguments, services);
    if (driveTicks)
        control<QTimer>(*window, "Timer1")->stop();
    window->show();
    if (!QTest::qWaitFor([&window] { return window->isStarted(); }) || !waitUntilSettled(*window))
        return {};
    return window;
}

} // namespace spotmira::testing
