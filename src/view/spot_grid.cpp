#include "view/spot_grid.h"

#include "view/spot_grid_model.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace spotmira {

namespace {

constexpr int RowHeight = 20;
constexpr int DefaultColumnWidth = 60;
const QString GridHint =
    QStringLiteral("The results as filtered locally but sourced from WSPRNET appear here");
// Width in pixels of the highlight band that frames the selected row.
constexpr int SelectionBand = 2;

// Fills the cell with its background and writes its text at the top-left corner, without
// margin, clipped to the cell.
class CellPainter : public QStyledItemDelegate {
public:
    // The grid is both the style source and the parent that deletes this delegate; a view does not
    // own its delegate.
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
        if (option.state & QStyle::State_Selected)
            drawSelectionFrame(painter, option, index, style.background);
        painter->restore();
    }

private:
    // The selected row framed along its top and bottom and at its two ends: a band of the
    // palette's highlight colour with a line inside it in black or white, whichever stands
    // out from the cell's background, so the frame shows over every row colour.
    void drawSelectionFrame(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index, const QColor &background) const
    {
        const QRect r = option.rect;
        const QColor inner = background.lightnessF() > 0.5 ? Qt::black : Qt::white;
        const bool first = index.column() == firstShownColumn(index);
        const bool last = index.column() == lastShownColumn(index);
        const auto band = [&](int width, const QColor &colour, int inset) {
            painter->fillRect(r.left(), r.top() + inset, r.width(), width, colour);
            painter->fillRect(r.left(), r.bottom() + 1 - inset - width, r.width(), width, colour);
            if (first)
                painter->fillRect(r.left() + inset, r.top(), width, r.height(), colour);
            if (last)
                painter->fillRect(r.right() + 1 - inset - width, r.top(), width, r.height(),
                                  colour);
        };
        band(SelectionBand, m_grid->palette().color(QPalette::Active, QPalette::Highlight), 0);
        band(1, inner, SelectionBand);
    }

    int firstShownColumn(const QModelIndex &index) const
    {
        for (int column = 0; column < index.model()->columnCount(); ++column) {
            if (!m_grid->isColumnHidden(column) && m_grid->columnWidth(column) > 0)
                return column;
        }
        return 0;
    }

    int lastShownColumn(const QModelIndex &index) const
    {
        for (int column = index.model()->columnCount() - 1; column >= 0; --column) {
            if (!m_grid->isColumnHidden(column) && m_grid->columnWidth(column) > 0)
                return column;
        }
        return 0;
    }

    SpotGrid *m_grid;
};

} // namespace

SpotGrid::SpotGrid(QWidget *parent)
    : QTableView(parent), m_model(new SpotGridModel(this)), m_heading(new QTableView(this))
{
    setObjectName(QStringLiteral("XStringGrid1"));
    setToolTip(GridHint);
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
    // A click in the grid or on the map selects the spot's whole row.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab and Shift+Tab move on to the window's other controls; the arrow keys move
    // within the grid.
    setTabKeyNavigation(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setStyleSheet(QStringLiteral("QTableView { gridline-color: black; }"));
    m_model->setSize(13, 2);

    // Row 0 drawn again over the top of the viewport, so it stays while the rows scroll.
    // Its clicks go on to the grid at row 0's place, so they act as clicks on row 0 do.
    m_heading->setObjectName(QStringLiteral("headingRow"));
    m_heading->setModel(m_model);
    m_heading->setItemDelegate(itemDelegate());
    m_heading->horizontalHeader()->hide();
    m_heading->verticalHeader()->hide();
    m_heading->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_heading->verticalHeader()->setMinimumSectionSize(1);
    m_heading->verticalHeader()->setDefaultSectionSize(RowHeight);
    m_heading->horizontalHeader()->setMinimumSectionSize(0);
    m_heading->horizontalHeader()->setDefaultSectionSize(DefaultColumnWidth);
    m_heading->setFrameShape(QFrame::NoFrame);
    m_heading->setFocusPolicy(Qt::NoFocus);
    m_heading->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_heading->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_heading->setHorizontalScrollMode(horizontalScrollMode());
    m_heading->setStyleSheet(styleSheet());
    m_heading->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_heading->setSelectionMode(QAbstractItemView::NoSelection);
    m_heading->viewport()->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { m_heading->setColumnWidth(column, width); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_heading->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(m_model, &QAbstractItemModel::modelReset, this, &SpotGrid::placeHeadingRow);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &SpotGrid::placeHeadingRow);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &SpotGrid::placeHeadingRow);
    connect(m_model, &QAbstractItemModel::columnsInserted, this, &SpotGrid::placeHeadingRow);
    placeHeadingRow();
}

void SpotGrid::placeHeadingRow()
{
    // The heading is a child of the grid, not of its viewport, so it needs the viewport's place in
    // grid coordinates.
    const QRect area = viewport()->geometry();
    m_heading->setGeometry(area.x(), area.y(), area.width(), std::min(RowHeight, area.height()));
    for (int column = 0; column < m_model->columnCount(); ++column) {
        // Width first, then hidden: a hidden section remembers a width given to it, so a column
        // shown again comes back at the grid's width.
        m_heading->setColumnWidth(column, columnWidth(column));
        m_heading->setColumnHidden(column, isColumnHidden(column));
    }
    m_heading->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    m_heading->setToolTip(toolTip());
    m_heading->setVisible(m_model->rowCount() > 0);
    m_heading->raise();
}

void SpotGrid::updateGeometries()
{
    // The base class lays out the viewport first; the heading is then fitted to the result.
    QTableView::updateGeometries();
    placeHeadingRow();
}

void SpotGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // Row 0 is always in sight; the row in the top slot lies under it.
    const int top = verticalScrollBar()->value();
    // The base class knows nothing of the heading and may put the row underneath it. Only the
    // vertical position is corrected afterwards.
    QTableView::scrollTo(index, hint);
    if (!index.isValid())
        return;
    // If row 7 lands in the top slot, its position 0 is below 20, so the bar goes to 6 and row 7
    // appears just under the heading.
    if (index.row() == 0)
        verticalScrollBar()->setValue(top);
    else if (rowViewportPosition(index.row()) < RowHeight)
        verticalScrollBar()->setValue(index.row() - 1);
}

bool SpotGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_heading->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            // The same click on the grid, where row 0 lies even when scrolled out of sight.
            const auto *mouse = static_cast<QMouseEvent *>(event);
            QPointF at = mouse->position();
            // With row 5 in the top slot, row 0 lies at -100, so a click at y 8 becomes -92, which
            // is still inside row 0.
            at.setY(at.y() + rowViewportPosition(0));
            QMouseEvent forwarded(mouse->type(), at, viewport()->mapToGlobal(at), mouse->button(),
                                  mouse->buttons(), mouse->modifiers());
            // sendEvent returns after the event is handled, so an event on the stack will do.
            // Returning true keeps the heading from handling it as well.
            QCoreApplication::sendEvent(viewport(), &forwarded);
            return true;
        }
        default:
            break;
        }
    }
    return QTableView::eventFilter(watched, event);
}

CellStyle SpotGrid::styleOf(int column, int row) const
{
    // Without a styler the cell takes the palette's colours.
    if (m_styler)
        return m_styler(column, row);
    CellStyle plain;
    plain.background = palette().color(QPalette::Base);
    plain.text = palette().color(QPalette::Text);
    return plain;
}

void SpotGrid::setLegend(const QString &legend)
{
    setToolTip(legend.isEmpty() ? GridHint : GridHint + QStringLiteral("\n\n") + legend);
    m_heading->setToolTip(toolTip());
}

void SpotGrid::scrollToTopRow(int row)
{
    // The top slot lies under row 0, so the row before `row` goes there.
    verticalScrollBar()->setValue(std::max(0, row - 1));
}

int SpotGrid::visibleRowCount() const
{
    // Whole slots only, the one under the heading included: 210 pixels give 10.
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
    // The base class moves the current cell during this call, so currentChanged sees the flag and
    // reports the move.
    m_userMove = true;
    QTableView::keyPressEvent(event);
    m_userMove = false;
}

void SpotGrid::mousePressEvent(QMouseEvent *event)
{
    m_userMove = true;
    m_selectionReported = false;
    QTableView::mousePressEvent(event);
    m_userMove = false;
    // A click on the cell that is already current changes nothing, yet selects it again.
    const QModelIndex clicked = indexAt(event->position().toPoint());
    // A press that moved the current cell was already reported by currentChanged; a press on empty
    // space has no valid index.
    if (!m_selectionReported && clicked.isValid() && clicked == currentIndex())
        emit cellSelected(clicked.column(), clicked.row());
}

void SpotGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_userMove && current.isValid()) {
        m_selectionReported = true;
        emit cellSelected(current.column(), current.row());
    }
}

} // namespace spotmira
