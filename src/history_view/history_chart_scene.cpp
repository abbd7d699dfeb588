/*
 * Draws the history of spots as five charts on a QPainter and finds which SNR dot lies under a
 * position. setCharts takes the data and marks the layout stale; paint then has layOut place the
 * plots and SNR dots for the current size before anything is drawn. Either the text from message
 * fills the area, or each chart draws its frame first and its data over it. The paint methods and
 * pointAt share the plot rectangles and dot positions that layOut left behind, so both go by the
 * size last laid out.
 */
#include "history_view/history_chart_scene.h"

#include "history/history_spot.h"
#include "map/map_scene.h"
#include "spots/band_table.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>

namespace spotmira {

namespace {

constexpr double Margin = 8;
// Twice the radius of a drawn dot (2.5), so the pointer need not be exactly on it.
constexpr double HitRadius = 5;
const QColor Axis(90, 90, 90);
const QColor Grid(225, 225, 225);
const QColor Single(40, 110, 180);

QString utcText(qint64 time, const char *format)
{
    return QDateTime::fromSecsSinceEpoch(time, Qt::UTC).toString(QLatin1String(format));
}

// A round step for an axis up to `top` with about four marks.
double niceStep(double top)
{
    // A quarter of the axis, rounded up to 1, 2, 5 or 10 times a power of ten. For a top of 130
    // that is 32.5 with a power of 10, so 10 and 20 are too small and the step is 50. The step is
    // at least 1, because the axes count whole things: a top of 1 would otherwise give 0.5.
    const double rough = std::max(top, 1.0) / 4;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= rough)
            return std::max(1.0, factor * power);
    }
    // Reached only if rounding in the logarithm leaves even ten times the power just short of the
    // quarter.
    return std::max(1.0, 10 * power);
}

} // namespace

QColor HistoryChartScene::bandColour(int code)
{
    // A code without a range is still drawn, in mid grey.
    const auto range = HistoryBand::range(code);
    if (!range)
        return QColor(128, 128, 128);
    // The middle of the range, scaled down by a million: 14,000,000 to 14,350,000 looks up 14.175.
    return MapScene::bandColour(BandTable::columnOf(double(range->first + range->second) / 2e6));
}

QString HistoryChartScene::title(Chart chart, HistorySubject subject)
{
    switch (chart) {
    case SpotsPerHour:
        return QStringLiteral("Spots per hour, by band");
    case Snr:
        return QStringLiteral("SNR (dB) of each spot, by band");
    case BestDistance:
        return QStringLiteral("Best distance per hour (km)");
    case Distinct:
        return subject == HistorySubject::Reporter ? QStringLiteral("Transmitters heard per hour")
                                                   : QStringLiteral("Reporters per hour");
    // Listed instead of a default label, so that a compiler that warns of unhandled enumerators
    // can point at a chart added without a title.
    case BandByHour:
    case ChartCount:
        break;
    }
    return QStringLiteral("Spots by band and hour of day (UTC)");
}

void HistoryChartScene::setCharts(const HistoryCharts &charts)
{
    m_charts = charts;
    // The paint methods read the figures in `drawing`, so charts that arrive unprepared are
    // prepared here, on the scene's own copy.
    if (!m_charts.prepared)
        m_charts.prepare();
    // The SNR axis spans at least -30 to 20 dB and only widens: a spot of -34 moves the low end to
    // -34, while one of 5 changes nothing.
    m_snrLow = -30;
    m_snrHigh = 20;
    for (const HistoryPoint &point : m_charts.points) {
        m_snrLow = std::min(m_snrLow, point.snr);
        m_snrHigh = std::max(m_snrHigh, point.snr);
    }
    // A default QSize is invalid (-1 by -1), so the next layOut with a real size cannot return
    // early and places the new points.
    m_size = {};
}

QString HistoryChartScene::message() const
{
    // A failure is told before emptiness, since charts that failed to load may hold no spots
    // either. An empty result tells paint to draw the charts.
    if (!m_charts.failure.isEmpty())
        return QStringLiteral("No history: ") + m_charts.failure;
    if (!m_charts.isEmpty())
        return {};
    const HistoryQuery &query = m_charts.query;
    const QString subject =
        query.subject == HistorySubject::Band
            ? QStringLiteral("on the %1 band").arg(HistoryBand::label(query.band))
        : query.subject == HistorySubject::Reporter
            ? QStringLiteral("reported by %1").arg(query.call)
            : QStringLiteral("of %1").arg(query.call);
    // All three values go in with one arg call, so a percent sign followed by a digit in a call is
    // not taken for a place to fill.
    return QStringLiteral("No spots %1 from %2 to %3 UTC")
        .arg(subject, utcText(query.from, "yyyy-MM-dd HH:mm"),
             utcText(query.to, "yyyy-MM-dd HH:mm"));
}

void HistoryChartScene::layOut(const QSize &size)
{
    // Only a change of size is noticed here; whatever changes the points or the SNR range has to
    // reset m_size as well.
    if (size == m_size)
        return;
    m_size = size;
    // Two columns of two charts, the band map across the bottom.
    const double width = (size.width() - 3 * Margin) / 2;
    // Three rows with four margins. At 800 by 600 a column is 388 wide and a row about 189 high,
    // which leaves a plot of 338 by about 153 inside its labels.
    const double rowHeight = (size.height() - 4 * Margin) / 3;
    // The rooms for title, axis and left labels match fixed offsets in paintFrame, paintTimeAxis
    // and paintBandByHour; change them together.
    const double titleRoom = 18;
    const double axisRoom = 18;
    const double leftRoom = 44;
    const auto plot = [&](double x, double y, double w, double h) {
        return QRectF(x + leftRoom, y + titleRoom, std::max(10.0, w - leftRoom - 6),
                      std::max(10.0, h - titleRoom - axisRoom));
    };
    m_plots[SpotsPerHour] = plot(Margin, Margin, width, rowHeight);
    m_plots[Snr] = plot(2 * Margin + width, Margin, width, rowHeight);
    m_plots[BestDistance] = plot(Margin, 2 * Margin + rowHeight, width, rowHeight);
    m_plots[Distinct] = plot(2 * Margin + width, 2 * Margin + rowHeight, width, rowHeight);
    m_plots[BandByHour] =
        plot(Margin, 3 * Margin + 2 * rowHeight, size.width() - 2 * Margin, rowHeight);

    // Positions run parallel to m_charts.points: the same index means the same spot, which
    // paintSnr and pointAt rely on.
    m_pointPositions.clear();
    const QRectF &snr = m_plots[Snr];
    for (const HistoryPoint &point : m_charts.points) {
        // Painter coordinates grow downwards, so the height is taken off the bottom. With a range
        // of -30 to 20, a spot of -5 lies halfway up.
        const double y = snr.bottom() -
                         snr.height() * (point.snr - m_snrLow) / std::max(1, m_snrHigh - m_snrLow);
        m_pointPositions << QPointF(xOf(Snr, point.time), y);
    }
}

double HistoryChartScene::xOf(Chart chart, qint64 time) const
{
    const QRectF &plot = m_plots[chart];
    // At least one second, so that an empty range does not divide by zero. The result is not
    // clamped: a time outside the query lands outside the plot, and the callers drawing hour bars
    // clip them.
    const qint64 span = std::max<qint64>(1, m_charts.query.to - m_charts.query.from);
    return plot.left() + plot.width() * double(time - m_charts.query.from) / double(span);
}

qsizetype HistoryChartScene::pointAt(const QPointF &position) const
{
    qsizetype best = -1;
    // Distances are compared squared, which spares the root. The limit counts as a hit, and of two
    // equally near dots the one with the higher index wins; -1 means none is close enough.
    double bestDistance = HitRadius * HitRadius;
    for (qsizetype i = 0; i < m_pointPositions.size(); ++i) {
        const QPointF d = m_pointPositions.at(i) - position;
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

void HistoryChartScene::paint(QPainter &painter, const QSize &size)
{
    layOut(size);
    painter.fillRect(QRect(QPoint(), size), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString text = message();
    if (!text.isEmpty()) {
        painter.setPen(Axis);
        painter.drawText(QRect(QPoint(), size), Qt::AlignCenter | Qt::TextWordWrap, text);
        return;
    }
    paintBars(painter, SpotsPerHour);
    paintSnr(painter);
    paintHourFigures(painter, BestDistance);
    paintHourFigures(painter, Distinct);
    paintBandByHour(painter);
}

void HistoryChartScene::paintFrame(QPainter &painter, Chart chart, const QString &top) const
{
    const QRectF &plot = m_plots[chart];
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setBold(true);
    // Bold is confined to the title; the axis labels and the legend's measurements that follow use
    // the plain font again.
    painter.save();
    painter.setFont(font);
    painter.drawText(QRectF(plot.left(), plot.top() - 18, plot.width(), 16),
                     Qt::AlignLeft | Qt::AlignVCenter, title(chart, m_charts.query.subject));
    painter.restore();
    painter.setPen(Axis);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
    // The label is centred on the plot's top edge, where that value lies. The chart by band and
    // hour passes none, as its rows are bands.
    if (!top.isEmpty())
        painter.drawText(QRectF(plot.left() - 44, plot.top() - 6, 40, 12),
                         Qt::AlignRight | Qt::AlignVCenter, top);
}

void HistoryChartScene::paintTimeAxis(QPainter &painter, Chart chart) const
{
    const QRectF &plot = m_plots[chart];
    const qint64 span = m_charts.query.to - m_charts.query.from;
    // Up to and including two days the marks show times, beyond that dates.
    const char *format = span > 2 * 86400 ? "MM-dd" : "HH:mm";
    painter.setPen(Axis);
    for (int i = 0; i <= 4; ++i) {
        // Multiplying before dividing keeps the marks even and puts the last one exactly on the
        // end of the range. A day from midnight is marked at 00:00, 06:00, 12:00, 18:00 and 00:00.
        const qint64 time = m_charts.query.from + span * i / 4;
        const double x = xOf(chart, time);
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 3));
        const Qt::Alignment align = i == 0   ? Qt::AlignLeft
                                    : i == 4 ? Qt::AlignRight
                                             : Qt::AlignHCenter;
        // The outer labels are set inwards from their marks, so they do not run past the plot into
        // the neighbouring chart; the others are centred.
        const double left = i == 0 ? x : i == 4 ? x - 60 : x - 30;
        painter.drawText(QRectF(left, plot.bottom() + 3, 60, 14), align | Qt::AlignTop,
                         utcText(time, format));
    }
}

void HistoryChartScene::paintBars(QPainter &painter, Chart chart) const
{
    const HistoryCharts::Drawing &drawing = m_charts.drawing;
    const qint64 top = drawing.busiestHour;
    paintFrame(painter, chart, QString::number(top));
    paintTimeAxis(painter, chart);
    const QRectF &plot = m_plots[chart];
    // The height already drawn in each hour. A new hour starts at 0, and each band's bar stands on
    // the ones before it.
    std::map<qint64, double> stacked;
    painter.setPen(Qt::NoPen);
    for (const HourBandCount &cell : drawing.stacked) {
        const double left = xOf(chart, cell.hour);
        const double right = xOf(chart, cell.hour + 3600);
        const double height = plot.height() * double(cell.spots) / double(top);
        double &base = stacked[cell.hour];
        QRectF bar(QPointF(left, plot.bottom() - base - height),
                   QPointF(right, plot.bottom() - base));
        painter.setBrush(bandColour(cell.band));
        // An hour may begin before the range or end after it: for a range from 10:30, the bar of
        // 10:00 is cut to its second half.
        painter.drawRect(bar.intersected(plot));
        base += height;
    }
    // The legend: the bands the range holds.
    const QList<int> &bands = drawing.bands;
    // Laid out from the right edge with the last band first, so it reads in the list's order from
    // left to right. The 14 added to each label holds the square (8), the gap to the text (2) and
    // the gap to the next entry (4).
    double x = plot.right();
    const QFontMetricsF metrics(painter.font());
    for (auto it = bands.crbegin(); it != bands.crend(); ++it) {
        const QString label = HistoryBand::label(*it);
        x -= metrics.horizontalAdvance(label) + 14;
        painter.setPen(Qt::NoPen);
        painter.setBrush(bandColour(*it));
        painter.drawRect(QRectF(x, plot.top() - 13, 8, 8));
        painter.setPen(Qt::black);
        painter.drawText(QPointF(x + 10, plot.top() - 5), label);
    }
}

void HistoryChartScene::paintSnr(QPainter &painter) const
{
    paintFrame(painter, Snr, QString::number(m_snrHigh));
    paintTimeAxis(painter, Snr);
    const QRectF &plot = m_plots[Snr];
    painter.setPen(Axis);
    painter.drawText(QRectF(plot.left() - 44, plot.bottom() - 6, 40, 12),
                     Qt::AlignRight | Qt::AlignVCenter, QString::number(m_snrLow));
    if (m_snrLow < 0 && m_snrHigh > 0) {
        // The same mapping as in layOut, so the line agrees with the dots.
        const double zero =
            plot.bottom() - plot.height() * (0 - m_snrLow) / std::max(1, m_snrHigh - m_snrLow);
        painter.setPen(Grid);
        painter.drawLine(QPointF(plot.left(), zero), QPointF(plot.right(), zero));
    }
    painter.setPen(Qt::NoPen);
    // The oldest first, so the newest lie on top.
    for (qsizetype i = m_charts.points.size() - 1; i >= 0; --i) {
        painter.setBrush(bandColour(m_charts.points.at(i).band));
        painter.drawEllipse(m_pointPositions.at(i), 2.5, 2.5);
    }
}

void HistoryChartScene::paintHourFigures(QPainter &painter, Chart chart) const
{
    // Starting at 1 keeps the ceiling above zero, which the heights are divided by, even if every
    // hour's figure is 0.
    qint64 top = 1;
    for (const HourFigures &hour : m_charts.perHour)
        top = std::max<qint64>(top, chart == BestDistance ? hour.bestKm : hour.distinct);
    const double step = niceStep(double(top));
    // The axis ends on a whole step. A best distance of 8300 gives a step of 5000 and a ceiling of
    // 10000, with one grid line at 5000.
    const double ceiling = std::ceil(double(top) / step) * step;
    paintFrame(painter, chart, QString::number(qint64(ceiling)));
    paintTimeAxis(painter, chart);
    const QRectF &plot = m_plots[chart];
    painter.setPen(Grid);
    // Zero and the ceiling are left out because the frame already draws them.
    for (double mark = step; mark < ceiling; mark += step) {
        const double y = plot.bottom() - plot.height() * mark / ceiling;
        painter.drawLine(QPointF(plot.left() + 1, y), QPointF(plot.right() - 1, y));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(chart == BestDistance ? QColor(200, 90, 40) : Single);
    for (const HourFigures &hour : m_charts.perHour) {
        const double value = chart == BestDistance ? hour.bestKm : double(hour.distinct);
        const double height = plot.height() * value / ceiling;
        painter.drawRect(QRectF(QPointF(xOf(chart, hour.hour), plot.bottom() - height),
                                QPointF(xOf(chart, hour.hour + 3600), plot.bottom()))
                             .intersected(plot));
    }
}

void HistoryChartScene::paintBandByHour(QPainter &painter) const
{
    const HistoryCharts::Drawing &drawing = m_charts.drawing;
    const qint64 top = drawing.busiestBandHour;
    paintFrame(painter, BandByHour, QString());
    const QRectF &plot = m_plots[BandByHour];
    const QList<int> &bands = drawing.bands;
    const double cellWidth = plot.width() / 24;
    const double cellHeight = plot.height() / std::max<qsizetype>(1, bands.size());
    for (qsizetype row = 0; row < bands.size(); ++row) {
        // Row for row, bandHours belongs to the bands list, so both must keep the same order and
        // length.
        const std::array<qint64, 24> &hours = drawing.bandHours.at(row);
        const double y = plot.top() + row * cellHeight;
        painter.setPen(Qt::black);
        painter.drawText(QRectF(plot.left() - 44, y, 40, cellHeight),
                         Qt::AlignRight | Qt::AlignVCenter, HistoryBand::label(bands.at(row)));
        painter.setPen(Qt::NoPen);
        for (int hour = 0; hour < 24; ++hour) {
            // Hours without spots stay white, which sets them apart from the palest blue.
            if (hours[hour] == 0)
                continue;
            // From pale to deep blue as the count grows towards the busiest cell.
            const double share = std::sqrt(double(hours[hour]) / double(top));
            // The square root lifts small counts: 1 spot against a busiest cell of 100 gets a
            // share of 0.1 rather than 0.01. The busiest cell has full saturation and a brightness
            // of 0.55.
            painter.setBrush(QColor::fromHsvF(0.6, 0.15 + 0.85 * share, 1.0 - 0.45 * share));
            // Half a pixel off each side leaves a thin white gap between cells.
            painter.drawRect(QRectF(plot.left() + hour * cellWidth, y, cellWidth, cellHeight)
                                 .adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
    painter.setPen(Axis);
    // Every third hour is labelled at the left edge of its cell; the text may run over two cells,
    // and the last, 21h, still ends inside the plot.
    for (int hour = 0; hour < 24; hour += 3) {
        painter.drawText(
            QRectF(plot.left() + hour * cellWidth, plot.bottom() + 2, cellWidth * 2, 14),
            Qt::AlignLeft | Qt::AlignTop, QStringLiteral("%1h").arg(hour));
    }
}

} // namespace spotmira
