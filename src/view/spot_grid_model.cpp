/*
 * Serves a table to its views from two stores: m_rows holds the caption row and, while no source
 * is set, the data rows as texts; otherwise m_source makes the data rows on demand. Reads choose
 * the store by row number, and source rows count from 0, one less than the table's. Before a data
 * cell is written or the table resized, the source's rows are copied into m_rows and the source is
 * dropped. Rows and columns come and go between Qt's begin and end calls, so the counts must
 * change there and match what was announced.
 */
#include "view/spot_grid_model.h"

#include <utility>

namespace spotmira {

SpotGridModel::SpotGridModel(QObject *parent) : QAbstractTableModel(parent) {}

int SpotGridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    if (!m_source)
        return static_cast<int>(m_rows.size());
    const int rows = m_source->rowCount();
    // The 1 is the caption row. With a source of 10 rows and m_sourceRows at 4 the table reports 5
    // rows; a cap below 0 gives 11.
    return 1 + (m_sourceRows < 0 ? rows : std::min(rows, m_sourceRows));
}

int SpotGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant SpotGridModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role == Qt::ToolTipRole && m_tips) {
        const QString tip = m_tips(index.column(), index.row());
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    if (role != Qt::DisplayRole)
        return {};
    return cell(index.column(), index.row());
}

void SpotGridModel::setSize(int columns, int rows)
{
    columns = std::max(columns, 0);
    rows = std::max(rows, 0);
    if (columns == m_columns && rows == rowCount())
        return;
    if (rows < rowCount()) {
        // Rows cut off are not made first.
        beginRemoveRows({}, rows, rowCount() - 1);
        // With a source of 100 rows and `rows` at 11, only table rows 1 to 10 become texts.
        // Without a source this does nothing and the resize below makes the cut.
        holdDataRows(rows);
        m_rows.resize(rows);
        endRemoveRows();
    }
    holdDataRows();
    if (columns > m_columns) {
        beginInsertColumns({}, m_columns, columns - 1);
        m_columns = columns;
        // Each held row must be exactly m_columns wide, because cell() reads it with at(), which
        // does not check for short rows.
        for (QStringList &row : m_rows)
            row.resize(columns);
        endInsertColumns();
    } else if (columns < m_columns) {
        beginRemoveColumns({}, columns, m_columns - 1);
        m_columns = columns;
        for (QStringList &row : m_rows)
            row.resize(columns);
        endRemoveColumns();
    }
    if (rows > m_rows.size()) {
        beginInsertRows({}, static_cast<int>(m_rows.size()), rows - 1);
        m_rows.resize(rows, QStringList(m_columns));
        endInsertRows();
    }
}

void SpotGridModel::keepDataRows(int rows)
{
    const int shown = dataRowCount();
    if (rows >= shown)
        return;
    // Data row n is table row n + 1: keeping 3 of 5 removes table rows 4 to 5. A source is only
    // capped, so no texts are made.
    beginRemoveRows({}, rows + 1, shown);
    if (m_source)
        m_sourceRows = rows;
    else
        m_rows.resize(rows + 1);
    endRemoveRows();
}

namespace {

// Rows given as texts, shown as a source until a cell is written.
class HeldRows final : public GridRowSource {
public:
    explicit HeldRows(const QVector<QStringList> &rows) : m_rows(rows) {}
    int rowCount() const override { return static_cast<int>(m_rows.size()); }
    QString cell(int column, int row) const override { return m_rows.at(row).value(column); }
    QStringList row(int row, int columns) const override
    {
        QStringList cells = m_rows.at(row);
        // Pads or cuts the row to the table's width, which holdDataRows() relies on when it stores
        // the result.
        cells.resize(columns);
        return cells;
    }

private:
    QVector<QStringList> m_rows;
};

} // namespace

std::shared_ptr<const GridRowSource>
SpotGridModel::replaceDataRows(const QVector<QStringList> &rows)
{
    return showDataRows(std::make_shared<HeldRows>(rows));
}

std::shared_ptr<const GridRowSource>
SpotGridModel::showDataRows(std::shared_ptr<const GridRowSource> rows)
{
    // A table without its caption row gets an empty one first.
    if (m_rows.isEmpty()) {
        beginInsertRows({}, 0, 0);
        m_rows.append(QStringList(m_columns));
        m_source.reset();
        endInsertRows();
    }
    const int wanted = rows ? rows->rowCount() : 0;
    keepDataRows(wanted);
    // The new rows over the old ones, then the further rows below them.
    const int shown = dataRowCount();
    m_rows.resize(1);
    std::shared_ptr<const GridRowSource> before = std::exchange(m_source, std::move(rows));
    // Holds the row count at the old figure until the insertion is announced. Going from 3 rows to
    // 5, rows 1 to 3 are reported as changed, then 4 to 5 as inserted; going from 5 to 3,
    // keepDataRows() has already removed the last two.
    m_sourceRows = shown;
    if (shown > 0 && m_columns > 0)
        emit dataChanged(index(1, 0), index(shown, std::max(m_columns - 1, 0)), {Qt::DisplayRole});
    if (wanted > shown) {
        beginInsertRows({}, shown + 1, wanted);
        m_sourceRows = -1;
        endInsertRows();
    }
    m_sourceRows = -1;
    return before;
}

void SpotGridModel::holdDataRows(int upTo)
{
    if (!m_source)
        return;
    const int rows = std::min(upTo, rowCount());
    m_rows.reserve(std::max(rows, 1));
    for (int row = 1; row < rows; ++row)
        m_rows << sourceRow(row);
    // Dropped only after the loop, since both sourceRow() and the row count read it.
    m_source.reset();
    m_sourceRows = -1;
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
    // Row 0 is in m_rows even while a source is shown, so writing a caption makes no data texts.
    if (row > 0)
        holdDataRows();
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
