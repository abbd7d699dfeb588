#include "platform/plain_text.h"

namespace spotmira {

QString withoutControlCharacters(QString text)
{
    for (QChar &c : text) {
        const char16_t code = c.unicode();
        if (code < 0x20 || (code >= 0x7f && code <= 0x9f))
            c = QLatin1Char(' ');
    }
    return text;
}

} // namespace spotmira
