#include "receiver/all_wspr_line.h"

#include "acquisition/wspr_live.h"
#include "map/geo.h"
#include "receiver/received_spot.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <type_traits>

// SPOTMIRA_PORTABLE_ONLY leaves the SSE2 code out, so that the portable code other
// processors run is built and tested on this one too.
#if defined(__SSE2__) && !defined(SPOTMIRA_PORTABLE_ONLY)
#define SPOTMIRA_SSE2 1
#include <emmintrin.h>
#endif

namespace spotmira::AllWspr {

namespace {

// More fields than the longest form has (17) mean no line of wsprd's.
constexpr size_t MaxFields = 20;

// A field's place in the line; left unset beyond `count` (a line's worth of zeros would cost
// as much as finding its fields).
struct Piece {
    const char16_t *data;
    qsizetype size;
    operator QStringView() const { return QStringView(data, size); }
};

struct Fields {
    std::array<Piece, MaxFields> at;
    // Whether each field has the shape of a number: an optional sign first, digits and
    // points (more than one point is refused where the number is read).
    std::array<bool, MaxFields> numeric;
    size_t count = 0;
    bool overflow = false;
    // A character other than printable ASCII and the tab.
    bool unprintable = false;
};

// Bits of the characters of a line of at most MaxLineLength, one per character.
using LineBits = std::array<quint64, (MaxLineLength + 63) / 64>;

struct CharBits {
    LineBits blank;
    LineBits digit;
    LineBits sign;
    // Printable, neither blank, digit, sign nor point: a letter or a mark.
    LineBits other;
    bool unprintable;
};

// Each character classed by bits, sixteen at a time where the processor offers it: the bits
// are found without a branch per character (a branch at every change from blank to field
// and back is mispredicted about as often as it is taken).
CharBits charBits(const char16_t *begin, qsizetype size)
{
    // Cleared with vector stores: value-initialisation becomes "rep stos", whose start costs
    // as much as the clearing.
    CharBits bits;
    static_assert(std::is_trivially_copyable_v<CharBits>);
    std::memset(static_cast<void *>(&bits), 0, sizeof bits);
    qsizetype i = 0;
#if defined(SPOTMIRA_SSE2)
    const auto eq = [](__m128i chars, char16_t c) {
        return _mm_cmpeq_epi16(chars, _mm_set1_epi16(short(c)));
    };
    // An unsigned 16-bit "a > b", from the signed compare with the top bit flipped.
    const __m128i flip = _mm_set1_epi16(short(0x8000));
    const auto above = [&flip](__m128i a, short b) {
        return _mm_cmpgt_epi16(_mm_xor_si128(a, flip), _mm_set1_epi16(short(b ^ 0x8000)));
    };
    struct Masks {
        __m128i blank, digit, sign, known, bad;
    };
    const auto masksOf = [&](const char16_t *at) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        const __m128i tab = eq(chars, u'\t');
        Masks masks;
        masks.blank = _mm_or_si128(eq(chars, u' '), tab);
        masks.digit =
            _mm_xor_si128(above(_mm_sub_epi16(chars, _mm_set1_epi16('0')), 9), _mm_set1_epi16(-1));
        masks.sign = _mm_or_si128(eq(chars, u'-'), eq(chars, u'+'));
        masks.known = _mm_or_si128(_mm_or_si128(masks.blank, masks.digit),
                                   _mm_or_si128(masks.sign, eq(chars, u'.')));
        // Printable ASCII is 0x20 to 0x7e: less 0x20, at most 0x5e.
        masks.bad = _mm_andnot_si128(tab, above(_mm_sub_epi16(chars, _mm_set1_epi16(0x20)), 0x5e));
        return masks;
    };
    // Sixteen characters' masks packed to one bit each.
    const auto sixteen = [](__m128i a, __m128i b) {
        return quint64(unsigned(_mm_movemask_epi8(_mm_packs_epi16(a, b))));
    };
    __m128i bad = _mm_setzero_si128();
    for (; size - i >= 16; i += 16) {
        const Masks a = masksOf(begin + i);
        const Masks b = masksOf(begin + i + 8);
        bad = _mm_or_si128(bad, _mm_or_si128(a.bad, b.bad));
        const size_t word = size_t(i / 64);
        const int shift = int(i % 64);
        bits.blank[word] |= sixteen(a.blank, b.blank) << shift;
        bits.digit[word] |= sixteen(a.digit, b.digit) << shift;
        bits.sign[word] |= sixteen(a.sign, b.sign) << shift;
        bits.other[word] |= (sixteen(a.known, b.known) ^ 0xffffu) << shift;
    }
    bits.unprintable = _mm_movemask_epi8(bad) != 0;
#endif
    for (; i < size; ++i) {
        const char16_t c = begin[i];
        const quint64 bit = quint64(1) << (i % 64);
        const size_t word = size_t(i / 64);
        if (c == u' ' || c == u'\t')
            bits.blank[word] |= bit;
        else if (c >= u'0' && c <= u'9')
            bits.digit[word] |= bit;
        else if (c == u'-' || c == u'+')
            bits.sign[word] |= bit;
        else if (c < 0x20 || c > 0x7e)
            bits.unprintable = true;
        else if (c != u'.')
            bits.other[word] |= bit;
    }
    return bits;
}

// The bits of [from, from + 64) as one word (the bits past the line are clear).
quint64 bitsFrom(const LineBits &bits, qsizetype from)
{
    const size_t word = size_t(from / 64);
    const int shift = int(from % 64);
    const quint64 low = bits[word] >> shift;
    const quint64 high = shift != 0 && word + 1 < bits.size() ? bits[word + 1] << (64 - shift) : 0;
    return low | high;
}

// The fields between blanks (spaces and tabs), each marked whether it has a number's shape,
// and whether every character is printable ASCII. Each place where a field begins or ends
// is a set bit of the blanks' changes, found by counting zeros.
Fields fieldsOf(QStringView line)
{
    Fields fields;
    const char16_t *const begin = line.utf16();
    const qsizetype size = line.size();
    const CharBits bits = charBits(begin, size);
    if (bits.unprintable) {
        fields.unprintable = true;
        return fields;
    }
    std::array<qsizetype, MaxFields + 1> starts;
    std::array<qsizetype, MaxFields + 1> ends;
    size_t started = 0;
    size_t ended = 0;
    quint64 carry = 0;
    for (size_t word = 0; qsizetype(word) * 64 < size; ++word) {
        const qsizetype base = qsizetype(word) * 64;
        const quint64 inLine = size - base >= 64 ? ~quint64(0) : ~(~quint64(0) << (size - base));
        const quint64 filled = ~bits.blank[word] & inLine;
        const quint64 before = (filled << 1) | carry;
        carry = filled >> 63;
        for (quint64 first = filled & ~before; first; first &= first - 1) {
            if (started > MaxFields)
                break;
            starts[started++] = base + __builtin_ctzll(first);
        }
        for (quint64 after = ~filled & before & inLine; after; after &= after - 1) {
            if (ended > MaxFields)
                break;
            ends[ended++] = base + __builtin_ctzll(after);
        }
    }
    if (started > ended && ended <= MaxFields)
        ends[ended++] = size;
    if (started > MaxFields) {
        fields.overflow = true;
        return fields;
    }
    fields.count = started;
    for (size_t field = 0; field < started; ++field) {
        const qsizetype from = starts[field];
        const qsizetype to = ends[field];
        fields.at[field] = Piece{begin + from, to - from};
        // A number's shape: a sign only first, a digit somewhere (and at most one point,
        // which reading the number checks); no number is 64 characters long.
        const qsizetype length = to - from;
        const quint64 inField = length >= 64 ? ~quint64(0) : ~(~quint64(0) << length);
        fields.numeric[field] = length < 64 && !(bitsFrom(bits.other, from) & inField) &&
                                !(bitsFrom(bits.sign, from) & inField & ~quint64(1)) &&
                                (bitsFrom(bits.digit, from) & inField);
    }
    return fields;
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// A decimal number as written: an optional sign, digits with at most one point.
struct Number {
    bool ok = false;
    // The digits as a whole number, the sign applied, and how many follow the point.
    qint64 digits = 0;
    int places = 0;

    // The value in units of 10^-decimals; none for more places than that.
    std::optional<qint64> fixed(int decimals) const
    {
        if (!ok || places > decimals)
            return std::nullopt;
        qint64 value = digits;
        for (int place = places; place < decimals; ++place)
            value *= 10;
        return value;
    }
    std::optional<int> whole(int low, int high) const
    {
        if (!ok || places != 0 || digits < low || digits > high)
            return std::nullopt;
        return int(digits);
    }
};

// At most 11 digits: more than any figure of wsprd's, and scaled to seven places still in range.
inline __attribute__((always_inline)) Number numberOf(QStringView text)
{
    Number number;
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text.front() == u'-';
    if (!text.isEmpty() && (negative || text.front() == u'+'))
        ++i;
    int digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (!isDigit(c) || ++digits > 11)
            return {};
        number.digits = number.digits * 10 + (c - u'0');
        number.places += point ? 1 : 0;
    }
    if (digits == 0)
        return {};
    number.ok = true;
    if (negative)
        number.digits = -number.digits;
    return number;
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

// Reads `text` into `line`, whose kind is Decode until a refusal or skip says otherwise:
// one line filled in place, never copied (readLine's result is this very object).
void readInto(QStringView text, Line &line)
{
    const auto refuse = [&line](const char *why) {
        line.kind = LineKind::Refused;
        line.refusal = QLatin1StringView(why);
    };
    while (!text.isEmpty() && (text.back() == u'\n' || text.back() == u'\r'))
        text.chop(1);
    if (text.size() > MaxLineLength)
        return refuse("the line is longer than any wsprd writes");
    const Fields fields = fieldsOf(text);
    if (fields.unprintable)
        return refuse("the line holds characters other than printable ASCII");
    if (fields.overflow)
        return refuse("the line has more fields than any wsprd writes");
    if (fields.count == 0)
        return void(line.kind = LineKind::Skipped);
    if (fields.count >= 3 && QStringView(fields.at[2]) == u"Transmitting")
        return void(line.kind = LineKind::Skipped);
    if (fields.count < 8)
        return refuse("the line has too few fields for a decode");

    Decode &decode = line.decode;
    const std::optional<qint64> seconds = slotSeconds(fields.at[0], fields.at[1]);
    if (!seconds)
        return refuse("the date or time is not \"yymmdd hhmm\"");
    decode.seconds = *seconds;

    // The numbers before the message: snr dt freq, or sync snr dt freq in the older form.
    size_t at = 2;
    while (at < fields.count && fields.numeric[at])
        ++at;
    const size_t before = at - 2;
    if (before != 3 && before != 4)
        return refuse("the line has no frequency before the message");
    const size_t first = before == 4 ? 3 : 2;
    const std::optional<int> snr = numberOf(fields.at[first]).whole(-99, 99);
    const std::optional<qint64> dt = numberOf(fields.at[first + 1]).fixed(2);
    const std::optional<qint64> tenthsOfHertz = numberOf(fields.at[first + 2]).fixed(7);
    if (!snr)
        return refuse("the SNR is no whole number from -99 to 99");
    if (!dt || *dt < -9999 || *dt > 9999)
        return refuse("the time offset is no number from -99.99 to 99.99 s");
    // In units of 10^-7 MHz, a tenth of a hertz; WSPR runs up to 10 GHz.
    if (!tenthsOfHertz || *tenthsOfHertz <= 0 || *tenthsOfHertz > qint64(100000) * 10000000)
        return refuse("the frequency is no number of MHz above 0 and up to 100000");
    decode.snr = *snr;
    decode.dtHundredths = int(*dt);
    decode.hertz = (*tenthsOfHertz + 5) / 10;

    // The message: CALL [GRID] DBM.
    QStringView call = fields.at[at++];
    if (call == u"<...>")
        return refuse("the call is a hash wsprd could not resolve");
    const bool hashed = call.startsWith(u'<') && call.endsWith(u'>') && call.size() > 2;
    if (hashed)
        call = call.sliced(1, call.size() - 2);
    if (!isCall(call))
        return refuse("the call holds characters no call has");
    decode.call = call;
    if (at < fields.count && !fields.numeric[at]) {
        const QStringView grid = fields.at[at++];
        if ((grid.size() != 4 && grid.size() != 6) || !locatorCentre(grid))
            return refuse("the locator is not one of 4 or 6 characters");
        decode.grid = grid;
    } else if (hashed) {
        return refuse("a hashed call comes without its locator");
    }
    if (at + 2 > fields.count)
        return refuse("the line ends before the power and drift");
    const std::optional<int> dbm = numberOf(fields.at[at++]).whole(0, 60);
    if (!dbm)
        return refuse("the power is no whole number of dBm from 0 to 60");
    const std::optional<int> drift = numberOf(fields.at[at++]).whole(-99, 99);
    if (!drift)
        return refuse("the drift is no whole number from -99 to 99");
    decode.dbm = *dbm;
    decode.drift = *drift;
    // The decoder's own figures follow; they are numbers in every form.
    for (; at < fields.count; ++at) {
        if (!fields.numeric[at])
            return refuse("the decoder's figures after the drift are not numbers");
    }
}

} // namespace

Line readLine(QStringView text)
{
    Line line;
    line.kind = LineKind::Decode;
    readInto(text, line);
    return line;
}

std::optional<Spot> spotOf(const Decode &decode, QStringView rxCall, QStringView rxGrid,
                           SpotComposer &composer)
{
    const QString grid = listingLocator(decode.grid);
    const QString reporterGrid = listingLocator(rxGrid);
    return WsprLive::spotOf(WsprLive::SpotValues{decode.seconds, decode.hertz, decode.snr,
                                                 decode.drift, decode.dbm,
                                                 locatorKm(grid, reporterGrid), decode.call, grid,
                                                 rxCall, reporterGrid},
                            composer);
}

} // namespace spotmira::AllWspr
