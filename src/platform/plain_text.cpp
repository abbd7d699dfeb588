/*
 * Cleans and tests text one UTF-16 unit at a time; control characters are replaced, not removed,
 * so length and positions stay the same.
 */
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

bool isAsciiText(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace spotmira
