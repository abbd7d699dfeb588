#include "view/spot_grid.h"

#include "view/spot_grid_model.h"

#include <QHeaderView>

namespace spotmira {

namespace {
constexpr int RowHeight = 20;
constexpr int DefaultColumnWidth = 60;
} // namespace

SpotGrid::SpotGrid(QWidget *parent) : QTableView(parent), m_model(new SpotGridModel(this))
{
    setObjectName(QStringLiteral("XStringGrid1"));
    setToolTip(
        QStringLiteral("The results as filtered locally but sourced from WSPRNET appear here"));
    setModel(m_model);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(RowHeight);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultSectionSize(DefaultColumnWidth);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setStyleSheet(QStringLiteral("QTableView { gridline-color: black; }"));
    m_model->setSize(13, 2);
}

void SpotGrid::setColumnWidths(int width)
{
    for (int column = 0; column < m_model->columnCount(); ++column)
        setColumnWidth(column, width);
}

} // namespace spotmira
