#include "view/metric_layout.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <utility>

namespace spotmira {

namespace {

int scaled(int value, double scale)
{
    return int(std::lround(value * scale));
}

// The designed extent of a caption: what its text needs in design units, but not past the
// next control on its line, which the mapping then moves on as far as the text needs.
void fitTextItems(QList<MetricItem> &items, double scaleX, double scaleY)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        MetricItem &item = items[i];
        if (!item.sizedByText)
            continue;
        const QPoint corner = item.design.topLeft();
        int width = int(std::ceil(item.need.width() / scaleX));
        int height = int(std::ceil(item.need.height() / scaleY));
        for (qsizetype j = 0; j < items.size(); ++j) {
            const QRect o = items.at(j).design;
            if (j == i || items.at(j).sizedByText || o.isEmpty())
                continue;
            const bool sameLine = o.top() < corner.y() + height && corner.y() < o.bottom() + 1;
            const bool sameColumn = o.left() < corner.x() + width && corner.x() < o.right() + 1;
            if (sameLine && o.left() > corner.x())
                width = std::min(width, o.left() - corner.x());
            if (sameColumn && o.top() > corner.y())
                height = std::min(height, o.top() - corner.y());
        }
        item.design.setSize(QSize(std::max(width, 1), std::max(height, 1)));
    }
}

// Places on a form drawn by hand often overlap by a pixel or two where they are meant to
// touch; such an edge is moved back to where the next control starts, so the two stay apart.
void separateTouchingItems(QList<MetricItem> &items)
{
    constexpr int Slack = 2;
    const auto overlap = [](int a0, int a1, int b0, int b1) {
        return std::min(a1, b1) - std::max(a0, b0);
    };
    for (MetricItem &item : items) {
        for (const MetricItem &other : std::as_const(items)) {
            QRect &r = item.design;
            const QRect o = other.design;
            if (&other == &item)
                continue;
            const int right = r.x() + r.width();
            const int bottom = r.y() + r.height();
            if (o.x() > r.x() && right - o.x() > 0 && right - o.x() <= Slack &&
                overlap(r.y(), bottom, o.y(), o.y() + o.height()) > Slack)
                r.setWidth(o.x() - r.x());
            if (o.y() > r.y() && bottom - o.y() > 0 && bottom - o.y() <= Slack &&
                overlap(r.x(), right, o.x(), o.x() + o.width()) > Slack)
                r.setHeight(o.y() - r.y());
        }
    }
}

// For one axis: each designed coordinate's place, walking them in order; a gap keeps at
// least its scaled width, and an item ends no earlier than its start plus what it needs.
QMap<int, int> mapAxis(const QList<MetricItem> &items, double scale, bool horizontal)
{
    std::set<int> coordinates;
    QMultiMap<int, std::pair<int, int>> endingAt; // end -> (start, need)
    for (const MetricItem &item : items) {
        const int start = horizontal ? item.design.left() : item.design.top();
        const int length = horizontal ? item.design.width() : item.design.height();
        const int need =
            std::max(scaled(length, scale), horizontal ? item.need.width() : item.need.height());
        coordinates.insert(start);
        coordinates.insert(start + length);
        endingAt.insert(start + length, {start, need});
    }
    QMap<int, int> axis;
    int previous = 0;
    int previousPlace = 0;
    for (const int c : coordinates) {
        int place = previousPlace + scaled(c - previous, scale);
        for (auto it = endingAt.constFind(c); it != endingAt.cend() && it.key() == c; ++it)
            place = std::max(place, axis.value(it->first) + it->second);
        axis.insert(c, place);
        previous = c;
        previousPlace = place;
    }
    return axis;
}

} // namespace

MetricLayout::MetricLayout(QList<MetricItem> items, double scaleX, double scaleY)
    : m_items(std::move(items)), m_scaleX(std::max(scaleX, 1.0)), m_scaleY(std::max(scaleY, 1.0))
{
    separateTouchingItems(m_items);
    fitTextItems(m_items, m_scaleX, m_scaleY);
    m_x = mapAxis(m_items, m_scaleX, true);
    m_y = mapAxis(m_items, m_scaleY, false);
}

int MetricLayout::map(const QMap<int, int> &axis, double scale, int value)
{
    if (axis.isEmpty())
        return scaled(value, scale);
    auto after = axis.lowerBound(value);
    if (after != axis.cend() && after.key() == value)
        return after.value();
    if (after == axis.cbegin())
        return after.value() - scaled(after.key() - value, scale);
    const auto before = std::prev(after);
    return before.value() + scaled(value - before.key(), scale);
}

QRect MetricLayout::place(qsizetype index) const
{
    const QRect d = m_items.at(index).design;
    const QPoint topLeft(x(d.left()), y(d.top()));
    const QPoint end(x(d.left() + d.width()), y(d.top() + d.height()));
    return {topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y())};
}

QSize MetricLayout::size(const QSize &designSize, const QSize &need) const
{
    return {std::max(scaled(designSize.width(), m_scaleX), need.width()),
            std::max(scaled(designSize.height(), m_scaleY), need.height())};
}

QPoint MetricLayout::extent() const
{
    QPoint corner;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const QRect p = place(i);
        corner.setX(std::max(corner.x(), p.x() + p.width()));
        corner.setY(std::max(corner.y(), p.y() + p.height()));
    }
    return corner;
}

} // namespace spotmira
