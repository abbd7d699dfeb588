#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

namespace spotmira {

// The spot grid's cells: a table of texts addressed by column and row. Row 0 is an
// ordinary row that the program uses for the captions.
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
    QStringList row(int row) const
    {
        return row >= 0 && row < m_rows.size() ? m_rows.at(row) : QStringList();
    }
    // Keeps row 0 and puts `rows` below it; the table gets exactly those rows.
    void replaceDataRows(const QVector<QStringList> &rows);
    // Writes one cell; the table grows to hold it.
    void setCell(int column, int row, const QString &text);

private:
    int m_columns = 0;
    QVector<QStringList> m_rows;
};

} // namespace spotmira
