/*
 * Keeps the table's texts in one of two forms: all rows stored in m_rows, or only row 0 stored and
 * the rows below it read on demand from a row source. Table row r is then source row r - 1.
 * Writing below row 0 or resizing first ends the second form through holdDataRows.
 */
#include "view/spot_grid_model.h"

namespace spotmira {

SpotGridModel::SpotGridModel(QObject *parent) : QAbstractTableModel(parent) {}

int SpotGridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // A source of 500 rows makes a table of 501, as row 0 is held here.
    return m_source ? 1 + m_source->rowCount() : static_cast<int>(m_rows.size());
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
    // Rows cut off are not made first.
    holdDataRows(rows);
    columns = std::max(columns, 0);
    rows = std::max(rows, 0);
    if (columns == m_columns && rows == m_rows.size())
        return;
    beginResetModel();
    m_columns = columns;
    m_rows.resize(rows);
    // Every stored row is kept m_columns long; cell indexes it without a further check.
    for (QStringList &row : m_rows)
        row.resize(columns);
    endResetModel();
}

void SpotGridModel::replaceDataRows(const QVector<QStringList> &rows)
{
    beginResetModel();
    m_source.reset();
    // Keeps the captions, or makes an empty row 0 if there was none.
    m_rows.resize(1);
    m_rows.first().resize(m_columns);
    for (QStringList row : rows) {
        row.resize(m_columns);
        m_rows.append(row);
    }
    endResetModel();
}

void SpotGridModel::showDataRows(std::shared_ptr<const GridRowSource> rows)
{
    beginResetModel();
    m_rows.resize(1);
    m_rows.first().resize(m_columns);
    m_source = std::move(rows);
    endResetModel();
}

void SpotGridModel::holdDataRows(int upTo)
{
    if (!m_source)
        return;
    const int rows = std::min(upTo, rowCount());
    m_rows.reserve(std::max(rows, 1));
    // While a source is set m_rows holds row 0 alone, so each appended row lands at its own
    // number. An upTo of 3 takes over rows 1 and 2.
    for (int row = 1; row < rows; ++row)
        m_rows << sourceRow(row);
    // Dropped last, because rowCount and sourceRow still read it above.
    m_source.reset();
}

QStringList GridRowSource::row(int row, int columns) const
{
    QStringList cells;
    cells.reserve(columns);
    for (int column = 0; column < columns; ++column)
        cells << cell(column, row);
    return cells;
}

QStringList SpotGridModel::sourceRow(int row) const
{
    // Needs a source and a row of at least 1; the callers check both.
    return m_source->row(row - 1, m_columns);
}

QString SpotGridModel::cell(int column, int row) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return {};
    if (m_source && row > 0)
        return m_source->cell(column, row - 1);
    return m_rows.at(row).at(column);
}

QStringList SpotGridModel::row(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return m_source && row > 0 ? sourceRow(row) : m_rows.at(row);
}

void SpotGridModel::setCell(int column, int row, const QString &text)
{
    if (column < 0 || row < 0)
        return;
    // Row 0 is stored here in either form, so writing a caption leaves the source in place.
    if (row > 0)
        holdDataRows();
    if (column >= m_columns || row >= m_rows.size())
        setSize(std::max(column + 1, m_columns),
                std::max(row + 1, static_cast<int>(m_rows.size())));
    QString &target = m_rows[row][column];
    // An unchanged text sends no signal and so causes no repaint.
    if (target == text)
        return;
    target = text;
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

} // namespace spotmira
