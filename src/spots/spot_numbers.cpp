#include "spots/spot_numbers.h"

#include <QString>

#include <algorithm>

namespace spotmira {

std::optional<int> spotNumberByQt(QStringView text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<double> spotDecimal(QStringView text)
{
    // Up to 15 digits fit a double exactly, as does every power of ten up to 10^22, so one
    // division of the two is rounded once, as a correct reading of the text is.
    constexpr double Powers[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    qint64 digits = 0;
    int count = 0;
    int decimals = -1;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            // Past 15 digits the text goes to toDouble: stop adding before the sum overflows.
            if (++count <= 15)
                digits = digits * 10 + (u - u'0');
            if (decimals >= 0)
                ++decimals;
        } else if (u == u'.' && decimals < 0) {
            decimals = 0;
        } else {
            count = -1;
            break;
        }
    }
    if (count > 0 && count <= 15)
        return double(digits) / Powers[std::max(decimals, 0)];
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<qint64> spotHertz(QStringView text)
{
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QStringView whole = point < 0 ? text : text.left(point);
    const QStringView fraction = point < 0 ? QStringView() : text.mid(point + 1);
    if (whole.isEmpty() || whole.size() > 7 || fraction.size() > 6)
        return std::nullopt;
    bool ok = false;
    const qint64 megahertz = whole.toLongLong(&ok);
    if (!ok || megahertz < 0)
        return std::nullopt;
    qint64 micro = 0;
    for (qsizetype i = 0; i < 6; ++i) {
        const QChar digit = i < fraction.size() ? fraction.at(i) : QLatin1Char('0');
        if (!digit.isDigit())
            return std::nullopt;
        micro = micro * 10 + digit.digitValue();
    }
    return megahertz * 1000000 + micro;
}

} // namespace spotmira
