#pragma once

#include "view/cell_style.h"

#include <QTableView>

#include <functional>

namespace spotmira {

class SpotGridModel;

// The spot grid: a table of texts without header sections, since row 0 holds the captions.
// Each cell is painted in the style a caller-supplied function gives it.
class SpotGrid : public QTableView {
    Q_OBJECT
public:
    explicit SpotGrid(QWidget *parent = nullptr);

    SpotGridModel *cells() const { return m_model; }

    using Styler = std::function<CellStyle(int column, int row)>;
    void setStyler(Styler styler) { m_styler = std::move(styler); }
    CellStyle styleOf(int column, int row) const;

    // Scrolls so that `row` is the topmost visible row.
    void scrollToTopRow(int row);
    // How many whole rows the grid shows at once.
    int visibleRowCount() const;

signals:
    // The user selected a cell with the mouse or the keyboard.
    void cellSelected(int column, int row);
    void findRequested();
    void findNextRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    SpotGridModel *m_model;
    Styler m_styler;
    bool m_userMove = false;
};

} // namespace spotmira
