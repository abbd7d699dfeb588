/*
 * Turns the acquisition's state into what the main window shows. Busy changes, lookup results and
 * schedule changes arrive through the signals connected in the constructor; fetch results, waits
 * and other news are handed in by calls. News goes into m_status first, and showStatus() then
 * copies its whole text to the label, so both steps are needed. m_waiting and m_fetchFailure carry
 * earlier trouble over to updateLamp(), so they are set before it runs.
 */
#include "shell/acquisition_view.h"

#include "acquisition/acquisition.h"
#include "acquisition/wspr_live.h"
#include "net/public_address.h"
#include "platform/clock.h"
#include "platform/date_time_text.h"
#include "shell/top_bar.h"
#include "view/controls.h"

#include <QLabel>
#include <QLineEdit>

namespace spotmira {

AcquisitionView::AcquisitionView(Acquisition &acquisition, TopBar &topBar, QLabel &statusLabel,
                                 const Clock &clock, QObject *parent)
    : QObject(parent), m_acquisition(acquisition), m_topBar(topBar), m_statusLabel(statusLabel),
      m_clock(clock)
{
    connect(&m_acquisition, &Acquisition::busyChanged, this, &AcquisitionView::updateLamp);
    // The flag is dropped: showLookup() takes an empty failure text as success.
    connect(&m_acquisition, &Acquisition::lookupFinished, this,
            [this](bool, const QString &failure) { showLookup(failure); });
    connect(&m_acquisition, &Acquisition::scheduleChanged, this, &AcquisitionView::showSchedule);
}

void AcquisitionView::showPublicAddress()
{
    m_topBar.addressLabel->setText(addressLabelText(m_acquisition.publicAddress(), m_showAddress));
}

// Expects result.spots to be set whenever result.ok is true, as its size is read without a check.
void AcquisitionView::showFetch(const FetchResult &result)
{
    const QDateTime now = m_clock.nowLocal();
    const QTime utc = m_clock.nowUtc().time();
    m_fetchFailure = result.failure;
    // Any fetch result ends the wait; a reason left here would outrank this fetch's own failure in
    // updateLamp().
    m_waiting.clear();
    m_status.fetchWaiting({});
    if (result.ok) {
        // An unparsed listing leaves the old number in the entries box, while the status line
        // still gets the size.
        if (result.parsed)
            m_topBar.entriesBox->setText(QString::number(result.spots->size()));
        m_topBar.lastUpdateBox->setText(DateTimeText::longTime(now.time()));
        m_status.fetchSucceeded(utc, result.spots->size(), WsprLive::sourceName(result.source),
                                result.wsprnetFailure);
    } else {
        // Times in the status line are UTC here, unlike the local times in the boxes.
        m_status.fetchFailed(utc, result.failure, m_acquisition.nextUpdate().toUTC().time());
    }
    updateLamp();
    showStatus();
}

void AcquisitionView::showWaiting(const QString &reason)
{
    m_waiting = reason;
    m_status.fetchWaiting(reason);
    updateLamp();
    showStatus();
}

void AcquisitionView::updateLamp()
{
    // The first text found wins: the lookup's failure, then the waiting reason, then the last
    // fetch's failure.
    QString failure = m_acquisition.lookupFailure();
    if (failure.isEmpty())
        failure = !m_waiting.isEmpty() ? m_waiting : m_fetchFailure;
    // Without lookups ("/noip") no address is ever known, and none is missing.
    const bool addressKnown = isUsablePublicAddress(m_acquisition.publicAddress()) ||
                              (!m_acquisition.looksUpAddress() && !m_acquisition.isOffLine());
    const LampLook look =
        lampLook(m_acquisition.isFetching(), m_acquisition.isBusy(), addressKnown, failure);
    QWidget *lamp = m_topBar.connectivityLamp;
    // A look without a valid colour takes the bar's button colour, so the colour of an earlier
    // state does not linger.
    controls::setBackground(
        lamp, look.colour.isValid() ? look.colour : m_topBar.palette().color(QPalette::Button));
    lamp->update();
    lamp->setToolTip(look.hint);
    lamp->setVisible(look.visible);
}

void AcquisitionView::showSchedule()
{
    const QDateTime next = m_acquisition.nextUpdate();
    if (next.isValid())
        m_topBar.nextUpdateBox->setText(DateTimeText::longTime(next.time()));
}

void AcquisitionView::showLookup(const QString &failure)
{
    m_status.lookupFinished(failure);
    if (failure.isEmpty()) {
        // A lookup that worked ends the wait but keeps m_fetchFailure, so a failed fetch still
        // counts for the lamp until the next result.
        m_waiting.clear();
        m_status.fetchWaiting({});
    }
    updateLamp();
    showPublicAddress();
    showStatus();
}

void AcquisitionView::showFileWrite(const QString &path, const QString &error)
{
    m_status.fileWritten(path, error);
    showStatus();
}

void AcquisitionView::showAlert(const QTime &at, const QString &alert)
{
    m_status.alertAnnounced(at, alert);
    showStatus();
}

void AcquisitionView::showEmailResult(const QTime &at, const QString &error)
{
    // A success passes a null time, as there is no failure to date.
    m_status.emailFailed(error.isEmpty() ? QTime() : at, error);
    showStatus();
}

void AcquisitionView::showPushResult(const QTime &at, const QString &channel, const QString &error)
{
    m_status.pushFinished(at, channel, error);
    showStatus();
}

void AcquisitionView::showStartFailure(const QString &program, const QString &file)
{
    m_status.startFailed(program, file);
    showStatus();
}

void AcquisitionView::showReach(const QString &text, const QString &toolTip)
{
    m_status.reachCounted(text);
    m_statusLabel.setToolTip(toolTip);
    showStatus();
}

void AcquisitionView::showStatus()
{
    m_statusLabel.setText(m_status.text());
}

QString AcquisitionView::statusText() const
{
    return m_statusLabel.text();
}

} // namespace spotmira
