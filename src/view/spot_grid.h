#pragma once

#include "view/cell_style.h"

#include <QTableView>

#include <functional>

namespace spotmira {

class SpotGridModel;

// The spot grid: a table of texts without header sections, since row 0 holds the captions.
// Row 0 stays in view while the rows below it scroll, as a fixed row does. Each cell is
// painted in the style a caller-supplied function gives it.
class SpotGrid : public QTableView {
    Q_OBJECT
public:
    explicit SpotGrid(QWidget *parent = nullptr);

    SpotGridModel *cells() const { return m_model; }

    using Styler = std::function<CellStyle(int column, int row)>;
    void setStyler(Styler styler) { m_styler = std::move(styler); }
    CellStyle styleOf(int column, int row) const;
    // The tool tip: the grid's hint, then what its colours mean.
    void setLegend(const QString &legend);

    // Scrolls so that `row` is the topmost row below the fixed row 0.
    void scrollToTopRow(int row);
    // The view that keeps row 0 in sight over the top of the scrolling rows.
    QTableView *headingRow() const { return m_heading; }
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    // How many whole rows the grid shows at once.
    int visibleRowCount() const;
    // Lays out now what the model's changes left to lay out later, so that the paint that
    // follows is the only one they need.
    void layOutChangedRows() { executeDelayedItemsLayout(); }

signals:
    // The user selected a cell with the mouse or the keyboard.
    void cellSelected(int column, int row);
    void findRequested();
    void findNextRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void placeHeadingRow();

    SpotGridModel *m_model;
    QTableView *m_heading;
    Styler m_styler;
    bool m_userMove = false;
    // Set when the current click or key has reported its cell.
    bool m_selectionReported = false;
};

} // namespace spotmira
