#pragma once

#include "receiver/received_spot.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractButton;
class QWidget;

namespace spotmira {

class CompareWindow;
class HistoryPanel;
struct InstallationConfig;

// Opens the Compare window from its button, made when first opened, and tells it where its
// sources are each time: the history file, the ClickHouse server chosen in the History
// window (else wspr.live, asked at its pace) and the own receivers' decodes.
class CompareLink : public QObject {
    Q_OBJECT
public:
    // `history` is the main window's history, none without one.
    CompareLink(int instance, HistoryPanel *history, const InstallationConfig &config,
                QAbstractButton &button, QWidget *parent);

    void open();
    CompareWindow *window() const;
    void setReceived(std::function<ReceivedSpots()> received);

private:
    int m_instance;
    QPointer<HistoryPanel> m_history;
    QString m_wsprLiveAddress;
    QWidget *m_parent;
    std::function<ReceivedSpots()> m_received;
    QPointer<CompareWindow> m_window;
};

} // namespace spotmira
