#pragma once

#include "map/map_scene.h"
#include "map/map_spots.h"
#include "platform/background_jobs.h"

#include <QRect>
#include <QWidget>

#include <QImage>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace spotmira {

class SettingValues;
class SettingsStore;

// Where a map window's frame goes when no place is stored: beside the frame of the window it
// belongs to (`owner`), on its right or else its left, where a frame of `minimum` size fits
// within the screen's `available` area; else over `cover` (the part of the owner it may hide:
// the grid, never the controls). At most `wanted` in size, inside `available`.
QRect mapWindowFrame(const QRect &available, const QRect &owner, const QRect &cover,
                     const QSize &wanted, const QSize &minimum);

// The map's drawing surface: paints the scene, shows the spot under the mouse, reports
// clicks on a path, zooms with the wheel and the keys (+, -, 0 for the whole map) and pans
// with a drag or the arrow keys. The map is projected and drawn into an image off the window
// thread, from a copy of the scene; the window thread paints the ready image and, over it,
// the path under the mouse. A newer scene supersedes one still being drawn.
class MapView : public QWidget {
    Q_OBJECT
public:
    explicit MapView(QWidget *parent = nullptr);
    // Gives up the drawing under way.
    ~MapView() override;

    MapScene &scene() { return m_scene; }
    // The scene changed: the map is drawn again (`background` tells that its outline changed
    // too; each new image holds the whole map).
    void sceneChanged(bool background);
    // How many repaints the scene's changes have asked for.
    int repaintsAsked() const { return m_repaintsAsked; }
    // How many map images have been drawn and shown, and the one shown.
    int framesShown() const { return m_framesShown; }
    const QImage &frame() const { return m_frame; }
    // The widget point of a place, where the scene draws it.
    QPointF pointOf(GeoPoint place) const;
    // Shows this part of the frame.
    void setZoom(const MapZoom &zoom);
    // Magnifies by `factor` round the widget's centre.
    void zoomBy(double factor);
    // Shows every path, as large as the map allows; the whole map when there are none.
    void fitToSpots();

signals:
    void spotClicked(int index);
    // The user zoomed or panned.
    void zoomChanged(const MapZoom &zoom);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void changeZoom(const MapZoom &zoom);
    // Hands a copy of the scene to the drawing lane for an image of the widget's size.
    void requestFrame();

    MapScene m_scene;
    // Where the left button went down, and whether the mouse has since moved far enough to
    // be a drag (a pan) rather than a click.
    std::optional<QPointF> m_pressedAt;
    QPointF m_dragFrom;
    bool m_dragging = false;
    int m_repaintsAsked = 0;
    int m_framesShown = 0;
    // What an image shows: the scene's state (counted by each change) at a size.
    struct FrameKey {
        quint64 change = 0;
        QSize size;
        qreal ratio = 0;
        bool operator==(const FrameKey &) const = default;
    };
    quint64 m_changes = 0;
    FrameKey m_requested;
    FrameKey m_shownKey;
    QImage m_frame;
    // The newest request: a job drawing an older one gives up.
    std::shared_ptr<std::atomic<quint64>> m_newest = std::make_shared<std::atomic<quint64>>(0);
    // Last, so that it goes first: the drawing under way ends while the rest is still there.
    BackgroundJobs m_jobs;
    BackgroundJobs::Lane &m_drawing;
};

// The spot map window: projection choice, the user's grid, the "not placed" note and the map.
// Not modal; its place, size, projection and "My grid" are kept per instance.
class MapWindow : public QWidget {
    Q_OBJECT
public:
    MapWindow(int instance, QWidget *parent = nullptr);
    ~MapWindow() override;

    // Shows the spots of the current view; called at each refresh.
    void setInput(const MapInput &input);
    // Shows these paths, coloured by SNR, with `marks` marked, instead of the view's spots
    // until "Show spots" is clicked; `caption` names them.
    void showPaths(const QString &caption, const QVector<MapSpot> &paths,
                   const QVector<GeoPoint> &marks);
    void showViewSpots();
    bool showsPaths() const { return m_pathsShown; }
    MapView *view() const { return m_view; }

signals:
    // The user clicked a spot's path: the grid cell that shows it.
    void gridCellClicked(int column, int row);
    // The user changed My grid ("WSPRMyGrid", stored at once).
    void myGridChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildControls();
    void placeBesideOwner();
    void loadZooms(const SettingValues &values);
    int projectionIndex() const;
    void rebuild();
    void savePlacement();

    int m_instance;
    std::unique_ptr<SettingsStore> m_store;
    MapInput m_input;
    QComboBox *m_projectionBox = nullptr;
    QLineEdit *m_myGridField = nullptr;
    QLabel *m_notPlacedLabel = nullptr;
    QLabel *m_countLabel = nullptr;
    QPushButton *m_fitButton = nullptr;
    QPushButton *m_wholeButton = nullptr;
    MapView *m_view = nullptr;
    // Each projection's zoom, as last left.
    std::array<std::optional<MapZoom>, 2> m_zooms;
    // Paths shown instead of the view's spots.
    bool m_pathsShown = false;
    QVector<MapSpot> m_paths;
    QVector<GeoPoint> m_marks;
    QLabel *m_pathsLabel = nullptr;
    QPushButton *m_viewSpotsButton = nullptr;
};

} // namespace spotmira
