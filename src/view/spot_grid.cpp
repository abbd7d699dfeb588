#include "view/spot_grid.h"

#include "view/spot_grid_model.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace spotmira {

namespace {

constexpr int RowHeight = 20;
constexpr int DefaultColumnWidth = 60;

// Fills the cell with its background and writes its text at the top-left corner, without
// margin, clipped to the cell.
class CellPainter : public QStyledItemDelegate {
public:
    explicit CellPainter(SpotGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const CellStyle style = m_grid->styleOf(index.column(), index.row());
        painter->save();
        painter->setClipRect(option.rect);
        painter->fillRect(option.rect, style.background);
        QFont font = option.font;
        font.setBold(style.bold);
        painter->setFont(font);
        painter->setPen(style.text);
        painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          index.data().toString());
        painter->restore();
    }

private:
    SpotGrid *m_grid;
};

} // namespace

SpotGrid::SpotGrid(QWidget *parent) : QTableView(parent), m_model(new SpotGridModel(this))
{
    setObjectName(QStringLiteral("XStringGrid1"));
    setToolTip(
        QStringLiteral("The results as filtered locally but sourced from WSPRNET appear here"));
    setModel(m_model);
    setItemDelegate(new CellPainter(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultSectionSize(DefaultColumnWidth);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setStyleSheet(QStringLiteral("QTableView { gridline-color: black; }"));
    m_model->setSize(13, 2);
}

CellStyle SpotGrid::styleOf(int column, int row) const
{
    if (m_styler)
        return m_styler(column, row);
    CellStyle plain;
    plain.background = palette().color(QPalette::Base);
    plain.text = palette().color(QPalette::Text);
    return plain;
}

void SpotGrid::scrollToTopRow(int row)
{
    verticalScrollBar()->setValue(row);
}

int SpotGrid::visibleRowCount() const
{
    return viewport()->height() / RowHeight;
}

void SpotGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F && event->modifiers() == Qt::ControlModifier) {
        emit findRequested();
        return;
    }
    if (event->key() == Qt::Key_F3) {
        emit findNextRequested();
        return;
    }
    m_userMove = true;
    QTableView::keyPressEvent(event);
    m_userMove = false;
}

void SpotGrid::mousePressEvent(QMouseEvent *event)
{
    m_userMove = true;
    QTableView::mousePressEvent(event);
    m_userMove = false;
}

void SpotGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_userMove && current.isValid())
        emit cellSelected(current.column(), current.row());
}

} // namespace spotmira
