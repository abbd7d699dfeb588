/*
 * Draws the map of spots with its background, end marks and legend, and finds the spot under a
 * position. Data passes through two caches: project() turns land and spots into frame units, and
 * drawnPaths() maps those to pixels and thins them for one transform. A new projection or spot
 * list voids both, a zoom just the second. Const methods fill these caches, so two threads must
 * not use one scene at once. Long loops ask stopped() now and then; a path list shorter than the
 * spot list tells the painting methods that the projection was given up.
 */
#include "map/map_scene.h"

#include "map/land_outline.h"
#include "spots/band_table.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace spotmira {

namespace {

// Pixels left free round the fitted frame; the legend keeps to the same margin.
constexpr double Margin = 8;
constexpr double RingKm = 2000;
constexpr int BearingStep = 30;
// The ends of the colour scale; values beyond them take the end colours. The legend steps from one
// to the other by 10 and by 5, so their difference must stay a multiple of 10 for the last mark
// and colour stop to fall on the end.
constexpr int WeakestSnr = -30;
constexpr int StrongestSnr = 10;
// Up to this many paths the plain ones are smoothed (antialiased).
constexpr qsizetype SmoothPathLimit = 1000;
// Width and height of the end marks, in pixels.
constexpr int EndSize = 9;

const QColor Sea(206, 226, 240);
const QColor Land(236, 231, 210);
const QColor Coast(150, 140, 110);
const QColor Graticule(150, 170, 190);

// Distance from p to the nearest point of the segment, not of the endless line: t is held to 0 to
// 1. Two equal ends would divide by zero, so t is then 0 and the distance is that to a.
double segmentDistance(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    const double t =
        length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0.0;
    const QPointF d = p - (a + t * ab);
    return std::hypot(d.x(), d.y());
}

// How far a drawn path may stray from its projected points, in pixels: less than the eye sees.
constexpr double DrawnTolerance = 0.5;

// The points of a piece mapped to pixels, less those that lie within `tolerance` of the line
// between the points kept on either side (a greedy polyline simplification): at window sizes
// most of a path's points are a few pixels apart on a gentle curve, and each one dropped is a
// segment the stroker need not start.
QPolygonF simplified(const QPolygonF &points, double tolerance)
{
    if (points.size() <= 2)
        return points;
    QPolygonF kept;
    kept.reserve(points.size());
    kept << points.first();
    qsizetype anchor = 0;
    // Squared distances, compared without a square root per point.
    const double tolerance2 = tolerance * tolerance;
    const auto distance2 = [](QPointF p, QPointF a, QPointF b) {
        const QPointF ab = b - a;
        const double length2 = QPointF::dotProduct(ab, ab);
        const double t =
            length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0.0;
        const QPointF d = p - (a + t * ab);
        return d.x() * d.x() + d.y() * d.y();
    };
    // Starts at 2 because a segment between neighbours has nothing in between to test.
    for (qsizetype i = 2; i < points.size(); ++i) {
        // Whether the segment from the last point kept to this one stands for all between.
        bool fits = true;
        // All points since the anchor are tested again for each new end, since one that lay close
        // to a shorter segment may lie too far from the longer one. The first failure ends the
        // loop.
        for (qsizetype j = anchor + 1; j < i && fits; ++j)
            fits = distance2(points[j], points[anchor], points[i]) <= tolerance2;
        if (!fits) {
            // The segment to the point before passed its own test in the last round, or is a
            // single step, so that point becomes the new anchor.
            kept << points[i - 1];
            anchor = i - 1;
        }
    }
    // The last point stays whatever the tolerance, so the end marks sit on the true ends of the
    // path.
    kept << points.last();
    return kept;
}

// Clips the painter to the whole map, which cuts nothing (every path stays inside the frame)
// but makes the raster engine's cosmetic stroker write the pixels of thin paths straight into
// the image, with the same values, instead of handing each pixel to its span blending, which
// costs it some four times as much: without a clip of its own a painter clips to the device
// through that blending.
void paintableClip(QPainter &painter, const QSizeF &size)
{
    // Intersecting keeps a clip the caller has already set.
    painter.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
}

// The outline in frame units; paintBackground() fills it as sea and clips the land to it.
QPainterPath frameShape(const MapProjection &projection)
{
    QPainterPath shape;
    if (projection.kind() == MapProjection::Kind::World)
        shape.addRect(projection.frame());
    else
        shape.addEllipse(QPointF(0, 0), 1, 1);
    return shape;
}

} // namespace

QString MapSpot::description() const
{
    // The four strings are filled in one call; km, SNR and time then take %5, %6 and %7, the
    // lowest marker left each time.
    return QStringLiteral("%1 %2 -> %3 %4\n%5 km, %6 dB, %7")
        .arg(reported, grid, reporter, reporterGrid)
        .arg(km)
        .arg(snr)
        .arg(time);
}

MapScene::MapScene() : m_projection(MapProjection::world())
{
    // Called although the projection is already set, because this is what gives the zoom its
    // frame.
    setProjection(m_projection);
}

// Spots and highlight stay, since they do not depend on the projection. The zoom starts afresh
// because its frame belongs to the old map.
void MapScene::setProjection(const MapProjection &projection)
{
    m_projection = projection;
    m_zoom = MapZoom(m_projection.frame());
    // Makes results projected by an earlier copy of this scene unfit for adoptProjection().
    ++m_revision;
    m_projected = false;
    m_drawn.valid = false;
}

// Returns whether anything changed. The zoom is left alone, so new spots do not move the view.
bool MapScene::setSpots(const QVector<MapSpot> &spots, Colouring colouring,
                        const QStringList &bandNames)
{
    // A refresh that leaves the map's spots as they were costs no projection.
    if (spots == m_spots && colouring == m_colouring && bandNames == m_bandNames)
        return false;
    m_spots = spots;
    m_colouring = colouring;
    m_bandNames = bandNames;
    // The highlight is an index into the old list and could point at another spot in the new one.
    m_highlighted = -1;
    ++m_revision;
    m_projected = false;
    m_drawn.valid = false;
    return true;
}

// Takes over the paths and land that a copy of this scene has projected, so that the work need not
// be done here. The revision is a plain count, so `copy` must really stem from this scene: an
// unrelated one could hold the same number with other spots.
bool MapScene::adoptProjection(const MapScene &copy)
{
    // Refused when this scene has changed since the copy was taken, when the copy did not finish,
    // or when there is a projection here already.
    if (copy.m_revision != m_revision || !copy.m_projected || m_projected)
        return false;
    m_paths = copy.m_paths;
    m_land = copy.m_land;
    m_projected = true;
    m_drawn.valid = false;
    return true;
}

// Paths in frame units, projected on first use. After a stop the list holds just the spots done so
// far.
const QVector<QVector<QPolygonF>> &MapScene::paths() const
{
    project();
    return m_paths;
}

// Fills m_land and m_paths, or does nothing when they are up to date. The land comes first and is
// whole even if the spots are given up; m_projected is set at the very end, so a stopped run is
// begun again from the start by the next call.
void MapScene::project() const
{
    if (m_projected)
        return;
    m_drawn.valid = false;
    m_land = QPainterPath();
    m_land.setFillRule(Qt::OddEvenFill);
    for (const GeoRing &ring : landRings())
        m_land.addPath(m_projection.area(ring));
    m_paths.clear();
    m_paths.reserve(m_spots.size());
    for (const MapSpot &spot : m_spots) {
        // Asks after 255 paths, then after each further 256, which keeps the cost of asking low.
        if ((m_paths.size() & 255) == 255 && stopped())
            return;
        QVector<QPolygonF> pieces(1);
        QPointF previous;
        const QVector<UnitVector> points = greatCircleVectors(spot.from, spot.to, StepKm);
        pieces.last().reserve(points.size());
        for (const UnitVector &point : points) {
            const QPointF p = m_projection.forward(point);
            // A tear starts a new piece, so no line is drawn across the map. The first point has
            // no predecessor, which the test for an empty piece covers.
            if (!pieces.last().isEmpty() && !m_projection.joins(previous, p))
                pieces.append(QPolygonF());
            pieces.last() << p;
            previous = p;
        }
        // One entry for each spot, in the order of m_spots: the painting methods and spotAt() use
        // the same index for both lists.
        m_paths << pieces;
    }
    m_projected = true;
}

const QVector<QVector<QPolygonF>> &MapScene::drawnPaths(const QTransform &transform) const
{
    // Just one transform is remembered; another size or zoom builds the list anew.
    if (m_drawn.valid && m_drawn.transform == transform)
        return m_drawn.paths;
    const QVector<QVector<QPolygonF>> &projected = paths();
    // After a stop the short list itself goes back, still in frame units. Callers must compare its
    // size with the number of spots before they draw from it.
    if (!m_projected)
        return projected;
    m_drawn.paths.clear();
    m_drawn.paths.reserve(projected.size());
    for (const QVector<QPolygonF> &pieces : projected) {
        QVector<QPolygonF> drawn;
        drawn.reserve(pieces.size());
        // Mapped before it is thinned, because the tolerance is in pixels.
        for (const QPolygonF &piece : pieces)
            drawn << simplified(transform.map(piece), DrawnTolerance);
        m_drawn.paths << drawn;
    }
    m_drawn.transform = transform;
    m_drawn.valid = true;
    return m_drawn.paths;
}

QTransform MapScene::fitFor(const QSizeF &size) const
{
    return m_projection.fit(QRectF(QPointF(0, 0), size).adjusted(Margin, Margin, -Margin, -Margin));
}

QTransform MapScene::transformFor(const QSizeF &size) const
{
    // Painting and spotAt() both take their transform from here, so a position is tested against
    // the map as it is drawn.
    return m_zoom.applied(fitFor(size), size);
}

void MapScene::setZoom(const MapZoom &zoom)
{
    // Nothing needs voiding: the projected paths are in frame units, and drawnPaths() notices the
    // changed transform itself.
    m_zoom = zoom;
}

// The box round the projected paths, in frame units; no value when there are no paths.
std::optional<QRectF> MapScene::spotsBox() const
{
    std::optional<QRectF> box;
    for (const QVector<QPolygonF> &path : paths()) {
        for (const QPolygonF &piece : path) {
            const QRectF bounds = piece.boundingRect();
            box = box ? box->united(bounds) : bounds;
        }
    }
    return box;
}

QColor MapScene::snrColour(int snr)
{
    // Hue runs from 240 (blue) at the weakest to 0 (red) at the strongest: -10 dB gives t = 0.5
    // and hue 120, green; 20 dB is held to 1 and is red like 10 dB.
    const double t = std::clamp(double(snr - WeakestSnr) / (StrongestSnr - WeakestSnr), 0.0, 1.0);
    return QColor::fromHsvF(float((1 - t) * 240.0 / 360.0), 0.9f, 0.85f);
}

QColor MapScene::bandColour(int band)
{
    // One colour per all-bands column, chosen far apart in Lab (at least 39 apart in CIE76,
    // every pair) and off the sea and land colours; the busiest bands got the plainest ones.
    static constexpr std::array<QRgb, BandTable::AllBandsColumns> Colours = {
        0xbb88cc, // 2190
        0x113377, // 630
        0x444400, // 160
        0xdd9900, // 80
        0x88aa44, // 60
        0x0000ff, // 40
        0x00bb00, // 30
        0xd01010, // 20
        0x883355, // 17
        0x0088bb, // 15
        0x8877ff, // 12
        0xff00bb, // 10
        0xff3377, // 8
        0x00bb99, // 6
        0xcc7755, // 4
        0xcc33ff, // 2
        0x770088, // 220
        0x004444, // 432
    };
    // A band without a column in the table gets grey instead of a read past the array. QColor
    // ignores the alpha part of a QRgb, so the entries need none.
    return band >= 0 && band < int(Colours.size()) ? QColor(Colours[size_t(band)])
                                                   : QColor(Qt::darkGray);
}

// An alert's own text colour goes before either colouring. Paths and end marks both use this, so
// they match.
QColor MapScene::colourOf(const MapSpot &spot) const
{
    if (spot.isAlert())
        return spot.alertText;
    return m_colouring == Colouring::Snr ? snrColour(spot.snr) : bandColour(spot.band);
}

void MapScene::paintBackground(QPainter &painter, const QSizeF &size) const
{
    const QTransform transform = transformFor(size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), size), QColor(245, 245, 245));
    const QPainterPath frame = transform.map(frameShape(m_projection));
    painter.fillPath(frame, Sea);
    // Land can be shifted partly beyond the frame, and its coast line has width; the clip cuts
    // both at the edge.
    painter.setClipPath(frame);
    painter.setPen(QPen(Coast, 0.8));
    painter.setBrush(Land);
    // Must run before m_land is read, as the land may not have been projected yet.
    project();
    painter.drawPath(transform.map(m_land));

    painter.setPen(QPen(Graticule, 0.6, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    if (m_projection.kind() == MapProjection::Kind::World) {
        for (int lon = -150; lon <= 150; lon += 30)
            painter.drawLine(transform.map(QLineF(lon / 180.0, -0.5, lon / 180.0, 0.5)));
        for (int lat = -60; lat <= 60; lat += 30)
            painter.drawLine(transform.map(QLineF(-1, -lat / 180.0, 1, -lat / 180.0)));
    } else {
        // A step is about 0.0999, so ten rings fit below 1, the last at 20000 km just inside the
        // rim.
        const double step = RingKm * MapProjection::unitsPerKm();
        for (double radius = step; radius < 1; radius += step) {
            QPainterPath ring;
            ring.addEllipse(QPointF(0, 0), radius, radius);
            painter.drawPath(transform.map(ring));
        }
        // The bearing labels reach beyond the disc and would be cut off by its clip. The restore()
        // at the end brings the caller's clip back.
        painter.setClipping(false);
        painter.setPen(QPen(Graticule, 0.6));
        const QFontMetricsF metrics(painter.font());
        for (int bearing = 0; bearing < 360; bearing += BearingStep) {
            // Bearings run clockwise from the top and y grows downwards: 90 gives (1, 0), the
            // right-hand rim.
            const double a = bearing * M_PI / 180;
            const QPointF rim(std::sin(a), -std::cos(a));
            painter.drawLine(transform.map(QLineF(QPointF(0, 0), rim)));
            const QString label = QString::number(bearing);
            QPointF at = transform.map(rim * 1.0);
            // Sideways the text is shifted by its position on the rim: at 90 it starts 4 px to the
            // right, at 0 it is centred, and at 270 it ends 4 px to the left.
            at +=
                QPointF(std::sin(a) * 4 - metrics.horizontalAdvance(label) / 2 * (1 - std::sin(a)),
                        -std::cos(a) * 4 + metrics.ascent() / 2 * (1 + std::cos(a)));
            painter.setPen(QColor(60, 70, 90));
            painter.drawText(at, label);
            // The label changed the pen; the next spoke needs the grid's again.
            painter.setPen(QPen(Graticule, 0.6));
        }
        painter.setPen(QColor(60, 70, 90));
        // Every second ring is named, up the north spoke: 4000, 8000, 12000 and 16000 km.
        for (int km = 2 * int(RingKm); km < 20000; km += 2 * int(RingKm)) {
            const QPointF at = transform.map(QPointF(0.02, -km * MapProjection::unitsPerKm()));
            painter.drawText(at + QPointF(2, -2), QStringLiteral("%1 km").arg(km));
        }
    }
    painter.restore();
}

// Draws one spot's path: for an alert or highlighted spot first a wider border, then the coloured
// line over it. The caller's pen is reused from path to path, so colour and width are set anew
// here before each setPen(), which takes the pen as it is at that moment. `paths` must hold an
// entry for `index`.
void MapScene::paintPath(QPainter &painter, QPen &pen, int index,
                         const QVector<QVector<QPolygonF>> &paths, bool highlighted,
                         bool smooth) const
{
    // A change of hint costs the engine a state update even when it changes nothing.
    const auto smoothing = [&painter](bool on) {
        if (painter.testRenderHint(QPainter::Antialiasing) != on)
            painter.setRenderHint(QPainter::Antialiasing, on);
    };
    const MapSpot &spot = m_spots[index];
    const bool wide = spot.isAlert() || highlighted;
    if (wide) {
        pen.setColor(highlighted                      ? QColor(Qt::black)
                     : spot.alertBackground.isValid() ? spot.alertBackground
                                                      : QColor(Qt::white));
        // Under the 2.5 px line this leaves a border of 1.25 px on each side when highlighted,
        // else 1 px.
        pen.setWidthF(highlighted ? 5 : 4.5);
        // On a crowded map the border under an alert path is not smoothed: its edge is lost
        // among the other paths, and smoothing wide strokes costs more than all plain paths.
        smoothing(smooth || highlighted);
        painter.setPen(pen);
        for (const QPolygonF &piece : paths[index])
            painter.drawPolyline(piece);
    }
    // A highlighted path keeps its own colour, so its band or SNR can still be read; only the
    // border is black.
    pen.setColor(colourOf(spot));
    pen.setWidthF(wide ? 2.5 : 1);
    smoothing(wide || smooth);
    painter.setPen(pen);
    for (const QPolygonF &piece : paths[index])
        painter.drawPolyline(piece);
}

// Marks are copied in the sequence of `order`, so where they overlap, the last spot's lies on top.
void MapScene::paintEnds(QPainter &painter, const QVector<int> &order,
                         const QVector<QVector<QPolygonF>> &paths) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    // Ends: the transmitter a disc, the reporter a square, drawn once per colour and copied.
    QHash<QRgb, std::pair<QImage, QImage>> sprites;
    const qreal ratio = painter.device()->devicePixelRatioF();
    const auto spritesOf = [&sprites, ratio ](const QColor &colour) -> const auto &
    {
        auto found = sprites.find(colour.rgba());
        if (found != sprites.end())
            return *found;
        const auto sprite = [&](bool disc) {
            // Made in device pixels but painted in logical ones, which the ratio set below links:
            // at ratio 2 the picture is 18 by 18 and still covers 9 by 9.
            QImage image(QSize(EndSize, EndSize) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(QColor(40, 40, 40), 0.8));
            p.setBrush(colour);
            // One pixel free on each side leaves room for half the outline's width and its
            // smoothing.
            const QRectF box(1, 1, EndSize - 2, EndSize - 2);
            if (disc)
                p.drawEllipse(box);
            else
                p.drawRect(box);
            return image;
        };
        // The result is a reference into the hash, which a later insertion may move; the loop
        // below is done with it before it asks for the next colour.
        return *sprites.insert(colour.rgba(), {sprite(true), sprite(false)});
    };
    const QPointF half(EndSize / 2.0, EndSize / 2.0);
    for (const int i : order) {
        const MapSpot &spot = m_spots[i];
        const QVector<QPolygonF> &pieces = paths[i];
        const auto &[disc, square] = spritesOf(colourOf(spot));
        // A projected path has at least one piece, and none is empty, because both of its ends are
        // among its points. The first point is where spot.from lies, the last where spot.to lies,
        // however many pieces lie between.
        painter.drawImage(pieces.first().first() - half, disc);
        painter.drawImage(pieces.last().last() - half, square);
    }
}

// Paints from the bottom up: paths, end marks, marks, home, legend. A stop on the way returns with
// only part drawn, so the caller has to ask stopped() itself, as image() does.
void MapScene::paintSpots(QPainter &painter, const QSizeF &size) const
{
    const QTransform transform = transformFor(size);
    const QVector<QVector<QPolygonF>> &paths = drawnPaths(transform);
    // A projection given up half-way: nothing of it is shown.
    if (paths.size() != m_spots.size())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintableClip(painter, size);

    // Plain paths first, alert paths over them, the highlighted path on top.
    QVector<int> order;
    order.reserve(m_spots.size());
    // Pass 0 takes the plain spots and pass 1 the alerts; both leave out the highlighted one. With
    // an alert at 0, plain spots at 1 and 2 and 1 highlighted, the order is 2, 0, 1.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < m_spots.size(); ++i) {
            if (m_spots[i].isAlert() == (pass == 1) && i != m_highlighted)
                order << i;
        }
    }
    // The index is checked because -1 stands for no highlight.
    if (m_highlighted >= 0 && m_highlighted < m_spots.size())
        order << m_highlighted;

    // Plain paths one pixel wide: the raster engine's fast cosmetic stroker draws those.
    // Smoothing them costs more than the rest of the map together; on a crowded map it shows
    // nothing, so only a few paths are smoothed.
    const bool smoothPlainPaths = m_spots.size() <= SmoothPathLimit;
    QPen pen;
    // The width counts in pixels whatever transform the painter has.
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::RoundCap);
    for (qsizetype n = 0; n < order.size(); ++n) {
        if ((n & 511) == 511 && stopped()) {
            // The save() above must be matched on this way out too.
            painter.restore();
            return;
        }
        paintPath(painter, pen, order[n], paths, order[n] == m_highlighted, smoothPlainPaths);
    }
    paintEnds(painter, order, paths);

    // Marks: a ringed cross each, dark on light, seen over any path colour.
    for (const GeoPoint &mark : m_marks) {
        const QPointF at = transform.map(m_projection.forward(mark));
        painter.setPen(QPen(Qt::white, 4));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(at, 5, 5);
        painter.setPen(QPen(QColor(90, 0, 110), 2));
        painter.drawEllipse(at, 5, 5);
        painter.drawLine(at - QPointF(8, 0), at + QPointF(8, 0));
        painter.drawLine(at - QPointF(0, 8), at + QPointF(0, 8));
    }

    if (m_home) {
        const QPointF at = transform.map(m_projection.forward(*m_home));
        painter.setPen(QPen(Qt::black, 2));
        painter.setBrush(Qt::white);
        painter.drawEllipse(at, 7, 7);
        painter.setBrush(Qt::black);
        painter.drawEllipse(at, 2.5, 2.5);
    }
    // Restored before the legend, which then starts from the caller's pen, brush and clip.
    painter.restore();
    paintLegend(painter, size);
}

// Draws just the highlighted path and its ends, always smoothed, so it can go over a finished map
// without painting the other spots again. It goes over the marks, home and legend if it crosses
// them there.
void MapScene::paintHighlight(QPainter &painter, const QSizeF &size) const
{
    if (m_highlighted < 0 || m_highlighted >= m_spots.size())
        return;
    const QVector<QVector<QPolygonF>> &paths = drawnPaths(transformFor(size));
    if (paths.size() != m_spots.size())
        return;
    painter.save();
    paintableClip(painter, size);
    QPen pen;
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::RoundCap);
    paintPath(painter, pen, m_highlighted, paths, true, true);
    paintEnds(painter, {m_highlighted}, paths);
    painter.restore();
}

// Renders the whole map at `size` logical pixels, times `ratio` device pixels. The result is a
// null image when the work was stopped, so callers must expect one.
QImage MapScene::image(const QSize &size, qreal ratio, const QFont &font) const
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    // Set before any painting, since the labels and the legend are measured with the painter's
    // font.
    painter.setFont(font);
    // Done ahead of the background, so a projection that is given up costs no painting.
    project();
    if (!m_projected)
        return {};
    paintBackground(painter, size);
    paintSpots(painter, size);
    // Ended first, so that the image is no longer being painted on when it is copied for the
    // return.
    painter.end();
    // A stop while painting may have left the paths half drawn; such a picture is dropped.
    return stopped() ? QImage() : image;
}

// Works out texts, colours and rectangles without painting; paintLegend() draws the result.
// Everything is laid out from (0, 0) downwards and moved into the corner at the end, because the
// height is known only when the last row is placed.
MapLegend MapScene::legend(const QFont &font, const QSizeF &size) const
{
    MapLegend legend;
    QVector<MapLegend::Entry> entries;
    if (m_colouring == Colouring::Band) {
        // Sorted first, since std::unique removes only equal neighbours: 5, 3, 5 becomes 3, 5, 5
        // and then 3, 5.
        QVector<int> bands;
        for (const MapSpot &spot : m_spots)
            bands << spot.band;
        std::sort(bands.begin(), bands.end());
        bands.erase(std::unique(bands.begin(), bands.end()), bands.end());
        // A band without a name is shown by its number.
        for (const int band : bands)
            entries.append({m_bandNames.value(band, QString::number(band)),
                            bandColour(band),
                            QColor(),
                            {},
                            {}});
    }
    // One row stands for all alerts, with the colours of the first one in the list.
    const auto alert = std::find_if(m_spots.cbegin(), m_spots.cend(),
                                    [](const MapSpot &spot) { return spot.isAlert(); });
    if (alert != m_spots.cend()) {
        entries.append(
            {QStringLiteral("Alert"),
             alert->alertText,
             alert->alertBackground.isValid() ? alert->alertBackground : QColor(Qt::white),
             {},
             {}});
    }
    const bool scale = m_colouring == Colouring::Snr;
    // Nothing to explain: the box stays empty, and paintLegend() draws nothing.
    if (entries.isEmpty() && !scale)
        return legend;

    const QFontMetricsF metrics(font);
    legend.markFont = font;
    // A font sized in pixels reports a point size of -1, so it has to be scaled by its pixel size,
    // kept to at least 1.
    if (font.pointSizeF() > 0)
        legend.markFont.setPointSizeF(font.pointSizeF() * 0.8);
    else
        legend.markFont.setPixelSize(std::max(1, int(font.pixelSize() * 0.8)));
    const QFontMetricsF markMetrics(legend.markFont);
    const double pad = std::ceil(metrics.height() / 4);
    const double gap = std::ceil(metrics.horizontalAdvance(QLatin1Char(' ')) + 2);
    // A row holds a line of text or the widest sample pen (the alert's, 5 px).
    const double row = std::max(metrics.height(), 7.0) + 2;
    const double sampleWidth = std::ceil(metrics.horizontalAdvance(QStringLiteral("MM")));

    double width = 0;
    double y = pad;
    const double left = pad;
    QStringList markTexts;
    if (scale) {
        legend.title =
            QRectF(left, y, metrics.horizontalAdvance(QStringLiteral("SNR dB")), metrics.height());
        y += row;
        double widestMark = 0;
        // Five marks: -30, -20, -10, 0 and +10.
        for (int snr = WeakestSnr; snr <= StrongestSnr; snr += 10) {
            markTexts << (snr > 0 ? QStringLiteral("+%1").arg(snr) : QString::number(snr));
            widestMark = std::max(widestMark, markMetrics.horizontalAdvance(markTexts.last()));
        }
        // Marks a space apart at least, and the end marks' halves inside the box.
        const double step = std::max(widestMark + gap, 30.0);
        // The bar starts half a mark in, so that the first mark, centred on its left end, does not
        // stick out. With a step of 30 the five marks span 4 * 30 = 120 px.
        legend.bar = QRectF(left + widestMark / 2, y, step * (markTexts.size() - 1),
                            std::ceil(metrics.height() / 2));
        y = legend.bar.bottom() + 2;
        for (int i = 0; i < markTexts.size(); ++i) {
            const double advance = markMetrics.horizontalAdvance(markTexts.at(i));
            legend.marks.append({markTexts.at(i), QRectF(legend.bar.left() + i * step - advance / 2,
                                                         y, advance, markMetrics.height())});
        }
        y += markMetrics.height() + 2;
        width = std::max(legend.bar.width() + widestMark, legend.title.width());
    }
    for (MapLegend::Entry &entry : entries) {
        entry.sample = QRectF(left, y + (row - 7) / 2, sampleWidth, 7);
        entry.label = QRectF(left + sampleWidth + gap, y + (row - metrics.height()) / 2,
                             metrics.horizontalAdvance(entry.text), metrics.height());
        // The box grows to the widest row; label positions include `left`, which is taken off
        // again.
        width = std::max(width, entry.label.right() - left);
        y += row;
    }
    legend.entries = entries;

    // Into the lower left corner.
    const QRectF box(0, 0, width + 2 * pad, y + pad);
    // Measured up from the lower edge by the box's own height, so a longer legend grows upwards.
    const QPointF corner(Margin + 2, size.height() - Margin - 2 - box.height());
    legend.box = box.translated(corner);
    legend.title.translate(corner);
    legend.bar.translate(corner);
    for (auto &mark : legend.marks)
        mark.second.translate(corner);
    for (MapLegend::Entry &entry : legend.entries) {
        entry.sample.translate(corner);
        entry.label.translate(corner);
    }
    return legend;
}

// Uses the painter's font both to lay out and to draw, so the texts fit their rectangles.
void MapScene::paintLegend(QPainter &painter, const QSizeF &size) const
{
    const MapLegend legend = this->legend(painter.font(), size);
    if (legend.box.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(120, 120, 120));
    painter.setBrush(QColor(255, 255, 255, 220));
    painter.drawRect(legend.box);

    const QFontMetricsF metrics(painter.font());
    const auto drawText = [&painter](const QRectF &rect, const QString &text,
                                     const QFontMetricsF &metrics) {
        // drawText() at a point takes the baseline, which lies one ascent below the top of the
        // rectangle.
        painter.drawText(QPointF(rect.left(), rect.top() + metrics.ascent()), text);
    };
    painter.setPen(Qt::black);
    if (!legend.bar.isEmpty()) {
        drawText(legend.title, QStringLiteral("SNR dB"), metrics);
        QLinearGradient gradient(legend.bar.topLeft(), legend.bar.topRight());
        // Nine stops, from 0 to 1 in steps of 0.125. With stops at the ends alone the gradient
        // would blend blue straight into red and miss the hues between.
        for (int snr = WeakestSnr; snr <= StrongestSnr; snr += 5)
            gradient.setColorAt(double(snr - WeakestSnr) / (StrongestSnr - WeakestSnr),
                                snrColour(snr));
        painter.fillRect(legend.bar, gradient);
        // Keeps the smaller mark font from reaching the entry labels below.
        painter.save();
        painter.setFont(legend.markFont);
        const QFontMetricsF markMetrics(legend.markFont);
        for (const auto &[text, rect] : legend.marks)
            drawText(rect, text, markMetrics);
        painter.restore();
    }
    for (const MapLegend::Entry &entry : legend.entries) {
        const double middle = entry.sample.center().y();
        const QLineF line(entry.sample.left(), middle, entry.sample.right(), middle);
        // Only the alert row has a background; its sample is a wide line under a narrow one, like
        // the path on the map. Flat caps keep the samples to their exact length.
        if (entry.background.isValid()) {
            painter.setPen(QPen(entry.background, 5, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(line);
            painter.setPen(QPen(entry.colour, 2.5, Qt::SolidLine, Qt::FlatCap));
        } else {
            painter.setPen(QPen(entry.colour, 3, Qt::SolidLine, Qt::FlatCap));
        }
        painter.drawLine(line);
        painter.setPen(Qt::black);
        drawText(entry.label, entry.text, metrics);
    }
    painter.restore();
}

void MapScene::paint(QPainter &painter, const QSizeF &size) const
{
    paintBackground(painter, size);
    paintSpots(painter, size);
}

// Returns the index of the spot whose path runs nearest to `position`, at most `tolerance` pixels
// away, or -1. It measures against the full projected paths, not the thinned ones, and maps them
// all anew on each call.
int MapScene::spotAt(QPointF position, const QSizeF &size, double tolerance) const
{
    const QTransform transform = transformFor(size);
    int nearest = -1;
    double best = tolerance;
    const QVector<QVector<QPolygonF>> &projected = paths();
    for (int i = 0; i < projected.size(); ++i) {
        for (const QPolygonF &piece : projected[i]) {
            const QPolygonF mapped = transform.map(piece);
            for (qsizetype p = 0; p < mapped.size(); ++p) {
                // The last point is paired with itself, so a piece of a single point can be hit
                // too.
                const double d = segmentDistance(position, mapped[p],
                                                 mapped[std::min(p + 1, mapped.size() - 1)]);
                // With equal distances the later spot wins, and one exactly at the tolerance still
                // counts.
                if (d <= best) {
                    best = d;
                    nearest = i;
                }
            }
        }
    }
    return nearest;
}

} // namespace spotmira
