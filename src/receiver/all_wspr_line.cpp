#include "receiver/all_wspr_line.h"

#include "acquisition/wspr_live.h"
#include "map/geo.h"
#include "receiver/received_spot.h"

#include <array>
#include <chrono>

namespace spotmira::AllWspr {

namespace {

// More fields than the longest form has (17) mean no line of wsprd's.
constexpr size_t MaxFields = 20;

struct Fields {
    std::array<QStringView, MaxFields> at{};
    size_t count = 0;
    bool overflow = false;
};

// The fields between blanks (spaces and tabs), in one walk.
Fields fieldsOf(QStringView line)
{
    Fields fields;
    const char16_t *p = line.utf16();
    const char16_t *const end = p + line.size();
    while (p < end) {
        while (p < end && (*p == u' ' || *p == u'\t'))
            ++p;
        if (p == end)
            break;
        const char16_t *const from = p;
        while (p < end && *p != u' ' && *p != u'\t')
            ++p;
        if (fields.count == MaxFields) {
            fields.overflow = true;
            break;
        }
        fields.at[fields.count++] = QStringView(from, p - from);
    }
    return fields;
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// A decimal number with an optional sign, at most `decimals` places and 9 digits in all,
// in units of 10^-decimals (places missing count as zeros): "-0.02" at 2 places is -2.
std::optional<qint64> fixedPoint(QStringView text, int decimals)
{
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text.front() == u'-';
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+'))
        ++i;
    qint64 value = 0;
    int digits = 0;
    int places = -1;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'.' && places < 0) {
            places = 0;
            continue;
        }
        if (!isDigit(c) || ++digits > 12)
            return std::nullopt;
        if (places >= 0 && ++places > decimals)
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    if (digits == 0)
        return std::nullopt;
    for (int place = std::max(places, 0); place < decimals; ++place)
        value *= 10;
    return negative ? -value : value;
}

std::optional<int> wholeNumber(QStringView text, int low, int high)
{
    const std::optional<qint64> value = fixedPoint(text, 0);
    if (!value || *value < low || *value > high)
        return std::nullopt;
    return int(*value);
}

// Whether a field is a number: the fields before the message are, the call never is.
// (an optional sign, digits, at most one point); its range is checked where it is read.
bool isNumber(QStringView text)
{
    qsizetype i = !text.isEmpty() && (text.front() == u'-' || text.front() == u'+') ? 1 : 0;
    bool digit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'.' && !point)
            point = true;
        else if (isDigit(c))
            digit = true;
        else
            return false;
    }
    return digit;
}

// A call as WSPR carries it: letters, digits and "/", with a letter and a digit.
bool isCall(QStringView text)
{
    if (text.size() < 3 || text.size() > 12)
        return false;
    bool letter = false;
    bool digit = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool isLetter = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
        letter = letter || isLetter;
        digit = digit || isDigit(u);
        if (!isLetter && !isDigit(u) && u != u'/')
            return false;
    }
    return letter && digit;
}

// "yymmdd" and "hhmm" as UTC seconds since the epoch.
std::optional<qint64> slotSeconds(QStringView date, QStringView time)
{
    if (date.size() != 6 || time.size() != 4)
        return std::nullopt;
    const auto two = [](QStringView text, qsizetype at) {
        const char16_t a = text[at].unicode();
        const char16_t b = text[at + 1].unicode();
        return isDigit(a) && isDigit(b) ? int(a - u'0') * 10 + int(b - u'0') : -1;
    };
    const int yy = two(date, 0);
    const int mm = two(date, 2);
    const int dd = two(date, 4);
    const int hh = two(time, 0);
    const int mi = two(time, 2);
    if (yy < 0 || hh < 0 || hh > 23 || mi < 0 || mi > 59)
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day day{year(2000 + yy), month(unsigned(std::max(mm, 0))),
                             std::chrono::day(unsigned(std::max(dd, 0)))};
    if (mm < 1 || dd < 1 || !day.ok())
        return std::nullopt;
    return qint64(sys_days(day).time_since_epoch().count()) * 86400 + hh * 3600 + mi * 60;
}

Line refused(const char *why)
{
    Line line;
    line.kind = LineKind::Refused;
    line.refusal = QLatin1StringView(why);
    return line;
}

} // namespace

Line readLine(QStringView text)
{
    while (!text.isEmpty() && (text.back() == u'\n' || text.back() == u'\r'))
        text.chop(1);
    if (text.size() > MaxLineLength)
        return refused("the line is longer than any wsprd writes");
    for (const QChar c : text) {
        if (c.unicode() < 0x20 ? c != u'\t' : c.unicode() > 0x7e)
            return refused("the line holds characters other than printable ASCII");
    }
    const Fields fields = fieldsOf(text);
    if (fields.count == 0)
        return {LineKind::Skipped, {}, {}};
    if (fields.overflow)
        return refused("the line has more fields than any wsprd writes");
    if (fields.count >= 3 && fields.at[2] == u"Transmitting")
        return {LineKind::Skipped, {}, {}};
    if (fields.count < 8)
        return refused("the line has too few fields for a decode");

    Line line;
    line.kind = LineKind::Decode;
    Decode &decode = line.decode;
    const std::optional<qint64> seconds = slotSeconds(fields.at[0], fields.at[1]);
    if (!seconds)
        return refused("the date or time is not \"yymmdd hhmm\"");
    decode.seconds = *seconds;

    // The numbers before the message: snr dt freq, or sync snr dt freq in the older form.
    size_t at = 2;
    while (at < fields.count && isNumber(fields.at[at]))
        ++at;
    const size_t before = at - 2;
    if (before != 3 && before != 4)
        return refused("the line has no frequency before the message");
    const size_t first = before == 4 ? 3 : 2;
    const std::optional<int> snr = wholeNumber(fields.at[first], -99, 99);
    const std::optional<qint64> dt = fixedPoint(fields.at[first + 1], 2);
    const std::optional<qint64> tenthsOfHertz = fixedPoint(fields.at[first + 2], 7);
    if (!snr)
        return refused("the SNR is no whole number from -99 to 99");
    if (!dt || *dt < -9999 || *dt > 9999)
        return refused("the time offset is no number from -99.99 to 99.99 s");
    // In units of 10^-7 MHz, a tenth of a hertz; WSPR runs up to 10 GHz.
    if (!tenthsOfHertz || *tenthsOfHertz <= 0 || *tenthsOfHertz > qint64(100000) * 10000000)
        return refused("the frequency is no number of MHz above 0 and up to 100000");
    decode.snr = *snr;
    decode.dtHundredths = int(*dt);
    decode.hertz = (*tenthsOfHertz + 5) / 10;

    // The message: CALL [GRID] DBM.
    QStringView call = fields.at[at++];
    if (call == u"<...>")
        return refused("the call is a hash wsprd could not resolve");
    const bool hashed = call.startsWith(u'<') && call.endsWith(u'>') && call.size() > 2;
    if (hashed)
        call = call.sliced(1, call.size() - 2);
    if (!isCall(call))
        return refused("the call holds characters no call has");
    decode.call = call;
    if (at < fields.count && !isNumber(fields.at[at])) {
        const QStringView grid = fields.at[at++];
        if ((grid.size() != 4 && grid.size() != 6) || !locatorCentre(grid))
            return refused("the locator is not one of 4 or 6 characters");
        decode.grid = grid;
    } else if (hashed) {
        return refused("a hashed call comes without its locator");
    }
    if (at + 2 > fields.count)
        return refused("the line ends before the power and drift");
    const std::optional<int> dbm = wholeNumber(fields.at[at++], 0, 60);
    if (!dbm)
        return refused("the power is no whole number of dBm from 0 to 60");
    const std::optional<int> drift = wholeNumber(fields.at[at++], -99, 99);
    if (!drift)
        return refused("the drift is no whole number from -99 to 99");
    decode.dbm = *dbm;
    decode.drift = *drift;
    // The decoder's own figures follow; they are numbers in every form.
    for (; at < fields.count; ++at) {
        if (!isNumber(fields.at[at]))
            return refused("the decoder's figures after the drift are not numbers");
    }
    return line;
}

std::optional<Spot> spotOf(const Decode &decode, QStringView rxCall, QStringView rxGrid,
                           SpotComposer &composer)
{
    return WsprLive::spotOf(WsprLive::SpotValues{decode.seconds, decode.hertz, decode.snr,
                                                 decode.drift, decode.dbm,
                                                 locatorKm(decode.grid, rxGrid), decode.call,
                                                 decode.grid, rxCall, rxGrid},
                            composer);
}

} // namespace spotmira::AllWspr
