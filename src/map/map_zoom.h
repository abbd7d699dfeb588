#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <optional>

namespace spotmira {

// How much of a projection's frame the map shows: a magnification and the frame point at
// the view's centre. The whole frame (magnification 1, centred) draws exactly as the fitted
// frame does; zooming and panning keep the centre inside the frame, so the map never drifts
// out of sight.
class MapZoom {
public:
    static constexpr double Least = 1;
    static constexpr double Most = 64;

    MapZoom() = default;
    // The whole of `frame`.
    explicit MapZoom(const QRectF &frame);
    MapZoom(const QRectF &frame, double magnification, QPointF centre);

    double magnification() const { return m_magnification; }
    QPointF centre() const { return m_centre; }
    bool isWhole() const { return m_magnification == Least && m_centre == m_frame.center(); }
    bool operator==(const MapZoom &) const = default;

    // `fit` (frame units to widget pixels for the whole frame) narrowed to this zoom, in a
    // widget of `size`.
    QTransform applied(const QTransform &fit, const QSizeF &size) const;

    // Magnified by `factor`, keeping the frame point under widget point `at` where it is.
    MapZoom zoomedAt(QPointF at, double factor, const QTransform &fit, const QSizeF &size) const;
    // Moved with the mouse: the map follows a drag of `pixels`.
    MapZoom pannedBy(QPointF pixels, const QTransform &fit, const QSizeF &size) const;
    // Shows `box` (frame units) with a margin, as large as the widget allows.
    MapZoom fitting(const QRectF &box, const QTransform &fit, const QSizeF &size) const;

    // "magnification centre-x centre-y", as stored; nullopt for anything else or a
    // magnification outside its range.
    QString toText() const;
    static std::optional<MapZoom> fromText(const QRectF &frame, const QString &text);

private:
    QRectF m_frame;
    double m_magnification = Least;
    QPointF m_centre;
};

} // namespace spotmira
