/*
 * Ties a button to one CompareWindow that is made on demand. A click runs open(), which hands the
 * window's controller the present history path and server before showing it. The receivers'
 * function is also held here, as it may be set before the window exists.
 */
#include "compare_view/compare_link.h"

#include "compare_view/compare_window.h"
#include "history/history_controller.h"
#include "history_view/history_panel.h"
#include "platform/installation_config.h"

#include <QAbstractButton>

namespace spotmira {

CompareLink::CompareLink(int instance, HistoryPanel *history, const InstallationConfig &config,
                         QAbstractButton &button, QWidget *parent)
    : QObject(parent), m_instance(instance), m_history(history),
      m_wsprLiveAddress(config.wsprLiveAddress), m_parent(parent)
{
    connect(&button, &QAbstractButton::clicked, this, &CompareLink::open);
}

CompareWindow *CompareLink::window() const
{
    return m_window;
}

void CompareLink::setReceived(std::function<ReceivedSpots()> received)
{
    m_received = std::move(received);
    if (m_window)
        m_window->controller().setReceived(m_received);
}

void CompareLink::open()
{
    // The QPointer turns null when the window is destroyed, so a later click makes a new one and
    // gives it the held function.
    if (!m_window) {
        m_window = new CompareWindow(m_instance, m_parent);
        m_window->controller().setReceived(m_received);
    }
    CompareController &controller = m_window->controller();
    HistoryController *history = m_history ? m_history->controller() : nullptr;
    controller.setHistoryPath(history ? history->path() : QString());
    if (history && !history->serverAddress().isEmpty())
        controller.setServer(history->serverAddress(), history->serverLogin(), 0);
    else
        controller.setServer(m_wsprLiveAddress, {}, CompareController::WsprLivePagePauseMs);
    // More receivers may have been heard since the window was last shown.
    m_window->offerReceiverIds();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace spotmira
