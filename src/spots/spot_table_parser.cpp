#include "spots/spot_table_parser.h"

#include "spots/text_file.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace spotmira {

namespace {

constexpr std::string_view NoPosts = "No posts found!";
constexpr std::string_view TableStart = "<table style=\"font-family: monospace;";
constexpr std::string_view RowEnd = "</tr>";
constexpr std::string_view HeaderLink = "href=\"olddb?sort=";
constexpr std::string_view RowStart = "<tr id=\"";
constexpr std::string_view TableEnd = "</table>";
constexpr std::string_view Padding = "&nbsp";

// Pages this short hold no table.
constexpr qsizetype MinimumPageLines = 102;

// One line of the page, as bytes (Latin-1) or as the characters of a QString.
template <typename Char> struct Line {
    const Char *begin = nullptr;
    const Char *end = nullptr;
};

template <typename Char> bool matchesAt(const Char *at, const Char *end, std::string_view text)
{
    if (end - at < qsizetype(text.size()))
        return false;
    for (const char c : text) {
        if (*at++ != Char(c))
            return false;
    }
    return true;
}

// The first place of `text` in [begin, end), or nullptr.
template <typename Char> const Char *find(const Char *begin, const Char *end, std::string_view text)
{
    if constexpr (sizeof(Char) == 1) {
        const std::string_view range(begin, size_t(end - begin));
        const size_t at = range.find(text);
        return at == std::string_view::npos ? nullptr : begin + at;
    } else {
        for (const Char *at = std::find(begin, end, Char(text.front())); at != end;
             at = std::find(at + 1, end, Char(text.front()))) {
            if (matchesAt(at, end, text))
                return at;
        }
        return nullptr;
    }
}

template <typename Char> bool contains(const Line<Char> &line, std::string_view text)
{
    return find(line.begin, line.end, text) != nullptr;
}

// The characters a row's scan stops at; every other one is passed over.
enum CharClass : quint8 { Plain, Semicolon, Ampersand, Less, Greater };

constexpr std::array<quint8, 256> CharClasses = [] {
    std::array<quint8, 256> classes{};
    classes[';'] = Semicolon;
    classes['&'] = Ampersand;
    classes['<'] = Less;
    classes['>'] = Greater;
    return classes;
}();

template <typename Char> quint8 classOf(Char c)
{
    if constexpr (sizeof(Char) == 1)
        return CharClasses[quint8(c)];
    else
        return c < 256 ? CharClasses[c] : quint8(Plain);
}

// The first character at or after `p` that the scan stops at, or `end`. Bytes go sixteen at
// a time where the processor offers it: a row is mostly plain text between them.
template <typename Char> const Char *nextSpecial(const Char *p, const Char *end)
{
#if defined(__SSE2__)
    if constexpr (sizeof(Char) == 1) {
        const __m128i semicolon = _mm_set1_epi8(';');
        const __m128i ampersand = _mm_set1_epi8('&');
        const __m128i less = _mm_set1_epi8('<');
        const __m128i greater = _mm_set1_epi8('>');
        for (; end - p >= 16; p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i hits = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, semicolon), _mm_cmpeq_epi8(bytes, ampersand)),
                _mm_or_si128(_mm_cmpeq_epi8(bytes, less), _mm_cmpeq_epi8(bytes, greater)));
            if (const int mask = _mm_movemask_epi8(hits))
                return p + __builtin_ctz(unsigned(mask));
        }
    }
#endif
    while (p < end && classOf(*p) == Plain)
        ++p;
    return p;
}

// Reads the spot line of one table row in a single pass over its characters. The row is
// cut at ";" into pieces; a piece gives the text before its first "&nbsp", unless that
// text is empty or holds "<" or ">"; the piece holding "</tr>" is the last one read.
template <typename Char> class RowReader {
public:
    enum class Outcome { Read, TableEnd };

    // Reads the row's texts. With `watchTableEnd`, a line holding "</table>" anywhere
    // gives TableEnd (and the texts are to be dropped).
    Outcome read(const Line<Char> &line, bool watchTableEnd)
    {
        m_text.clear();
        const Char *p = line.begin;
        const Char *const end = line.end;
        for (size_t index = 0;; ++index) {
            if (const qsizetype known = knownPiece(index, p, end); known >= 0) {
                p += known + 1;
                continue;
            }
            const Piece piece = scanPiece(p, end);
            if (piece.tableEnd && watchTableEnd)
                return Outcome::TableEnd;
            const Char *const keptEnd = piece.padding ? piece.padding : piece.end;
            if (keptEnd > p && !piece.angle) {
                appendText(p, keptEnd);
                m_text.push_back(Char(','));
            } else if (piece.end < end && !piece.rowEnd && !piece.tableEnd) {
                remember(index, p, piece.end - p);
            }
            if (piece.end == end)
                return Outcome::Read;
            if (piece.rowEnd) {
                if (watchTableEnd && find(piece.end, end, TableEnd))
                    return Outcome::TableEnd;
                return Outcome::Read;
            }
            p = piece.end + 1;
        }
    }

    // The spot line read last: each text followed by ",".
    QString spotLine() const
    {
        if constexpr (sizeof(Char) == 1)
            return QString::fromLatin1(m_text.data(), qsizetype(m_text.size()));
        else
            return QString(reinterpret_cast<const QChar *>(m_text.data()),
                           qsizetype(m_text.size()));
    }

private:
    // Control characters from the network would cut or garble the texts handed on to
    // files, e-mails and the user's script: each becomes a blank.
    void appendText(const Char *begin, const Char *end)
    {
        const size_t from = m_text.size();
        m_text.append(begin, end);
        for (size_t i = from; i < m_text.size(); ++i) {
            const auto c = char16_t(std::make_unsigned_t<Char>(m_text[i]));
            if (c < 0x20 || c == 0x7f)
                m_text[i] = Char(' ');
        }
    }

    struct Piece {
        const Char *end = nullptr;     // the ";" or the line's end
        const Char *padding = nullptr; // the first "&nbsp"
        bool angle = false;            // "<" or ">" before the padding (or in the piece)
        bool rowEnd = false;           // "</tr>" in the piece
        bool tableEnd = false;         // "</table>" in the piece
    };

    static Piece scanPiece(const Char *p, const Char *end)
    {
        Piece piece;
        for (;; ++p) {
            p = nextSpecial(p, end);
            if (p == end)
                break;
            const quint8 kind = classOf(*p);
            if (kind == Semicolon)
                break;
            if (kind == Ampersand) {
                if (!piece.padding && matchesAt(p, end, Padding)) {
                    piece.padding = p;
                    // "nbsp" holds no character the scan stops at.
                    p += Padding.size() - 1;
                }
                continue;
            }
            if (!piece.padding)
                piece.angle = true;
            if (kind == Less) {
                if (matchesAt(p, end, RowEnd))
                    piece.rowEnd = true;
                else if (matchesAt(p, end, TableEnd))
                    piece.tableEnd = true;
            }
        }
        piece.end = p;
        return piece;
    }

    // The cell boundaries of a page repeat from row to row ("</td><td align=...>&nbsp"): a
    // piece equal to the one dropped at the same place in an earlier row, with nothing in
    // it that ends the row or the table, is passed over at once. Gives its length, or -1.
    qsizetype knownPiece(size_t index, const Char *p, const Char *end) const
    {
        if (index >= m_known.size())
            return -1;
        const auto &[start, size] = m_known[index];
        if (size > 0 && end - p > size && p[size] == Char(';') && p[0] == start[0] &&
            std::equal(p + 1, p + size, start + 1))
            return size;
        return -1;
    }

    void remember(size_t index, const Char *start, qsizetype size)
    {
        if (index < m_known.size() && size > 0)
            m_known[index] = {start, size};
    }

    std::array<std::pair<const Char *, qsizetype>, 64> m_known{};
    std::basic_string<Char> m_text;
};

Line<char16_t> lineOf(const QString &text)
{
    const QStringView view(text);
    return {view.utf16(), view.utf16() + view.size()};
}

// Walks the page's lines between the fixed marker texts. `Lines` gives the lines in order
// (`next(Line&)`), and can count and restart.
template <typename Char, typename Lines> SpotTableOutcome walkTable(Lines lines, SpotList &spots)
{
    Line<Char> line;
    qsizetype count = 0;
    while (count < MinimumPageLines && lines.next(line))
        ++count;
    if (count < MinimumPageLines)
        return SpotTableOutcome::Parsed;
    if (lines.holdsNoPosts())
        return SpotTableOutcome::NoPosts;

    // The first row of the table body is the line after the end of the header row.
    lines.restart();
    if (!lines.next(line))
        return SpotTableOutcome::Parsed;
    const auto skipTo = [&lines, &line](auto matches) {
        while (lines.next(line)) {
            if (matches(line))
                return true;
        }
        return false;
    };
    const auto holds = [](std::string_view text) {
        return [text](const Line<Char> &l) { return contains(l, text); };
    };
    if (!skipTo(holds(TableStart)) || !skipTo(holds(RowEnd)))
        return SpotTableOutcome::Parsed;
    const auto headerLink = [](const Line<Char> &l) {
        const Char *at = find(l.begin, l.end, HeaderLink);
        return at && at > l.begin;
    };
    if (!skipTo(headerLink) || !skipTo(holds(RowEnd)))
        return SpotTableOutcome::Parsed;

    RowReader<Char> reader;
    bool first = true;
    while (lines.next(line)) {
        // The table ends before the first "</table>" after the start line.
        const bool watchTableEnd = !first;
        first = false;
        if (!matchesAt(line.begin, line.end, RowStart)) {
            if (watchTableEnd && contains(line, TableEnd))
                break;
            continue;
        }
        if (reader.read(line, watchTableEnd) == RowReader<Char>::Outcome::TableEnd)
            break;
        spots.append(reader.spotLine());
    }
    return SpotTableOutcome::Parsed;
}

// The lines of a QStringList.
class ListLines {
public:
    explicit ListLines(const QStringList &lines) : m_lines(lines) {}

    bool next(Line<char16_t> &line)
    {
        if (m_at >= m_lines.size())
            return false;
        line = lineOf(m_lines.at(m_at++));
        return true;
    }
    void restart() { m_at = 0; }
    bool holdsNoPosts() const
    {
        return std::any_of(m_lines.cbegin(), m_lines.cend(),
                           [](const QString &text) { return contains(lineOf(text), NoPosts); });
    }

private:
    const QStringList &m_lines;
    qsizetype m_at = 0;
};

// The lines of the page's bytes as TextFile::splitLines cuts them.
class ByteLines {
public:
    explicit ByteLines(QByteArrayView page) : m_page(page), m_cursor(page) {}

    bool next(Line<char> &line)
    {
        QByteArrayView text;
        if (!m_cursor.next(text))
            return false;
        line = {text.data(), text.data() + text.size()};
        return true;
    }
    void restart() { m_cursor.restart(); }
    // "!" is rare in a page, so the search goes from one to the next.
    bool holdsNoPosts() const
    {
        const char *const begin = m_page.data();
        const char *const end = begin + m_page.size();
        const qsizetype before = qsizetype(NoPosts.size()) - 1;
        for (const char *at = begin; at < end; ++at) {
            at = static_cast<const char *>(std::memchr(at, '!', size_t(end - at)));
            if (!at)
                return false;
            if (at - begin >= before &&
                std::memcmp(at - before, NoPosts.data(), NoPosts.size()) == 0)
                return true;
        }
        return false;
    }

private:
    QByteArrayView m_page;
    TextFile::LineCursor m_cursor;
};

} // namespace

SpotTableOutcome ParseSpotTable(const QStringList &pageLines, SpotList &spots)
{
    return walkTable<char16_t>(ListLines(pageLines), spots);
}

SpotTableOutcome ParseSpotTable(QByteArrayView page, SpotList &spots)
{
    return walkTable<char>(ByteLines(page), spots);
}

QString ParseSpotRow(const QString &rowLine)
{
    RowReader<char16_t> reader;
    reader.read(lineOf(rowLine), false);
    return reader.spotLine();
}

} // namespace spotmira
