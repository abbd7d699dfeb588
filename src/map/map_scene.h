#pragma once

#include "map/map_projection.h"
#include "map/map_zoom.h"

#include <QColor>
#include <QFont>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

class QImage;
class QPainter;

namespace spotmira {

// One spot as the map draws it: a path from the transmitting station to the reporter.
struct MapSpot {
    GeoPoint from;
    GeoPoint to;
    QString time;
    QString reported;
    QString grid;
    QString reporter;
    QString reporterGrid;
    int km = 0;
    int snr = 0;
    // The all-bands column of the spot's band.
    int band = 0;
    // The grid's colours for an alert row; invalid for a plain row.
    QColor alertText;
    QColor alertBackground;
    // The grid cell that shows the spot; -1 when none does.
    int gridColumn = -1;
    int gridRow = -1;

    bool isAlert() const { return alertText.isValid(); }
    bool operator==(const MapSpot &) const = default;
    // The hover text: calls, grids, km, SNR and time.
    QString description() const;
};

// Where each part of the map's legend goes, measured with the fonts it is drawn in, so that
// no text runs into a sample or another text at any font size.
struct MapLegend {
    struct Entry {
        QString text;
        // A band's colour, or an alert's text colour drawn over its background colour.
        QColor colour;
        QColor background;
        QRectF sample;
        QRectF label;
    };
    // Empty when there is nothing to explain.
    QRectF box;
    // SNR colouring: the title, the colour bar and its dB marks in `markFont`.
    QRectF title;
    QRectF bar;
    QFont markFont;
    QVector<QPair<QString, QRectF>> marks;
    QVector<Entry> entries;
};

// What the map shows and how: outline, range rings or graticule, spot paths, the user's
// station and a legend. Paths are projected once per change, when first needed, so repaints
// only draw. A scene is a value: a copy handed to another thread projects and draws there
// (`image`), and its projection can be taken back (`adoptProjection`).
class MapScene {
public:
    enum class Colouring { Snr, Band };

    MapScene();

    void setProjection(const MapProjection &projection);
    const MapProjection &projection() const { return m_projection; }
    // `bandNames` names the all-bands columns for the band legend. False when the scene
    // showed these already: their projection is kept, and nothing needs painting again.
    // The paths are projected when they are first needed.
    bool setSpots(const QVector<MapSpot> &spots, Colouring colouring,
                  const QStringList &bandNames = {});
    const QVector<MapSpot> &spots() const { return m_spots; }
    void setHome(std::optional<GeoPoint> home) { m_home = home; }
    const std::optional<GeoPoint> &home() const { return m_home; }
    // Places marked over the paths (an opening's path midpoints); none by default.
    void setMarks(const QVector<GeoPoint> &marks) { m_marks = marks; }
    const QVector<GeoPoint> &marks() const { return m_marks; }
    // The spot drawn on top and wider (the one under the mouse); -1 for none.
    void setHighlighted(int index) { m_highlighted = index; }
    int highlighted() const { return m_highlighted; }

    // Counts the changes of projection and spots: copies of the same revision project alike.
    quint64 revision() const { return m_revision; }
    // Projects the outline and the paths now, unless they are already.
    void project() const;
    // Takes the projection a copy of this scene made (on another thread), when the copy is
    // of this revision; whether it did.
    bool adoptProjection(const MapScene &copy);
    // Asked between pieces of long work (projecting, drawing paths): true gives it up, and
    // what it made is not to be shown. For a copy drawn off the window thread.
    void setStop(std::function<bool()> stopped) { m_stopped = std::move(stopped); }
    // The whole map without the highlight (background, paths, ends, marks, station,
    // legend in `font`) in an image of `size` at `ratio` device pixels per pixel.
    QImage image(const QSize &size, qreal ratio, const QFont &font) const;
    // The highlighted path, wide, with its ends, over a map drawn without it.
    void paintHighlight(QPainter &painter, const QSizeF &size) const;

    // The part of the frame shown; the whole frame after each change of projection.
    void setZoom(const MapZoom &zoom);
    const MapZoom &zoom() const { return m_zoom; }
    // The frame points of every path, or nullopt when there are none: "Fit to spots" shows it.
    std::optional<QRectF> spotsBox() const;

    // Where the whole frame lands in a widget of `size`, with a margin.
    QTransform fitFor(const QSizeF &size) const;
    // Where the frame lands in a widget of `size`, zoomed.
    QTransform transformFor(const QSizeF &size) const;

    // Sea, land, graticule or range rings: everything that does not depend on the spots.
    void paintBackground(QPainter &painter, const QSizeF &size) const;
    // Paths, their ends, the user's station and the legend.
    void paintSpots(QPainter &painter, const QSizeF &size) const;
    void paint(QPainter &painter, const QSizeF &size) const;

    // The spot whose path passes within `tolerance` pixels of `position`, the nearest; -1.
    int spotAt(QPointF position, const QSizeF &size, double tolerance) const;

    // The legend in `font` for a map of `size`, in its lower left corner.
    MapLegend legend(const QFont &font, const QSizeF &size) const;

    QColor colourOf(const MapSpot &spot) const;
    // Weak signals blue, through green and yellow, to strong signals red.
    static QColor snrColour(int snr);
    // A colour of its own for each all-bands column, each far from every other in Lab.
    static QColor bandColour(int band);

    // Path points lie no further apart than this: curves stay smooth at window sizes.
    static constexpr double StepKm = 400;

private:
    bool stopped() const { return m_stopped && m_stopped(); }
    const QVector<QVector<QPolygonF>> &paths() const;
    void paintPath(QPainter &painter, QPen &pen, int index,
                   const QVector<QVector<QPolygonF>> &paths, bool highlighted, bool smooth) const;
    void paintEnds(QPainter &painter, const QVector<int> &order,
                   const QVector<QVector<QPolygonF>> &paths) const;
    // The paths' pieces in widget pixels, mapped once per projection and transform:
    // repaints (a hover, the highlighted path) reuse them.
    const QVector<QVector<QPolygonF>> &drawnPaths(const QTransform &transform) const;
    void paintLegend(QPainter &painter, const QSizeF &size) const;

    MapProjection m_projection;
    MapZoom m_zoom;
    QVector<MapSpot> m_spots;
    quint64 m_revision = 0;
    // Per spot: the path's pieces in frame units, and the land, once projected.
    mutable bool m_projected = false;
    mutable QVector<QVector<QPolygonF>> m_paths;
    mutable QPainterPath m_land;
    std::function<bool()> m_stopped;
    struct DrawnPaths {
        QTransform transform;
        bool valid = false;
        QVector<QVector<QPolygonF>> paths;
    };
    mutable DrawnPaths m_drawn;
    Colouring m_colouring = Colouring::Snr;
    QStringList m_bandNames;
    std::optional<GeoPoint> m_home;
    QVector<GeoPoint> m_marks;
    int m_highlighted = -1;
};

} // namespace spotmira
