/*
 * Joins the history controller to the main window's grid and to a History window that is made on
 * first use. The constructor reads the days to keep and the server from the settings and hands
 * both to the controller. Successful fetches go from storeFetch() to that controller, which the
 * window shares for its charts. In the other direction, a point clicked in the window is looked up
 * in the grid's cells by gridCellOf(), and the cell found becomes the current one.
 */
#include "history_view/history_panel.h"

#include "acquisition/acquisition.h"
#include "history/history_controller.h"
#include "history_view/history_window.h"
#include "settings/password_protection.h"
#include "settings/server_address.h"
#include "settings/setting_keys.h"
#include "settings/settings_store.h"
#include "spots/band_table.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QPoint>

namespace spotmira {

HistoryPanel::HistoryPanel(int instance, const QString &folder, const QString &wsprLiveAddress,
                           QAbstractItemView *grid, QWidget *parent)
    : QObject(parent), m_instance(instance), m_wsprLiveAddress(wsprLiveAddress), m_grid(grid),
      m_parent(parent)
{
    SettingsStore store;
    const int days = SettingValues::load(store, instance).integer(u"WSPRHistoryDays");
    // A ClickHouse user or password stored in clear inside the address by an earlier version
    // is stored in its own fields (the password protected) from this start on.
    const PasswordProtection passwords(PasswordProtection::keyFileBeside(store.fileName()));
    const HistoryServer server = HistoryServer::load(store, passwords, instance);
    // The settings are written back only when the login was found inside the address, and synced
    // only when that save succeeds.
    if (server.storedInAddress && server.save(store, passwords, instance))
        store.sync();
    m_controller = new HistoryController(folder, days, this);
    m_controller->setServer(server.address, {server.user, server.password});
    connect(m_controller, &HistoryController::fileWritten, this, &HistoryPanel::fileWritten);
}

HistoryWindow *HistoryPanel::window() const
{
    return m_window;
}

void HistoryPanel::storeFetch(const FetchResult &result)
{
    if (result.ok)
        m_controller->storeFetch(result.spots, result.source);
}

void HistoryPanel::open(const QString &callSign)
{
    // m_window is a QPointer, so it reads as null once the window is destroyed, and the next
    // open() builds and connects a new one.
    if (!m_window) {
        m_window = new HistoryWindow(m_instance, m_controller, m_wsprLiveAddress, m_parent);
        connect(m_window, &HistoryWindow::logLine, this, &HistoryPanel::logLine);
        connect(m_window, &HistoryWindow::pointClicked, this, [this](const HistoryPoint &point) {
            if (!m_grid || !m_grid->model())
                return;
            // The QPoint holds the column in x and the row in y, while index() takes the row
            // first. A negative y means that no cell shows the point, and the selection stays as
            // it is.
            const QPoint cell = gridCellOf(*m_grid->model(), point);
            if (cell.y() < 0)
                return;
            const QModelIndex index = m_grid->model()->index(cell.y(), cell.x());
            m_grid->setCurrentIndex(index);
            m_grid->scrollTo(index);
        });
    }
    // The call goes in before show(), because showing the window makes it ask for charts with the
    // call in its field.
    m_window->setCallSign(callSign);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

QPoint HistoryPanel::gridCellOf(const QAbstractItemModel &cells, const HistoryPoint &point)
{
    const auto cell = [&cells](int row, int column) {
        return cells.index(row, column).data().toString().trimmed();
    };
    const QString time = QDateTime::fromSecsSinceEpoch(point.time, Qt::UTC)
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // The band table is asked in MHz: 14097100 Hz becomes 14.0971.
    const int column = BandTable::columnOf(double(point.hertz) / 1e6);
    // Row 0 holds the captions.
    for (int row = 1; row < cells.rowCount(); ++row) {
        if (cell(row, 0) == time && cell(row, 1).compare(point.txSign, Qt::CaseInsensitive) == 0 &&
            cell(row, 8).compare(point.rxSign, Qt::CaseInsensitive) == 0)
            return {1, row};
    }
    // The caption in row 0, column 1 tells which layout the grid has. In the all-bands layout the
    // time is not compared, so the topmost row with the transmitter's call in that band's column
    // is taken.
    const bool allBands = cell(0, 1) == BandTable::allBandsCaptions().value(1);
    for (int row = 1; allBands && row < cells.rowCount(); ++row) {
        if (cell(row, column).compare(point.txSign, Qt::CaseInsensitive) == 0)
            return {column, row};
    }
    return {-1, -1};
}

} // namespace spotmira
