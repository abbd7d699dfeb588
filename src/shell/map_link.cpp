/*
 * Keeps one map window in step with the grid. Opening the map and following a refresh both go
 * through update(), which makes the window if there is none, gathers band, rows, spots and colours
 * afresh, and hands them over as one input. Clicks come back the other way and select a cell in
 * the grid.
 */
#include "shell/map_link.h"

#include "map/map_window.h"
#include "view/spot_grid.h"
#include "view/spot_grid_model.h"
#include "view/spot_view_controller.h"

#include <QCheckBox>
#include <QComboBox>

namespace spotmira {

MapLink::MapLink(int instance, SpotViewController &spotView, SpotGrid &grid,
                 QComboBox &bandSelector, QCheckBox &farBox, QWidget &window, QObject *parent)
    : QObject(parent), m_spotView(spotView), m_grid(grid), m_bandSelector(bandSelector),
      m_farBox(farBox), m_window(window), m_instance(instance)
{
}

MapWindow &MapLink::open()
{
    // The input goes in before the window is shown, so it never appears with the rows of an
    // earlier view.
    MapWindow &map = update();
    // A minimised map comes back as it was; "Map" always brings it to the front.
    if (map.isMinimized())
        map.setWindowState(map.windowState() & ~Qt::WindowMinimized);
    map.show();
    map.raise();
    map.activateWindow();
    return map;
}

MapWindow &MapLink::update()
{
    // The pointer turns null when the window is destroyed, so the next call makes a new one. The
    // signals are connected only here, once for each window made.
    if (!m_map) {
        m_map = new MapWindow(m_instance, &m_window);
        connect(m_map, &MapWindow::gridCellClicked, this, [this](int column, int row) {
            // The map reports column first, the model wants row first.
            const QModelIndex index = m_grid.cells()->index(row, column);
            m_grid.setCurrentIndex(index);
            m_grid.scrollTo(index);
        });
        connect(m_map, &MapWindow::myGridChanged, this, &MapLink::myGridChanged);
    }
    MapInput input;
    input.bandText = m_bandSelector.currentText();
    input.allBands = input.bandText == QLatin1String("All");
    // The rows the last refresh showed, as it left them.
    input.singleBand = m_spotView.shownRows();
    input.allBandsShown = m_spotView.allBandsShown();
    input.spots = m_spotView.spots();
    input.farTicked = m_farBox.isChecked();
    input.colours = m_spotView.colours();
    input.callSign = m_spotView.callSign();
    m_map->setInput(input);
    return *m_map;
}

void MapLink::follow()
{
    // A hidden map is left as it is, since open() feeds it anew.
    if (m_map && m_map->isVisible())
        update();
}

void MapLink::close()
{
    if (m_map)
        m_map->close();
}

} // namespace spotmira
