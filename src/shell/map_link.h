#pragma once

#include <QObject>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QWidget;

namespace spotmira {

class MapWindow;
class SpotGrid;
class SpotViewController;

// The spot map beside the main window: opened by its button with the spots of the current
// view, following every refresh while it is open, and selecting the grid cell of a clicked
// path.
class MapLink : public QObject {
    Q_OBJECT
public:
    MapLink(int instance, SpotViewController &spotView, SpotGrid &grid, QComboBox &bandSelector,
            QCheckBox &farBox, QWidget &window, QObject *parent = nullptr);

    // Shows the map with the current view, opening it first when it is not open, and brings
    // it to the front (from a minimised state too).
    MapWindow &open();
    // The grid shows other rows: an open map follows them.
    void follow();
    // The program closes: the map keeps its place as when it is closed itself.
    void close();

signals:
    // My grid changed in the map.
    void myGridChanged();

private:
    // The map, made when first asked for, fed with the current view.
    MapWindow &update();

    SpotViewController &m_spotView;
    SpotGrid &m_grid;
    QComboBox &m_bandSelector;
    QCheckBox &m_farBox;
    QWidget &m_window;
    int m_instance;
    QPointer<MapWindow> m_map;
};

} // namespace spotmira
