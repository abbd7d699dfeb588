#include "spots/extract_field.h"

namespace spotmira {

QString ExtractField(const QString &text, QChar separator, quint8 index)
{
    if (index == 0)
        return {};
    qsizetype start = 0;
    for (int field = 1; field < index; ++field) {
        const qsizetype next = text.indexOf(separator, start);
        if (next < 0)
            return {};
        start = next + 1;
    }
    const qsizetype end = text.indexOf(separator, start);
    return text.mid(start, end < 0 ? -1 : end - start);
}

void SplitFields(QStringView text, QChar separator, std::span<QStringView> fields)
{
    // Once the last separator is passed, every further field is empty.
    qsizetype start = 0;
    for (QStringView &field : fields) {
        if (start < 0) {
            field = {};
            continue;
        }
        const qsizetype end = text.indexOf(separator, start);
        field = text.sliced(start, (end < 0 ? text.size() : end) - start);
        start = end < 0 ? -1 : end + 1;
    }
}

} // namespace spotmira
