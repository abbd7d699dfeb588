#include "map/map_zoom.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace spotmira {

namespace {

// A fitted box leaves this share of the widget free round it.
constexpr double FitMargin = 0.1;

} // namespace

MapZoom::MapZoom(const QRectF &frame) : m_frame(frame), m_centre(frame.center()) {}

MapZoom::MapZoom(const QRectF &frame, double magnification, QPointF centre)
    : m_frame(frame), m_magnification(std::clamp(magnification, Least, Most))
{
    // At the least magnification the whole frame shows, centred; beyond it the centre may
    // move anywhere inside the frame.
    m_centre = m_magnification == Least
                   ? frame.center()
                   : QPointF(std::clamp(centre.x(), frame.left(), frame.right()),
                             std::clamp(centre.y(), frame.top(), frame.bottom()));
}

QTransform MapZoom::applied(const QTransform &fit, const QSizeF &size) const
{
    if (isWhole())
        return fit;
    const QPointF centre = fit.map(m_centre);
    return fit * QTransform::fromTranslate(-centre.x(), -centre.y()) *
           QTransform::fromScale(m_magnification, m_magnification) *
           QTransform::fromTranslate(size.width() / 2, size.height() / 2);
}

MapZoom MapZoom::zoomedAt(QPointF at, double factor, const QTransform &fit,
                          const QSizeF &size) const
{
    if (!std::isfinite(factor) || factor <= 0)
        return *this;
    const QPointF fixed = fit.map(applied(fit, size).inverted().map(at));
    const double magnification = std::clamp(m_magnification * factor, Least, Most);
    // The fixed point stays under `at`: centre + (at - view centre) / magnification = fixed.
    const QPointF offset = (at - QPointF(size.width() / 2, size.height() / 2)) / magnification;
    return {m_frame, magnification, fit.inverted().map(fixed - offset)};
}

MapZoom MapZoom::pannedBy(QPointF pixels, const QTransform &fit, const QSizeF &) const
{
    const QPointF centre = fit.map(m_centre) - pixels / m_magnification;
    return {m_frame, m_magnification, fit.inverted().map(centre)};
}

MapZoom MapZoom::fitting(const QRectF &box, const QTransform &fit, const QSizeF &size) const
{
    const QRectF pixels = fit.mapRect(box);
    const double room = 1 - 2 * FitMargin;
    // A single point (or a line) is shown at the largest magnification its other side allows.
    const double across = pixels.width() > 0 ? size.width() * room / pixels.width() : Most;
    const double down = pixels.height() > 0 ? size.height() * room / pixels.height() : Most;
    return {m_frame, std::min(across, down), box.center()};
}

QString MapZoom::toText() const
{
    return QStringLiteral("%1 %2 %3")
        .arg(m_magnification, 0, 'g', 6)
        .arg(m_centre.x(), 0, 'g', 8)
        .arg(m_centre.y(), 0, 'g', 8);
}

std::optional<MapZoom> MapZoom::fromText(const QRectF &frame, const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return std::nullopt;
    double values[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        values[i] = parts.at(i).toDouble(&ok);
        if (!ok || !std::isfinite(values[i]))
            return std::nullopt;
    }
    if (values[0] < Least || values[0] > Most || !frame.contains(QPointF(values[1], values[2])))
        return std::nullopt;
    return MapZoom(frame, values[0], {values[1], values[2]});
}

} // namespace spotmira
