// The main window's part in the spot map: the button opens the map window, each refresh of
// the grid hands it the rows, and a click on a path selects the row that shows the spot.
#include "shell/main_window.h"

#include "map/map_window.h"
#include "shell/top_bar.h"
#include "view/filter_column.h"
#include "view/spot_grid.h"
#include "view/spot_grid_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace spotmira {

void MainWindow::connectMap()
{
    connect(m_topBar->mapButton, &QPushButton::clicked, this, &MainWindow::openMap);
    // Every refresh ends by putting its rows into the grid's model.
    connect(m_grid->cells(), &QAbstractItemModel::modelReset, this, [this] {
        if (m_map && m_map->isVisible())
            m_map->setInput(mapInput());
    });
}

void MainWindow::openMap()
{
    if (!m_map) {
        m_map = new MapWindow(m_context.instance, this);
        connect(m_map, &MapWindow::gridCellClicked, this, [this](int column, int row) {
            const QModelIndex index = m_grid->cells()->index(row, column);
            m_grid->setCurrentIndex(index);
            m_grid->scrollTo(index);
        });
    }
    m_map->setInput(mapInput());
    m_map->show();
    m_map->raise();
    m_map->activateWindow();
}

MapInput MainWindow::mapInput() const
{
    MapInput input;
    input.bandText = m_topBar->bandSelector->currentText();
    input.allBands = input.bandText == QLatin1String("All");
    const SpotGridModel &cells = *m_grid->cells();
    for (int row = 1; row < cells.rowCount(); ++row)
        input.gridRows << cells.row(row);
    input.spots = m_spots;
    input.farTicked = m_filters->farBox->isChecked();
    input.colours = m_colours;
    input.callSign = m_callSign;
    return input;
}

} // namespace spotmira
