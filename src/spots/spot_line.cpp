#include "spots/spot_line.h"

namespace spotmira {

namespace {

// A grid or a mode: its text begins with a letter. The numbers (a power in dBm, miles)
// begin with a digit or a sign.
bool lettered(QStringView cell)
{
    const QStringView text = cell.trimmed();
    return !text.isEmpty() && text.front().isLetter();
}

} // namespace

std::optional<std::array<QStringView, SpotFields::Count>> spotCellsOf(QStringView line)
{
    // The first fifteen fields are enough to tell every form; a sixteenth means none.
    constexpr size_t Cut = 16;
    std::array<QStringView, Cut> cut{};
    SplitFields(line, QLatin1Char(','), cut);
    size_t count = 0;
    while (count < Cut && !cut[count].isNull())
        ++count;
    // The line's own end: the text after its last "," is empty.
    if (count > 0 && cut[count - 1].trimmed().isEmpty())
        --count;
    if (count == Cut)
        return std::nullopt;
    return spotCellsOf(std::span<const QStringView>(cut).first(count));
}

std::optional<std::array<QStringView, SpotFields::Count>>
spotCellsOf(std::span<const QStringView> cut)
{
    constexpr size_t Cut = 16;
    if (cut.size() >= Cut)
        return std::nullopt;
    std::array<QStringView, Cut + 1> cells{};
    size_t size = 0;
    for (const QStringView cell : cut) {
        // Where the grid should stand, the power stands: the grid's cell was empty.
        if (size == SpotField::Grid - 1 && !cell.trimmed().isEmpty() && !lettered(cell))
            cells[size++] = QStringView();
        cells[size++] = cell;
    }
    // Twelve cells, the last (miles) a number; or the mode after them, then the version.
    const bool oldForm = size == SpotFields::Count && !lettered(cells[SpotField::Miles - 1]);
    const bool liveForm = (size == SpotFields::Count + 1 || size == SpotFields::Count + 2) &&
                          !lettered(cells[SpotField::Miles - 1]) &&
                          lettered(cells[SpotFields::Count]);
    if (!oldForm && !liveForm)
        return std::nullopt;
    std::array<QStringView, SpotFields::Count> fields{};
    std::copy_n(cells.begin(), SpotFields::Count, fields.begin());
    return fields;
}

} // namespace spotmira
