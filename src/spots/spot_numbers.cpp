#include "spots/spot_numbers.h"

#include <QString>

namespace spotmira {

std::optional<int> spotNumber(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    const bool signed_ = text.front() == u'-' || text.front() == u'+';
    const QStringView digits = signed_ ? text.sliced(1) : text;
    if (!digits.isEmpty() && digits.size() <= 9) {
        int value = 0;
        bool plain = true;
        for (const QChar c : digits) {
            const char16_t d = c.unicode();
            if (d < u'0' || d > u'9') {
                plain = false;
                break;
            }
            value = value * 10 + int(d - u'0');
        }
        if (plain)
            return text.front() == u'-' ? -value : value;
    }
    bool ok = false;
    const int value = text.toInt(&ok); // blanks around the number are allowed
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace spotmira
