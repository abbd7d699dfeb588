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

} // namespace spotmira
