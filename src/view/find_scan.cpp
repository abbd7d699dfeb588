/*
 * Searches a table for a cell by prefix, ignoring case, reading the cells through a callback.
 */
#include "view/find_scan.h"

namespace spotmira {

std::optional<CellPosition> findCell(const QString &text, int fromRow, int rows, int columns,
                                     const std::function<QString(int column, int row)> &cell)
{
    const QString wanted = text.toUpper();
    for (int row = std::max(fromRow, 1); row <= rows - 2; ++row) {
        for (int column = 0; column <= columns - 2; ++column) {
            // An empty `text` matches the first cell searched, as every string starts with it.
            if (cell(column, row).toUpper().startsWith(wanted))
                return CellPosition{column, row};
        }
    }
    return std::nullopt;
}

} // namespace spotmira
