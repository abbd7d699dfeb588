// The main window's part in the spot source choice and the own-beacon watch: the setup
// panel's two controls, their stored values, and the watch's alerts, which go the way of
// every alert (alert list and log, then the ten-second announcement).
#include "shell/main_window.h"

#include "platform/date_time_text.h"
#include "settings/settings_store.h"
#include "settings/setup_panel.h"

#include <QComboBox>
#include <QSpinBox>

namespace spotmira {

namespace {

const QString SourceSetting = QStringLiteral("WSPRSource");
const QString BeaconWatchSetting = QStringLiteral("WSPRBeaconWatch");

} // namespace

void MainWindow::connectSourceAndBeacon()
{
    connect(m_setup->beaconWatchBox, &QSpinBox::valueChanged, this,
            [this](int minutes) { m_beaconWatch.setMinutes(minutes); });
    // Minutes between 1 and 9 are below the watch's least: the box shows what is kept.
    connect(m_setup->beaconWatchBox, &QSpinBox::editingFinished, this, [this] {
        m_setup->beaconWatchBox->setValue(
            BeaconWatch::validMinutes(m_setup->beaconWatchBox->value()));
    });
}

SpotSource MainWindow::spotSource() const
{
    return SpotSource(m_setup->sourceSelector->currentIndex());
}

void MainWindow::loadSourceSettings()
{
    const int n = m_context.instance;
    const int source = m_store->integer(SourceSetting, n, 0);
    m_setup->sourceSelector->setCurrentIndex(
        source >= 0 && source < m_setup->sourceSelector->count() ? source : 0);
    m_setup->beaconWatchBox->setValue(
        BeaconWatch::validMinutes(m_store->integer(BeaconWatchSetting, n, 0)));
}

void MainWindow::saveSourceSettings()
{
    const int n = m_context.instance;
    m_store->setInteger(SourceSetting, n, m_setup->sourceSelector->currentIndex());
    m_store->setInteger(BeaconWatchSetting, n,
                        BeaconWatch::validMinutes(m_setup->beaconWatchBox->value()));
}

void MainWindow::watchBeacon(const SpotList *spots)
{
    const QDateTime utc = m_clock.nowUtc();
    if (spots) {
        const QString heardAgain = m_beaconWatch.takeSpots(*spots, utc);
        if (!heardAgain.isEmpty())
            raiseBeaconAlert(heardAgain);
    }
    const QString silence = m_beaconWatch.check(utc);
    if (!silence.isEmpty())
        raiseBeaconAlert(silence);
}

void MainWindow::raiseBeaconAlert(const QString &text)
{
    const QDateTime utc = m_clock.nowUtc();
    const QString line = DateTimeText::date(utc.date()) + QLatin1Char(' ') +
                         DateTimeText::shortTime(utc.time()) + QLatin1Char(',') + text;
    WriteLog(m_context.instanceText() + QStringLiteral(": Beacon watch: ") + text);
    m_alerts.add(line);
    SaveAlertLog();
    m_beaconAlert = line;
}

} // namespace spotmira
