#pragma once

#include <QList>
#include <QMap>
#include <QRect>
#include <QSize>

namespace spotmira {

// One control of a form laid out by pixel positions: its place on the form as designed, the
// size its text needs in the font in use, and whether its designed size is only its text's
// (a caption label placed by its corner), so that the size follows the text.
struct MetricItem {
    QRect design;
    QSize need;
    bool sizedByText = false;
};

// Turns a form's designed pixel places into places for the font in use, keeping the
// arrangement: every designed coordinate is scaled by the font's size against the design
// font, and where a control needs more room than that, everything right of (below) it moves
// on. Coordinates keep their order, so controls that lay side by side or one above the other
// still do, and no control gets less than its text needs or than its scaled designed size.
class MetricLayout {
public:
    MetricLayout(QList<MetricItem> items, double scaleX, double scaleY);

    int x(int designX) const { return map(m_x, m_scaleX, designX); }
    int y(int designY) const { return map(m_y, m_scaleY, designY); }
    // The place of the item at `index` of the list given.
    QRect place(qsizetype index) const;
    // The corner of a place with the given designed corner (a control not in the list).
    QPoint at(const QPoint &designCorner) const
    {
        return {x(designCorner.x()), y(designCorner.y())};
    }
    // Scaled designed size, at least `need`.
    QSize size(const QSize &designSize, const QSize &need = {}) const;
    // The bottom-right corner of all places.
    QPoint extent() const;
    double scaleX() const { return m_scaleX; }
    double scaleY() const { return m_scaleY; }

private:
    static int map(const QMap<int, int> &axis, double scale, int value);

    QList<MetricItem> m_items;
    double m_scaleX;
    double m_scaleY;
    QMap<int, int> m_x;
    QMap<int, int> m_y;
};

} // namespace spotmira
