#pragma once

#include "view/status_line.h"

#include <QObject>

class QLabel;

namespace spotmira {

class Acquisition;
class Clock;
class TopBar;
struct FetchResult;

// Shows the acquisition's state: the connectivity lamp, the entries, update and address
// boxes, and the status line, which also carries file, alert and e-mail news.
class AcquisitionView : public QObject {
    Q_OBJECT
public:
    AcquisitionView(Acquisition &acquisition, TopBar &topBar, QLabel &statusLabel,
                    const Clock &clock, QObject *parent = nullptr);

    // "/noip" hides the address.
    void setShowAddress(bool show) { m_showAddress = show; }
    void showPublicAddress();
    void showFetch(const FetchResult &result);
    void updateLamp();
    // Fetches wait for the network or the address check: said in the status line and by a
    // red lamp until a lookup or fetch works.
    void showWaiting(const QString &reason);
    // An empty error: the file was written.
    void showFileWrite(const QString &path, const QString &error);
    void showAlert(const QTime &at, const QString &alert);
    void showEmailResult(const QTime &at, const QString &error);
    // A push channel's send: an empty error clears its failure.
    void showPushResult(const QTime &at, const QString &channel, const QString &error);
    // A program started for the user could not be (empty: the last one could).
    void showStartFailure(const QString &program, const QString &file);
    // How many of the receiver's decodes reached WSPRnet, in the status line; the tool tip
    // tells more.
    void showReach(const QString &text, const QString &toolTip);
    QString statusText() const;

private:
    void showSchedule();
    void showLookup(const QString &failure);
    void showStatus();

    Acquisition &m_acquisition;
    TopBar &m_topBar;
    QLabel &m_statusLabel;
    const Clock &m_clock;
    StatusLine m_status;
    QString m_fetchFailure;
    QString m_waiting;
    bool m_showAddress = true;
};

} // namespace spotmira
