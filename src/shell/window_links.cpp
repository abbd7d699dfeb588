/*
 * Creates the push, receiver and compare parts in that order, because the later ones are wired to
 * the earlier: reach alerts go from the receivers to the push channels, and the compare part asks
 * the receivers' hub for decodes.
 */
#include "shell/window_links.h"

#include "compare_view/compare_link.h"
#include "platform/installation_config.h"
#include "settings/setting_keys.h"
#include "shell/main_window.h"
#include "shell/map_link.h"
#include "shell/push_link.h"
#include "shell/receiver_link.h"

namespace spotmira {

ReceiverLink *linkWindowParts(MainWindow &window, HistoryPanel &history,
                              const InstallationConfig &config, QAbstractButton &compareButton)
{
    auto *push = new PushLink(window);
    const MainWindow *owner = &window;
    SettingsStore *store = &window.settingsStore();
    const int instance = window.context().instance;
    // The callbacks can run after this function returns, so they hold copied pointers and the
    // instance number; the grid is loaded afresh at each call.
    auto *receivers = new ReceiverLink(
        {window.clock(), window.spotView(), history, window.openings(), window.acquisition(),
         window.alertController(), window.acquisitionView(), window.ticker(), window.setupPanel(),
         [owner](const QString &line) { owner->log(line); },
         // The map's My grid, as it stores it.
         [store, instance] { return SettingValues::load(*store, instance).text(u"WSPRMyGrid"); },
         config.pskReporterMqttHost, config.caFile, &window});
    QObject::connect(&window.mapLink(), &MapLink::myGridChanged, receivers,
                     &ReceiverLink::useReporter);
    QObject::connect(receivers, &ReceiverLink::reachAlert, push,
                     [push](const ReachAlert &alert) { push->ownReceiverAlert(alert.text()); });
    auto *compare =
        new CompareLink(window.context().instance, &history, config, compareButton, &window);
    // Only the hub's address is captured, so each call reads the decodes of that moment; the hub
    // must outlive those calls.
    compare->setReceived([hub = &receivers->hub()] { return hub->decodes(); });
    return receivers;
}

} // namespace spotmira
