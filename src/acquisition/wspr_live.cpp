#include "acquisition/wspr_live.h"

#include "platform/plain_text.h"
#include "spots/band_table.h"
#include "spots/spot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <string_view>

namespace spotmira::WsprLive {

namespace {

// The answer's columns, in the order the query asks for them.
constexpr qsizetype ColumnCount = 10;
const char *const Columns = "toUnixTimestamp(time), tx_sign, frequency, snr, drift, tx_loc, "
                            "power, rx_sign, rx_loc, distance";

constexpr int DayRowLimit = 1000;
constexpr int HistoricalRowLimit = 5000;

// Tab-separated values escape backslash, tab, line breaks and a few more with a backslash.
QString unescapeTsv(QStringView field)
{
    QString text;
    text.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        if (c != QLatin1Char('\\') || i + 1 == field.size()) {
            text += c;
            continue;
        }
        const QChar next = field.at(++i);
        switch (next.unicode()) {
        case 'b':
            text += QLatin1Char('\b');
            break;
        case 'f':
            text += QLatin1Char('\f');
            break;
        case 'r':
            text += QLatin1Char('\r');
            break;
        case 'n':
            text += QLatin1Char('\n');
            break;
        case 't':
            text += QLatin1Char('\t');
            break;
        case '0':
            text += QChar(0);
            break;
        case 'N':
            break; // NULL
        default:
            text += next;
            break;
        }
    }
    return text;
}

// One answer value: JSON gives numbers, texts and nulls; tab-separated answers only texts.
// A text is a view into what the row's reader keeps for it.
struct Cell {
    enum class Kind { Text, Number, Null, Other };
    Kind kind = Kind::Null;
    QStringView text;
    double number = 0;
};

using Row = QVarLengthArray<Cell, ColumnCount>;

// A value of a parsed document; its text is kept in `texts` (their characters do not move
// as the list grows).
Cell jsonCell(const QJsonValue &value, QStringList &texts)
{
    switch (value.type()) {
    case QJsonValue::String:
        texts << value.toString();
        return {Cell::Kind::Text, texts.constLast(), 0};
    case QJsonValue::Double:
        return {Cell::Kind::Number, {}, value.toDouble()};
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    default:
        return {Cell::Kind::Other, {}, 0};
    }
}

// A whole number within [low, high], or nothing for a value out of range or of another
// type. A double is compared before it is converted: outside qint64 the cast is undefined.
std::optional<qint64> integer(const Cell &cell, qint64 low, qint64 high)
{
    if (cell.kind == Cell::Kind::Number) {
        const double value = cell.number;
        if (!std::isfinite(value) || std::trunc(value) != value || value < double(low) ||
            value > double(high))
            return std::nullopt;
        return qint64(value);
    }
    if (cell.kind != Cell::Kind::Text)
        return std::nullopt;
    // ClickHouse quotes its 64-bit numbers: plain digits (up to 18, which fit) are read here,
    // anything else by QStringView::toLongLong.
    const QStringView digits = cell.text;
    if (!digits.isEmpty() && digits.size() <= 18) {
        qint64 plain = 0;
        bool allDigits = true;
        for (const QChar c : digits) {
            const unsigned digit = unsigned(c.unicode()) - u'0';
            allDigits = allDigits && digit <= 9;
            plain = plain * 10 + qint64(digit % 10);
        }
        if (allDigits)
            return plain >= low && plain <= high ? std::optional<qint64>(plain) : std::nullopt;
    }
    bool ok = false;
    const qint64 value = cell.text.trimmed().toLongLong(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

// A text column's value; a null is an empty text.
std::optional<QStringView> textValue(const Cell &cell)
{
    if (cell.kind == Cell::Kind::Text)
        return cell.text;
    if (cell.kind == Cell::Kind::Null)
        return QStringView();
    return std::nullopt;
}

// The ranges a row's numbers may take: wspr.rx's column types (Int8 SNR, drift and power,
// UInt16 distance), a time the four-digit year can show and a frequency below 1 THz.
constexpr qint64 LatestTime = 253402300799; // 9999-12-31 23:59:59 UTC
constexpr qint64 HighestHertz = 999999999999;

// A text cell as the listing parser would leave it: no control character, and no comma,
// which would split the spot line's field.
void textCell(SpotComposer &line, QStringView text)
{
    // Nearly every call and locator is plain ASCII with nothing to clean.
    const auto plain = [](char16_t c) { return c > 0x20 && c < 0x7f && c != u','; };
    bool clean = text.isEmpty() || (plain(text.front().unicode()) && plain(text.back().unicode()));
    for (qsizetype i = 1; clean && i + 1 < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        clean = c == u' ' || plain(c);
    }
    if (clean)
        line.cell(text);
    else
        line.cell(withoutControlCharacters(text.toString())
                      .replace(QLatin1Char(','), QLatin1Char(' '))
                      .trimmed());
}

// A number cell: digits, with "-" below zero and, with `plus`, "+" above it.
void numberCell(SpotComposer &line, qint64 value, bool plus = false)
{
    line.number(value, plus);
    line.endCell();
}

// Watts of a power in dBm, as the listing shows them; every dBm wspr.rx can hold is made once.
QStringView wattsText(qint64 dbm)
{
    static const auto texts = [] {
        std::array<QString, 256> made;
        for (int i = 0; i < 256; ++i)
            made[size_t(i)] = QString::number(std::pow(10.0, (double(i - 128) - 30) / 10), 'f', 3);
        return made;
    }();
    return texts[size_t(dbm + 128)];
}

// The spot of one row's values, their numbers within their columns' ranges; `text(line, i)`
// writes the cell of the i-th text (tx_sign, tx_loc, rx_sign, rx_loc).
template <typename WriteText>
Spot composedSpot(const SpotValues &spot, SpotComposer &line, WriteText &&text)
{
    // "yyyy-MM-dd HH:mm" of the UTC time; an answer's rows come in runs of the same minute,
    // so the text of the last minute written is kept and copied.
    const qint64 minute = spot.seconds / 60;
    thread_local qint64 lastMinute = -1;
    thread_local std::array<char16_t, 16> lastText{};
    if (minute != lastMinute) {
        using namespace std::chrono;
        const year_month_day date{sys_days{days{spot.seconds / 86400}}};
        const qint64 inDay = minute % 1440;
        const auto put = [](char16_t *at, unsigned value, int width) {
            for (int i = width - 1; i >= 0; --i, value /= 10)
                at[i] = char16_t(u'0' + value % 10);
        };
        put(lastText.data(), unsigned(int(date.year())), 4);
        lastText[4] = u'-';
        put(lastText.data() + 5, unsigned(date.month()), 2);
        lastText[7] = u'-';
        put(lastText.data() + 8, unsigned(date.day()), 2);
        lastText[10] = u' ';
        put(lastText.data() + 11, unsigned(inDay / 60), 2);
        lastText[13] = u':';
        put(lastText.data() + 14, unsigned(inDay % 60), 2);
        lastMinute = minute;
    }
    line.append(QStringView(lastText.data(), qsizetype(lastText.size())));
    line.endCell();
    text(line, 0);
    line.number(spot.hertz / 1000000);
    line.character(u'.');
    line.number(spot.hertz % 1000000, false, 6);
    line.endCell();
    numberCell(line, spot.snr, true);
    numberCell(line, spot.drift);
    text(line, 1);
    numberCell(line, spot.dbm, true);
    line.cell(wattsText(spot.dbm));
    text(line, 2);
    text(line, 3);
    numberCell(line, spot.km);
    // Rounded half up by adding a half: for every distance of the column's range (0 to
    // 65535 km, which both callers check) this is std::llround's value, without its call.
    const qint64 miles = qint64(double(spot.km) / 1.609344 + 0.5);
    numberCell(line, miles);
    return line.take({spot.seconds - spot.seconds % 60, spot.hertz, int(spot.snr), int(spot.drift),
                      int(spot.dbm), int(spot.km), int(miles)});
}

// One answer row (unix time, tx_sign, frequency in Hz, snr, drift, tx_loc, power in dBm,
// rx_sign, rx_loc, distance in km) as the spot the listing parser's line of it reads as;
// nothing when a value is out of range or of the wrong type.
std::optional<Spot> spotOf(const Row &row, SpotComposer &composer)
{
    const std::optional<qint64> seconds = integer(row.at(0), 0, LatestTime);
    const std::optional<qint64> hertz = integer(row.at(2), 0, HighestHertz);
    const std::optional<qint64> snr = integer(row.at(3), -128, 127);
    const std::optional<qint64> drift = integer(row.at(4), -128, 127);
    const std::optional<qint64> dbm = integer(row.at(6), -128, 127);
    const std::optional<qint64> km = integer(row.at(9), 0, 65535);
    const std::optional<QStringView> txSign = textValue(row.at(1));
    const std::optional<QStringView> txLoc = textValue(row.at(5));
    const std::optional<QStringView> rxSign = textValue(row.at(7));
    const std::optional<QStringView> rxLoc = textValue(row.at(8));
    if (!seconds || !hertz || !snr || !drift || !dbm || !km || !txSign || !txLoc || !rxSign ||
        !rxLoc)
        return std::nullopt;
    return spotOf(
        SpotValues{*seconds, *hertz, *snr, *drift, *dbm, *km, *txSign, *txLoc, *rxSign, *rxLoc},
        composer);
}

// The rows of an answer as they are read, up to the limit: a row whose values do not fit is
// counted and left out, and the reading ends when it is cancelled.
class RowReader {
public:
    RowReader(Answer &answer, const ReadLimits &limits) : m_answer(answer), m_limits(limits) {}

    // Whether one more row is to be read; a cancelled reading fails.
    bool wantsMore()
    {
        if (!m_answer.failure.isEmpty())
            return false;
        if (m_limits.cancelled && m_limits.cancelled->load()) {
            m_answer = {QStringLiteral("the reading of wspr.live's answer was cancelled"), {}, 0};
            return false;
        }
        return m_read < m_limits.maxRows;
    }

    void add(const Row &row)
    {
        ++m_read;
        if (row.size() != ColumnCount) {
            m_answer.failure = QStringLiteral("wspr.live's answer has a row of %1 columns, not %2")
                                   .arg(row.size())
                                   .arg(ColumnCount);
            m_answer.spots.clear();
            return;
        }
        if (std::optional<Spot> spot = spotOf(row, m_composer))
            m_answer.spots << std::move(*spot);
        else
            ++m_answer.dropped;
    }

    // A row whose numbers are in range and whose texts are clean, non-empty printable ASCII.
    void add(const SpotValues &numbers, const std::array<QByteArrayView, 4> &texts)
    {
        ++m_read;
        m_answer.spots << composedSpot(numbers, m_composer, [&texts](SpotComposer &line, int i) {
            line.cell(QLatin1StringView(texts[size_t(i)]));
        });
    }

private:
    Answer &m_answer;
    const ReadLimits &m_limits;
    qsizetype m_read = 0;
    SpotComposer m_composer{SpotSource::WsprLive};
};

// JSONCompact as ClickHouse writes it, read straight from its bytes in one pass: rows of
// plain values (whole numbers, ASCII texts without escapes, null, true, false). Anything that
// would need JSON's full grammar (an escape or other than printable ASCII in a text, a
// fraction, exponent or long number in a row, a nested value in a row, rows of the named
// form, a repeated "data") ends this reading, and QJsonDocument parses the document instead,
// as it does one that breaks the grammar, whose failure it tells. The bytes this reading
// takes are JSON that QJsonDocument reads to the same values.
class CompactJson {
public:
    explicit CompactJson(QByteArrayView text) : m_at(text.data()), m_end(text.data() + text.size())
    {
    }

    // False when the document is not of the plain form: `answer` is to be thrown away then.
    bool read(const ReadLimits &limits, Answer &answer)
    {
        if (!accept('{'))
            return false;
        bool data = false;
        if (!accept('}')) {
            do {
                QByteArrayView key;
                if (!string(key) || !accept(':'))
                    return false;
                if (key == "data") {
                    if (data || !rows(limits, answer))
                        return false;
                    data = true;
                } else if (!skipValue(0)) {
                    return false;
                }
            } while (accept(','));
            if (!accept('}'))
                return false;
        }
        blanks();
        return m_at == m_end && data;
    }

private:
    static constexpr int MostDepth = 32;
    // Up to 15 digits a double holds a whole number exactly, as QJsonValue::toDouble gives it.
    static constexpr int MostDigits = 15;

    void blanks()
    {
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }
    bool accept(char c)
    {
        // The byte looked for nearly always comes next, without blanks before it.
        if (m_at < m_end && *m_at == c) [[likely]] {
            ++m_at;
            return true;
        }
        blanks();
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }
    // A text of printable ASCII without escapes: its bytes between the quotes.
    bool string(QByteArrayView &text)
    {
        if (!accept('"'))
            return false;
        const char *from = m_at;
        for (; m_at < m_end; ++m_at) {
            const auto c = static_cast<unsigned char>(*m_at);
            if (c == '"') {
                text = QByteArrayView(from, m_at++ - from);
                return true;
            }
            if (c < 0x20 || c >= 0x7f || c == '\\')
                return false;
        }
        return false;
    }
    bool literal(std::string_view word)
    {
        if (m_end - m_at < qsizetype(word.size()) || std::string_view(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }
    // Digits without a needless leading zero: their count, 0 for none or too many.
    int digits(qint64 *value)
    {
        const char *from = m_at;
        qint64 number = 0;
        while (m_at < m_end && *m_at >= '0' && *m_at <= '9' && m_at - from <= MostDigits)
            number = number * 10 + (*m_at++ - '0');
        const qsizetype count = m_at - from;
        if (count == 0 || count > MostDigits || (count > 1 && *from == '0'))
            return 0;
        if (value)
            *value = number;
        return int(count);
    }
    // A whole number of a row; "-0" and any fraction or exponent are left to the parser.
    bool integer(double &value)
    {
        const bool negative = m_at < m_end && *m_at == '-';
        m_at += negative ? 1 : 0;
        qint64 number = 0;
        if (digits(&number) == 0 || (negative && number == 0))
            return false;
        value = double(negative ? -number : number);
        return true;
    }
    bool skipValue(int depth)
    {
        blanks();
        if (m_at == m_end || depth > MostDepth)
            return false;
        switch (*m_at) {
        case '{':
            ++m_at;
            if (accept('}'))
                return true;
            do {
                QByteArrayView key;
                if (!string(key) || !accept(':') || !skipValue(depth + 1))
                    return false;
            } while (accept(','));
            return accept('}');
        case '[':
            ++m_at;
            if (accept(']'))
                return true;
            do {
                if (!skipValue(depth + 1))
                    return false;
            } while (accept(','));
            return accept(']');
        case '"': {
            QByteArrayView text;
            return string(text);
        }
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default: {
            // A number of the statistics ("elapsed":0.0123): a fraction, no exponent.
            m_at += *m_at == '-' ? 1 : 0;
            if (digits(nullptr) == 0)
                return false;
            if (m_at < m_end && *m_at == '.') {
                ++m_at;
                const char *from = m_at;
                while (m_at < m_end && *m_at >= '0' && *m_at <= '9')
                    ++m_at;
                if (m_at == from || m_at - from > MostDigits)
                    return false;
            }
            return m_at == m_end || (*m_at != 'e' && *m_at != 'E');
        }
        }
    }
    // A number of a row, bare or quoted as ClickHouse quotes UInt64: the same value the
    // general reading gives (integer() above); false for anything it would read otherwise.
    bool plainNumber(qint64 &value, qint64 low, qint64 high)
    {
        blanks();
        const bool quoted = m_at < m_end && *m_at == '"';
        m_at += quoted ? 1 : 0;
        const bool negative = !quoted && m_at < m_end && *m_at == '-';
        m_at += negative ? 1 : 0;
        const char *const from = m_at;
        // At most 19 digits are taken, which cannot overflow: one bound for both limits.
        const char *const last = m_end - from > 19 ? from + 19 : m_end;
        quint64 number = 0;
        for (unsigned digit = 0; m_at < last && (digit = unsigned(*m_at - '0')) <= 9; ++m_at)
            number = number * 10 + digit;
        const qsizetype count = m_at - from;
        if (quoted) {
            // A quoted one: plain digits, up to 18.
            if (count == 0 || count > 18 || m_at == m_end || *m_at != '"')
                return false;
            ++m_at;
        } else if (count == 0 || count > MostDigits || (count > 1 && *from == '0') ||
                   (negative && number == 0)) {
            // A bare one: JSON's digits, up to what a double holds exactly, no "-0".
            return false;
        }
        value = negative ? -qint64(number) : qint64(number);
        return value >= low && value <= high;
    }
    // A text of a row that needs no cleaning for its cell (textCell): printable ASCII without
    // escapes, no comma, no blank at either end, not empty.
    bool plainText(QByteArrayView &text)
    {
        if (!accept('"'))
            return false;
        // One pass over the bytes: printable ASCII without escapes or commas, up to the quote.
        const char *const from = m_at;
        for (; m_at < m_end; ++m_at) {
            const auto c = static_cast<unsigned char>(*m_at);
            if (c == '"')
                break;
            if (c < 0x20 || c >= 0x7f || c == '\\' || c == ',')
                return false;
        }
        if (m_at == m_end || m_at == from || *from == ' ' || m_at[-1] == ' ')
            return false;
        text = QByteArrayView(from, m_at++ - from);
        return true;
    }
    // A row of wspr.rx's columns as ClickHouse writes nearly all of them, read at once: whole
    // numbers within their columns' ranges, clean texts. False for any other row, with
    // `m_at` back at its start for the general reading, which then gives its spot, drops it
    // or fails as it would.
    bool plainRow(SpotValues &numbers, std::array<QByteArrayView, 4> &texts)
    {
        const char *const start = m_at;
        const auto comma = [this] { return accept(','); };
        const bool read =
            accept('[') && plainNumber(numbers.seconds, 0, LatestTime) && comma() &&
            plainText(texts[0]) && comma() && plainNumber(numbers.hertz, 0, HighestHertz) &&
            comma() && plainNumber(numbers.snr, -128, 127) && comma() &&
            plainNumber(numbers.drift, -128, 127) && comma() && plainText(texts[1]) && comma() &&
            plainNumber(numbers.dbm, -128, 127) && comma() && plainText(texts[2]) && comma() &&
            plainText(texts[3]) && comma() && plainNumber(numbers.km, 0, 65535) && accept(']');
        if (!read)
            m_at = start;
        return read;
    }
    bool cell(Row &row, QVarLengthArray<std::pair<qsizetype, qsizetype>, ColumnCount> &spans)
    {
        blanks();
        if (m_at == m_end)
            return false;
        Cell value;
        std::pair<qsizetype, qsizetype> span{0, 0};
        const char c = *m_at;
        if (c == '"') {
            QByteArrayView text;
            if (!string(text))
                return false;
            value.kind = Cell::Kind::Text;
            span = {m_chars.size(), text.size()};
            for (const char byte : text)
                m_chars.append(char16_t(byte));
        } else if (c == 'n') {
            if (!literal("null"))
                return false;
        } else if (c == 't' || c == 'f') {
            if (!literal(c == 't' ? "true" : "false"))
                return false;
            value.kind = Cell::Kind::Other;
        } else {
            value.kind = Cell::Kind::Number;
            if (!integer(value.number))
                return false;
        }
        row.append(value);
        spans.append(span);
        return true;
    }
    bool rows(const ReadLimits &limits, Answer &answer)
    {
        if (!accept('['))
            return false;
        if (accept(']'))
            return true;
        RowReader reader(answer, limits);
        // A row of wspr.rx takes 70 bytes or more: the list is made about its size at once.
        answer.spots.reserve(std::min<qsizetype>(limits.maxRows, (m_end - m_at) / 64 + 1));
        bool reading = true;
        Row row;
        QVarLengthArray<std::pair<qsizetype, qsizetype>, ColumnCount> spans;
        SpotValues numbers;
        std::array<QByteArrayView, 4> texts;
        do {
            if (plainRow(numbers, texts)) {
                // Past the limit the rows are still read, as the parser would, but not made.
                reading = reading && reader.wantsMore();
                if (reading)
                    reader.add(numbers, texts);
                continue;
            }
            if (!accept('['))
                return false;
            row.clear();
            spans.clear();
            m_chars.clear();
            if (!accept(']')) {
                do {
                    if (!cell(row, spans))
                        return false;
                } while (accept(','));
                if (!accept(']'))
                    return false;
            }
            // Past the limit the rows are still read, as the parser would, but not converted.
            reading = reading && reader.wantsMore();
            if (reading) {
                for (qsizetype i = 0; i < row.size(); ++i) {
                    if (row[i].kind == Cell::Kind::Text)
                        row[i].text =
                            QStringView(m_chars.constData() + spans[i].first, spans[i].second);
                }
                reader.add(row);
            }
        } while (accept(','));
        return accept(']');
    }

    const char *m_at;
    const char *m_end;
    // The texts of the row being read.
    QVarLengthArray<char16_t, 256> m_chars;
};

Answer fromJson(const QByteArray &body, const ReadLimits &limits)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {QStringLiteral("wspr.live's answer is not readable JSON"), {}, 0};
    const QJsonObject object = document.object();
    QStringList names;
    for (const QJsonValue &column : object.value(QLatin1String("meta")).toArray())
        names << column.toObject().value(QLatin1String("name")).toString();
    Answer answer;
    RowReader reader(answer, limits);
    const QJsonArray data = object.value(QLatin1String("data")).toArray();
    for (qsizetype i = 0; i < data.size() && reader.wantsMore(); ++i) {
        const QJsonValue item = data.at(i);
        Row row;
        QStringList texts;
        if (item.isArray()) {
            for (const QJsonValue &value : item.toArray())
                row << jsonCell(value, texts);
        } else {
            // The named form: the values in the order the column list gives.
            const QJsonObject named = item.toObject();
            for (const QString &name : names)
                row << jsonCell(named.value(name), texts);
        }
        reader.add(row);
    }
    return answer;
}

Answer fromTsv(const QByteArray &body, const ReadLimits &limits)
{
    Answer answer;
    RowReader reader(answer, limits);
    // Line by line, so that the lines past the limit are never cut out.
    for (qsizetype from = 0; from < body.size() && reader.wantsMore();) {
        qsizetype end = body.indexOf('\n', from);
        if (end < 0)
            end = body.size();
        const QByteArrayView line(body.constData() + from, end - from);
        from = end + 1;
        if (line.isEmpty())
            continue;
        Row row;
        QStringList texts;
        for (const QString &field : QString::fromUtf8(line).split(QLatin1Char('\t'))) {
            texts << unescapeTsv(field);
            row << Cell{Cell::Kind::Text, texts.constLast(), 0};
        }
        reader.add(row);
    }
    return answer;
}

} // namespace

std::optional<Spot> spotOf(const SpotValues &spot, SpotComposer &line)
{
    const auto within = [](qint64 value, qint64 low, qint64 high) {
        return value >= low && value <= high;
    };
    if (!within(spot.seconds, 0, LatestTime) || !within(spot.hertz, 0, HighestHertz) ||
        !within(spot.snr, -128, 127) || !within(spot.drift, -128, 127) ||
        !within(spot.dbm, -128, 127) || !within(spot.km, 0, 65535))
        return std::nullopt;
    const std::array<QStringView, 4> texts = {spot.txSign, spot.txLoc, spot.rxSign, spot.rxLoc};
    return composedSpot(
        spot, line, [&texts](SpotComposer &cells, int i) { textCell(cells, texts[size_t(i)]); });
}

std::optional<Spot> spotOf(const SpotValues &spot, SpotSource source)
{
    SpotComposer line(source);
    return spotOf(spot, line);
}

QString sourceName(SpotSource source)
{
    return source == SpotSource::WsprLive ? QStringLiteral("wspr.live") : QStringLiteral("WSPRnet");
}

QString sqlString(const QString &text)
{
    QString literal = text;
    literal.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    literal.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + literal + QLatin1Char('\'');
}

QString bandCondition(const QString &band)
{
    // Frequencies in Hz, as wspr.rx keeps them.
    const auto inRange = [](const Band &entry) {
        return QStringLiteral("frequency > %1 AND frequency < %2")
            .arg(std::llround(entry.lowMHz * 1e6))
            .arg(std::llround(entry.highMHz * 1e6));
    };
    if (const Band *entry = BandTable::ofSelector(band)) {
        return entry->liveCode ? QStringLiteral("band = %1").arg(*entry->liveCode)
                               : QStringLiteral("(%1)").arg(inRange(*entry));
    }
    QStringList codes;
    QString ranges;
    for (const Band &entry : Bands) {
        if (entry.selector.empty())
            continue;
        if (entry.liveCode)
            codes << QString::number(*entry.liveCode);
        else
            ranges += QStringLiteral(" AND NOT (%1)").arg(inRange(entry));
    }
    return QStringLiteral("band NOT IN (%1)").arg(codes.join(QStringLiteral(", "))) + ranges;
}

int rowLimit(const FetchRequest &request)
{
    // As on WSPRnet: "All" ignores "Historical".
    return request.historical && request.band != QLatin1String("All") ? HistoricalRowLimit
                                                                      : DayRowLimit;
}

QString query(const FetchRequest &request, const QDateTime &nowUtc)
{
    const bool allBands = request.band == QLatin1String("All");
    const bool myCall = request.band == QLatin1String("MyCall");
    // As on WSPRnet: "All" ignores "Historical" and "Sort by KM"; "MyCall" ignores the sort.
    const bool historical = request.historical && !allBands;
    const bool byDistance = request.sortByKm && !allBands && !myCall;
    const qint64 since = nowUtc.toSecsSinceEpoch() - (historical ? 7 : 1) * 24 * 3600;

    QString where = QStringLiteral("time >= toDateTime(%1)").arg(since);
    if (myCall) {
        const QString call = sqlString(request.callSign.toUpper());
        where += QStringLiteral(" AND (tx_sign = %1 OR rx_sign = %1)").arg(call);
    } else if (!allBands) {
        where += QStringLiteral(" AND ") + bandCondition(request.band);
    }
    const QString order = byDistance ? QStringLiteral("distance DESC, time DESC")
                                     : QStringLiteral("time DESC, distance DESC");
    return QStringLiteral("SELECT %1 FROM wspr.rx WHERE %2 ORDER BY %3 LIMIT %4 FORMAT JSONCompact")
        .arg(QLatin1String(Columns), where, order)
        .arg(rowLimit(request));
}

QString address(const QString &base, const QString &query)
{
    const QString server =
        base.contains(QLatin1String("://")) ? base : QStringLiteral("https://") + base;
    const QChar joint = server.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return server + joint + QStringLiteral("query=") +
           QString::fromLatin1(QUrl::toPercentEncoding(query));
}

Answer readAnswer(const QByteArray &body, const ReadLimits &limits)
{
    const QByteArray text = body.trimmed();
    if (text.startsWith('{')) {
        Answer plain;
        if (CompactJson(text).read(limits, plain))
            return plain;
        return fromJson(text, limits);
    }
    return fromTsv(body, limits);
}

QString tableFailure(const QByteArray &body)
{
    const QByteArray text = body.trimmed();
    if (text.isEmpty())
        return QStringLiteral("wspr.live's answer is empty");
    if (text.startsWith('{') &&
        !QJsonDocument::fromJson(text).object().value(QLatin1String("data")).isArray())
        return QStringLiteral("wspr.live's answer holds no table of spots");
    return {};
}

} // namespace spotmira::WsprLive
