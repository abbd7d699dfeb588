#include "view/spot_grid_model.h"

namespace spotmira {

SpotGridModel::SpotGridModel(QObject *parent) : QAbstractTableModel(parent) {}

int SpotGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SpotGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant SpotGridModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    return cell(index.column(), index.row());
}

void SpotGridModel::setSize(int columns, int rows)
{
    columns = std::max(columns, 0);
    rows = std::max(rows, 0);
    if (columns == m_columns && rows == m_rows.size())
        return;
    beginResetModel();
    m_columns = columns;
    m_rows.resize(rows);
    for (QStringList &row : m_rows)
        row.resize(columns);
    endResetModel();
}

void SpotGridModel::replaceDataRows(const QVector<QStringList> &rows)
{
    beginResetModel();
    m_rows.resize(1);
    m_rows.first().resize(m_columns);
    for (QStringList row : rows) {
        row.resize(m_columns);
        m_rows.append(row);
    }
    endResetModel();
}

QString SpotGridModel::cell(int column, int row) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns)
        return {};
    return m_rows.at(row).at(column);
}

void SpotGridModel::setCell(int column, int row, const QString &text)
{
    if (column < 0 || row < 0)
        return;
    if (column >= m_columns || row >= m_rows.size())
        setSize(std::max(column + 1, m_columns),
                std::max(row + 1, static_cast<int>(m_rows.size())));
    QString &target = m_rows[row][column];
    if (target == text)
        return;
    target = text;
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

} // namespace spotmira
