#include "summary/summary_file.h"

#include "spots/text_file.h"

namespace spotmira {

std::vector<std::string_view> summaryLines(QByteArrayView bytes)
{
    std::vector<std::string_view> lines;
    // Records are some seventy characters: room for them at once, not by doubling.
    lines.reserve(size_t(bytes.size() / 48 + 1));
    TextFile::LineCursor cursor(bytes);
    QByteArrayView line;
    while (cursor.next(line))
        lines.emplace_back(line.data(), size_t(line.size()));
    return lines;
}

} // namespace spotmira
