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
    // Writes one cell; the table grows to hold it.
    void setCell(int column, int row, const QString &text);

private:
    int m_columns = 0;
    QVector<QStringList> m_rows;
};

} // namespace spotmira
