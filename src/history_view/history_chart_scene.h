#pragma once

#include "history/history_charts.h"

#include <QColor>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVector>

class QPainter;

namespace spotmira {

// The History window's five charts drawn with QPainter: spots per hour stacked by band, SNR
// of each spot coloured by band, best distance per hour, distinct partners per hour, and
// the band by UTC hour of day map. Also says where each SNR point lies, for hints and clicks.
class HistoryChartScene {
public:
    enum Chart { SpotsPerHour, Snr, BestDistance, Distinct, BandByHour, ChartCount };

    void setCharts(const HistoryCharts &charts);
    const HistoryCharts &charts() const { return m_charts; }

    // Places the charts in `size`; paint() does it too.
    void layOut(const QSize &size);
    void paint(QPainter &painter, const QSize &size);

    QRectF plotRect(Chart chart) const { return m_plots[chart]; }
    // Where the SNR chart shows `points[index]`.
    QPointF pointPosition(qsizetype index) const { return m_pointPositions.value(index); }
    // The SNR point nearest `position` within a few pixels; -1 for none.
    qsizetype pointAt(const QPointF &position) const;
    // What the window says instead of charts: no spot in the range, or why none could be had.
    QString message() const;

    // The map's colour for the band's all-bands column, so both windows agree.
    static QColor bandColour(int code);
    static QString title(Chart chart, HistorySubject subject);

private:
    double xOf(Chart chart, qint64 time) const;
    void paintFrame(QPainter &painter, Chart chart, const QString &top) const;
    void paintTimeAxis(QPainter &painter, Chart chart) const;
    void paintBars(QPainter &painter, Chart chart) const;
    void paintSnr(QPainter &painter) const;
    void paintHourFigures(QPainter &painter, Chart chart) const;
    void paintBandByHour(QPainter &painter) const;

    HistoryCharts m_charts;
    QSize m_size;
    QRectF m_plots[ChartCount];
    QVector<QPointF> m_pointPositions;
    int m_snrLow = -30;
    int m_snrHigh = 20;
};

} // namespace spotmira
