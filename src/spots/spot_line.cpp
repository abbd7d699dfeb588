#include "spots/spot_line.h"

#include "platform/date_time_text.h"
#include "spots/spot_numbers.h"

#include <vector>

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

    std::array<QStringView, Cut + 1> cells{};
    size_t size = 0;
    for (size_t i = 0; i < count; ++i) {
        // Where the grid should stand, the power stands: the grid's cell was empty.
        if (size == SpotField::Grid - 1 && !cut[i].trimmed().isEmpty() && !lettered(cut[i]))
            cells[size++] = QStringView();
        cells[size++] = cut[i];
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

qsizetype dropSpotsAheadOfClock(SpotList &spots, qint64 nowSeconds)
{
    // A listing repeats its minutes: each time text is read once, the list unchanged while
    // the memo holds views into its lines.
    std::vector<char> ahead(size_t(spots.size()), 0);
    qsizetype count = 0;
    {
        TextMemo<bool> times;
        const auto isAhead = [nowSeconds](QStringView text) {
            const auto time = DateTimeText::parseUtc(text);
            return time && isAheadOfClock(time->toSecsSinceEpoch(), nowSeconds);
        };
        for (qsizetype i = 0; i < spots.size(); ++i) {
            const QString &line = spots.at(i);
            ahead[size_t(i)] =
                times.value(QStringView(line).left(line.indexOf(QLatin1Char(','))), isAhead);
            count += ahead[size_t(i)];
        }
    }
    if (count == 0)
        return 0;
    SpotList kept;
    kept.reserve(spots.size() - count);
    for (qsizetype i = 0; i < spots.size(); ++i) {
        if (!ahead[size_t(i)])
            kept << spots.at(i);
    }
    spots = std::move(kept);
    return count;
}

} // namespace spotmira
