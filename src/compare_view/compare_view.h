#pragma once

#include "compare/compare_query.h"
#include "compare/compare_stats.h"
#include "map/geo.h"
#include "map/map_scene.h"

#include <QImage>
#include <QWidget>

class QPainter;

namespace spotmira {

// The comparison's charts: the differences' histogram, their mean per hour of the range,
// per bearing sector and per distance ring (each with its count), and a map of the other
// ends coloured by their mean difference, on the compared station's azimuthal map (the world map
// when its grid is unknown).
class CompareView : public QWidget {
    Q_OBJECT
public:
    explicit CompareView(QWidget *parent = nullptr);

    void setResult(const CompareResult &result, bool raw);
    const CompareStats &stats() const { return m_stats; }
    // The charts drawn into a picture of `size`, as the window shows them.
    QImage picture(const QSize &size) const;

    // The colour of a difference: red where A is weaker, blue where it is stronger.
    static QColor differenceColour(double difference);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintAll(QPainter &painter, const QRectF &area) const;
    void paintHistogram(QPainter &painter, const QRectF &area) const;
    void paintHours(QPainter &painter, const QRectF &area) const;
    void paintMeans(QPainter &painter, const QRectF &area, const QString &title,
                    const QList<QPair<QString, CompareMean>> &means) const;
    void paintMap(QPainter &painter, const QRectF &area) const;
    void placeEnds();

    struct End {
        GeoPoint place;
        CompareMean mean;
    };
    CompareResult m_result;
    CompareStats m_stats;
    bool m_raw = false;
    QVector<End> m_ends;
    std::optional<GeoPoint> m_station;
    // Kept, so that the land is projected once per station.
    MapScene m_scene;
};

} // namespace spotmira
