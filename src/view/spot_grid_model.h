#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

namespace spotmira {

// Rows whose cell texts are made only when a cell is shown or read: a table of thousands
// of rows is shown without first making every text.
class GridRowSource {
public:
    virtual ~GridRowSource() = default;
    virtual int rowCount() const = 0;
    virtual QString cell(int column, int row) const = 0;
    // A row's first `columns` cells; a source that cuts its rows from lines cuts each once.
    virtual QStringList row(int row, int columns) const;
};

// The spot grid's cells: a table of texts addressed by column and row. Row 0 is an
// ordinary row that the program uses for the captions. The model tells its views what
// changed: rows inserted or removed, cells changed, columns inserted or removed; it is reset
// never, so that a view keeps its place and does only the work the change asks.
class SpotGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SpotGridModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Grows or cuts the table; new cells are empty.
    void setSize(int columns, int rows);
    void setRowCount(int rows) { setSize(m_columns, rows); }
    void setColumnCount(int columns) { setSize(columns, rowCount()); }

    QString cell(int column, int row) const;
    QStringList row(int row) const;
    // Keeps row 0 and puts `rows` below it; the table gets exactly those rows. Returns the
    // rows shown before, when a source gave them, so that the caller may release them
    // where their release does not hold up the window.
    std::shared_ptr<const GridRowSource> replaceDataRows(const QVector<QStringList> &rows);
    // The same with rows whose texts the source makes when they are needed. Writing a cell
    // below row 0 or resizing the table takes the texts over first.
    std::shared_ptr<const GridRowSource> showDataRows(std::shared_ptr<const GridRowSource> rows);
    // The data rows shown (all but row 0).
    int dataRowCount() const { return std::max(rowCount() - 1, 0); }
    // Writes one cell; the table grows to hold it.
    void setCell(int column, int row, const QString &text);
    // The cells' tool tips, asked for as a cell is pointed at; none unless set.
    using ToolTips = std::function<QString(int column, int row)>;
    void setToolTips(ToolTips tips) { m_tips = std::move(tips); }

private:
    // Takes the source's rows over as texts, those below `upTo` only.
    void holdDataRows(int upTo = std::numeric_limits<int>::max());
    QStringList sourceRow(int row) const;
    // Cuts the data rows to `rows`, telling the views which went.
    void keepDataRows(int rows);

    int m_columns = 0;
    // Row 0, and the data rows unless a source gives them.
    QVector<QStringList> m_rows;
    std::shared_ptr<const GridRowSource> m_source;
    // The source's rows shown, below 0 for all: a new source is shown over the old rows
    // first, then its further rows are inserted.
    int m_sourceRows = -1;
    ToolTips m_tips;
};

} // namespace spotmira
