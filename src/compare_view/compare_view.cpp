/*
 * Paints a comparison as three rows of charts on the left and a map on the right. setResult does
 * the computing once: it keeps the result, derives the statistics and gathers one mean per other
 * end. Painting then reads these members alone, so a repaint costs no new pass over the pairs.
 * paintEvent and picture share paintAll, which divides the area and passes each chart its
 * rectangle. The charts take their colours from differenceColour, so one hue means the same dB
 * throughout.
 */
#include "compare_view/compare_view.h"

#include "map/geo.h"
#include "map/map_projection.h"
#include "map/map_scene.h"

#include <QHash>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace spotmira {

namespace {

constexpr double Margin = 8;

// Returns what is left of the area beneath the title, where the caller draws its plot, and leaves
// the painter's pen black.
QRectF titled(QPainter &painter, const QRectF &area, const QString &title)
{
    painter.setPen(Qt::black);
    const QRectF line(area.left(), area.top(), area.width(), painter.fontMetrics().height() + 2);
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, title);
    return area.adjusted(0, line.height() + 2, 0, 0);
}

// A bar's height of a mean within ±`scale` dB, drawn from the middle line.
void meanBar(QPainter &painter, const QRectF &slot, double mean, double scale)
{
    // The height is signed: in a slot 104 high, a mean of 5 at scale 10 gives 0.5 * 50 = 25
    // upwards, and -5 the same downwards. The smaller of the two edges is the top, as y grows
    // downwards.
    const double middle = slot.center().y();
    const double height = std::clamp(mean / scale, -1.0, 1.0) * (slot.height() / 2 - 2);
    painter.fillRect(QRectF(slot.left() + 1, std::min(middle, middle - height),
                            std::max(1.0, slot.width() - 2), std::abs(height)),
                     CompareView::differenceColour(mean));
}

double scaleOf(double largest)
{
    // At least 3 dB, so that small means don't fill the plot and meanBar never divides by zero:
    // 0.4 gives 3, 4.2 gives 5.
    return std::max(3.0, std::ceil(largest));
}

} // namespace

CompareView::CompareView(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(600, 360);
}

QColor CompareView::differenceColour(double difference)
{
    // White at 0 and full colour from 10 dB on. 5 dB gives red 0.5, green 0.7, blue 1; -5 dB gives
    // red 1, green 0.6, blue 0.5.
    const double t = std::clamp(difference / 10.0, -1.0, 1.0);
    if (t >= 0)
        return QColor::fromRgbF(float(1 - t), float(1 - 0.6 * t), 1.0f);
    return QColor::fromRgbF(1.0f, float(1 + 0.8 * t), float(1 + t));
}

void CompareView::setResult(const CompareResult &result, bool raw)
{
    m_result = result;
    m_raw = raw;
    m_stats = CompareStats::of(result.pairs, result.query.mode, raw);
    // Reads m_result and m_raw, so it must come after both are assigned.
    placeEnds();
    update();
}

QImage CompareView::picture(const QSize &size) const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The charts measure their line heights from the painter's font, and a painter on an image
    // does not take up the widget's by itself.
    painter.setFont(font());
    paintAll(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

void CompareView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    paintAll(painter, QRectF(rect()));
}

void CompareView::paintAll(QPainter &painter, const QRectF &area) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    // Each half loses another margin on its inner side. At 1200 by 720 the inner area is 1184 by
    // 704: the left column is 592 - 8 = 584 wide, its rows start about 235 apart, and the map gets
    // the right 592.
    const QRectF inner = area.adjusted(Margin, Margin, -Margin, -Margin);
    const double half = inner.width() / 2;
    const double third = inner.height() / 3;
    const QRectF left(inner.left(), inner.top(), half - Margin, inner.height());
    paintHistogram(painter, QRectF(left.left(), left.top(), left.width(), third - Margin));
    paintHours(painter, QRectF(left.left(), left.top() + third, left.width(), third - Margin));
    QList<QPair<QString, CompareMean>> sectors;
    for (int i = 0; i < CompareStats::Sectors; ++i)
        sectors << qMakePair(CompareStats::sectorName(i), m_stats.sectors[size_t(i)]);
    // The rings' names short enough for their columns.
    static const char *const RingNames[] = {"0-1k", "1k-3k", "3k-6k", "> 6k"};
    QList<QPair<QString, CompareMean>> rings;
    for (int i = 0; i < CompareStats::Rings; ++i)
        rings << qMakePair(QLatin1String(RingNames[i]), m_stats.rings[size_t(i)]);
    const double bottom = left.top() + 2 * third;
    paintMeans(painter, QRectF(left.left(), bottom, left.width() * 0.55 - Margin, third),
               QStringLiteral("Mean by bearing"), sectors);
    paintMeans(painter,
               QRectF(left.left() + left.width() * 0.55, bottom, left.width() * 0.45, third),
               QStringLiteral("Mean by distance (km)"), rings);
    paintMap(painter, QRectF(inner.left() + half, inner.top(), half, inner.height()));
}

void CompareView::paintHistogram(QPainter &painter, const QRectF &area) const
{
    const QRectF plot = titled(painter, area, QStringLiteral("Differences A - B (dB)"));
    const QList<qsizetype> &bins = m_stats.histogram;
    if (bins.isEmpty())
        return;
    // At least 1, since bins that exist were made from at least one difference; the fullest bin
    // reaches the plot's top.
    const qsizetype most = *std::max_element(bins.begin(), bins.end());
    const double width = plot.width() / double(bins.size());
    const double base = plot.bottom() - painter.fontMetrics().height();
    for (qsizetype i = 0; i < bins.size(); ++i) {
        const double height = double(bins.at(i)) / double(most) * (base - plot.top());
        // One unit is left free between bars, but a bar keeps a width of 1 when the range of
        // differences is wide.
        painter.fillRect(
            QRectF(plot.left() + i * width, base - height, std::max(1.0, width - 1), height),
            differenceColour(double(m_stats.histogramFrom + i)));
    }
    painter.setPen(Qt::black);
    painter.drawLine(QPointF(plot.left(), base), QPointF(plot.right(), base));
    // The two ends of the axis carry the lowest and the highest difference: 6 bins from -2 are
    // labelled -2 and 3.
    painter.drawText(QRectF(plot.left(), base, plot.width() / 2, plot.bottom() - base),
                     Qt::AlignLeft, QString::number(m_stats.histogramFrom));
    painter.drawText(QRectF(plot.center().x(), base, plot.width() / 2, plot.bottom() - base),
                     Qt::AlignRight, QString::number(m_stats.histogramFrom + bins.size() - 1));
}

void CompareView::paintHours(QPainter &painter, const QRectF &area) const
{
    const QRectF plot = titled(painter, area, QStringLiteral("Mean per hour (UTC)"));
    const auto &hours = m_stats.hours;
    // The span divides below, so an empty or reversed range draws nothing but the title.
    if (hours.isEmpty() || m_result.query.to <= m_result.query.from)
        return;
    double largest = 0;
    for (const auto &hour : hours)
        largest = std::max(largest, std::abs(hour.mean.mean));
    const double scale = scaleOf(largest);
    const double span = double(m_result.query.to - m_result.query.from);
    // One hour's share of the range: 24 hours over a plot of 480 give 20, and a very long range
    // still gets 1.
    const double width = std::max(1.0, plot.width() * 3600.0 / span);
    painter.setPen(Qt::gray);
    painter.drawLine(QPointF(plot.left(), plot.center().y()),
                     QPointF(plot.right(), plot.center().y()));
    for (const auto &hour : hours) {
        const double x =
            plot.left() + double(hour.start - m_result.query.from) / span * plot.width();
        meanBar(painter, QRectF(x, plot.top(), width, plot.height()), hour.mean.mean, scale);
    }
    painter.setPen(Qt::black);
    painter.drawText(plot, Qt::AlignRight | Qt::AlignTop, QStringLiteral("+%1 dB").arg(scale));
    painter.drawText(plot, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("-%1 dB").arg(scale));
}

void CompareView::paintMeans(QPainter &painter, const QRectF &area, const QString &title,
                             const QList<QPair<QString, CompareMean>> &means) const
{
    const QRectF plot = titled(painter, area, title);
    double largest = 0;
    for (const auto &entry : means)
        largest = std::max(largest, std::abs(entry.second.mean));
    const double scale = scaleOf(largest);
    const double line = painter.fontMetrics().height();
    const double width = plot.width() / double(means.size());
    // The three lines kept free at the bottom hold the texts written under each slot.
    const QRectF bars(plot.left(), plot.top(), plot.width(), plot.height() - 3 * line);
    painter.setPen(Qt::gray);
    painter.drawLine(QPointF(bars.left(), bars.center().y()),
                     QPointF(bars.right(), bars.center().y()));
    for (qsizetype i = 0; i < means.size(); ++i) {
        const CompareMean &mean = means.at(i).second;
        const QRectF slot(plot.left() + i * width, bars.top(), width, bars.height());
        // A group without pairs keeps its slot and its texts, a dash and (0), but gets no bar.
        if (mean.count > 0)
            meanBar(painter, slot.adjusted(width * 0.15, 0, -width * 0.15, 0), mean.mean, scale);
        painter.setPen(Qt::black);
        // The name, the mean in dB and the number of pairs, a line each.
        const QStringList lines = {means.at(i).first,
                                   mean.count > 0 ? QString::number(mean.mean, 'f', 1)
                                                  : QStringLiteral("-"),
                                   QStringLiteral("(%1)").arg(mean.count)};
        for (qsizetype k = 0; k < lines.size(); ++k)
            painter.drawText(QRectF(slot.left(), bars.bottom() + k * line, width, line),
                             Qt::AlignHCenter, lines.at(k));
    }
}

void CompareView::placeEnds()
{
    // One dot per other end, coloured by its mean difference: a month of pairs repeats the
    // same few hundred ends many times.
    QHash<QString, qsizetype> index;
    m_ends.clear();
    m_station.reset();
    for (const ComparePair &pair : m_result.pairs) {
        // The first grid that can be read as a locator is taken as the station's place; later
        // pairs don't move it.
        if (!m_station)
            m_station = locatorCentre(pair.stationGrid);
        auto found = index.constFind(pair.other);
        if (found == index.constEnd()) {
            const std::optional<GeoPoint> place = locatorCentre(pair.otherGrid);
            // An end can't be drawn without a place. Its pairs are left out of its mean until one
            // brings a usable grid, and from then on that first place stays.
            if (!place)
                continue;
            // The hash holds positions in m_ends, which stay right when the vector grows and moves
            // its elements.
            found = index.insert(pair.other, m_ends.size());
            m_ends.append({*place, {}});
        }
        CompareMean &mean = m_ends[*found].mean;
        ++mean.count;
        // The same running mean as in the statistics, with the same choice of raw or corrected
        // difference, so that dots and charts agree.
        mean.mean += (pair.difference(m_result.query.mode, m_raw) - mean.mean) / double(mean.count);
    }
    // The compared station, where the bearings start from: the azimuthal map's centre.
    m_scene.setProjection(m_station ? MapProjection::azimuthal(*m_station)
                                    : MapProjection::world());
}

void CompareView::paintMap(QPainter &painter, const QRectF &area) const
{
    const QRectF plot =
        titled(painter, area, QStringLiteral("Other ends, coloured by the mean difference"));
    // The scene draws from 0, 0, so the painter is moved to the plot and clipped to it; restore()
    // at the end undoes both.
    painter.save();
    painter.translate(plot.topLeft());
    const QSizeF size = plot.size();
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    m_scene.paintBackground(painter, size);
    const QTransform transform = m_scene.transformFor(size);
    painter.setPen(QPen(Qt::black, 0.5));
    for (const End &end : m_ends) {
        // Two steps: the projection takes the place onto the map's plane, and the transform fits
        // that plane to the present plot size.
        const QPointF at = transform.map(m_scene.projection().forward(end.place));
        painter.setBrush(differenceColour(end.mean.mean));
        painter.drawEllipse(at, 5, 5);
    }
    // Painted after the dots to lie on top of them; with no station known there is no square.
    if (m_station) {
        const QPointF at = transform.map(m_scene.projection().forward(*m_station));
        painter.setBrush(Qt::black);
        painter.drawRect(QRectF(at - QPointF(4, 4), QSizeF(8, 8)));
    }
    painter.restore();
}

} // namespace spotmira
