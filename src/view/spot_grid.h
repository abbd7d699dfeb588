#pragma once

#include <QTableView>

namespace spotmira {

class SpotGridModel;

// The spot grid: a table of texts without header sections, since row 0 holds the captions.
class SpotGrid : public QTableView {
    Q_OBJECT
public:
    explicit SpotGrid(QWidget *parent = nullptr);

    SpotGridModel *cells() const { return m_model; }
    void setColumnWidths(int width);

private:
    SpotGridModel *m_model;
};

} // namespace spotmira
