#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace spotmira {

struct CellPosition {
    int column;
    int row;
};

// The first cell, reading row by row from `fromRow`, whose text in upper case begins with
// `text` in upper case. Rows 1 to rows − 2 and columns 0 to columns − 2 are searched: the
// last row and the last column never are.
std::optional<CellPosition> findCell(const QString &text, int fromRow, int rows, int columns,
                                     const std::function<QString(int column, int row)> &cell);

} // namespace spotmira
