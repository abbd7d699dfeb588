#include "spots/spot_table_parser.h"

#include "spots/text_file.h"

#include <algorithm>

// SPOTMIRA_PORTABLE_ONLY leaves the SSE2 code out, so that the portable code other
// processors run is built and tested on this one too.
#if defined(__SSE2__) && !defined(SPOTMIRA_PORTABLE_ONLY)
#define SPOTMIRA_SSE2 1
#include <emmintrin.h>
#endif

#include <array>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

namespace spotmira {

namespace {

constexpr std::string_view NoPosts = "No posts found!";
constexpr std::string_view TableStart = "<table style=\"font-family: monospace;";
constexpr std::string_view RowEnd = "</tr>";
constexpr std::string_view HeaderLink = "href=\"olddb?sort=";
constexpr std::string_view RowStart = "<tr id=\"";
constexpr std::string_view TableEnd = "</table>";
constexpr std::string_view Padding = "&nbsp";
constexpr std::string_view CellEnd = "&nbsp;";

// Pages this short hold no table.
constexpr qsizetype MinimumPageLines = 102;

// One line of the page, as bytes (Latin-1) or as the characters of a QString.
template <typename Char> struct Line {
    const Char *begin = nullptr;
    const Char *end = nullptr;
};

// Whether the `size` bytes at `a` and `b` are equal. The runs are a row's short pieces and
// marker texts, so they are compared in place, eight bytes at a time: a memcmp call per
// piece costs a tenth of a page's parse.
inline bool sameBytes(const char *a, const char *b, size_t size)
{
    const auto load = [](const char *at, auto word) {
        std::memcpy(&word, at, sizeof(word));
        return word;
    };
    if (size >= 8) {
        // Eight at a time, the last eight overlapping the ones before.
        for (size_t i = 0; i + 8 < size; i += 8) {
            if (load(a + i, quint64()) != load(b + i, quint64()))
                return false;
        }
        return load(a + size - 8, quint64()) == load(b + size - 8, quint64());
    }
    if (size >= 4) {
        return load(a, quint32()) == load(b, quint32()) &&
               load(a + size - 4, quint32()) == load(b + size - 4, quint32());
    }
    return std::memcmp(a, b, size) == 0;
}

// A marker text in the page's character type, so that it is compared as a whole.
template <typename Char, size_t N> constexpr std::array<Char, N> charsOf(std::string_view text)
{
    std::array<Char, N> chars{};
    for (size_t i = 0; i < N; ++i)
        chars[i] = Char(text[i]);
    return chars;
}

template <typename Char> constexpr auto PaddingChars = charsOf<Char, Padding.size()>(Padding);
template <typename Char> constexpr auto CellEndChars = charsOf<Char, CellEnd.size()>(CellEnd);
template <typename Char> constexpr auto RowEndChars = charsOf<Char, RowEnd.size()>(RowEnd);
template <typename Char> constexpr auto TableEndChars = charsOf<Char, TableEnd.size()>(TableEnd);

template <typename Char, size_t N>
bool standsAt(const Char *at, const Char *end, const std::array<Char, N> &text)
{
    return end - at >= qsizetype(N) &&
           sameBytes(reinterpret_cast<const char *>(at),
                     reinterpret_cast<const char *>(text.data()), N * sizeof(Char));
}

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

// A line break inside the page's bytes: the row scan finds the end of a row's line itself
// (the lines of a list hold none, and a row given alone is read whole).
template <typename Char> bool isBreak(Char c)
{
    if constexpr (sizeof(Char) == 1)
        return c == '\r' || c == '\n';
    else
        return false;
}

// The characters a row's scan stops at; every other one is passed over.
template <typename Char> bool isStop(Char c)
{
    return c == Char(';') || c == Char('&') || c == Char('<') || c == Char('>') || isBreak(c);
}

// The places of the characters a row's scan stops at, walked in order: one bit mask per
// sixteen characters, so a stop costs a bit scan rather than a new search. No library call
// finds any of six characters; a plain walk over every character makes a page's parse a
// fifth slower, so SSE2 makes the masks where there is SSE2.
template <typename Char> class Specials {
public:
    // The stops in [from, end).
    Specials(const Char *from, const Char *end) : m_end(end), m_block(from), m_bits(bitsAt(from)) {}

    // The next stop, or the end.
    const Char *next()
    {
        while (m_bits == 0) {
            m_block += Block;
            if (m_block >= m_end)
                return m_end;
            m_bits = bitsAt(m_block);
        }
        const Char *const at = m_block + __builtin_ctz(m_bits);
        m_bits &= m_bits - 1;
        return at;
    }

private:
    static constexpr qsizetype Block = 16;

    unsigned bitsAt(const Char *p) const
    {
        const qsizetype count = std::min<qsizetype>(m_end - p, Block);
#if defined(SPOTMIRA_SSE2)
        if (count == Block) {
            __m128i bytes;
            if constexpr (sizeof(Char) == 1) {
                bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            } else {
                // Characters beyond Latin-1 saturate to 0x00 or 0xff, neither a stop.
                bytes = _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 8)));
            }
            // "<" (0x3c) and ">" (0x3e) differ only in bit 1: one comparison finds both.
            const __m128i angles =
                _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x02)), _mm_set1_epi8('>'));
            __m128i hits =
                _mm_or_si128(angles, _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(';')),
                                                  _mm_cmpeq_epi8(bytes, _mm_set1_epi8('&'))));
            if constexpr (sizeof(Char) == 1) {
                hits = _mm_or_si128(hits, _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                                       _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
            }
            return unsigned(_mm_movemask_epi8(hits));
        }
#endif
        unsigned bits = 0;
        for (qsizetype i = 0; i < count; ++i) {
            if (isStop(p[i]))
                bits |= 1u << i;
        }
        return bits;
    }

    const Char *const m_end;
    const Char *m_block;
    unsigned m_bits;
};

// Writes `count` characters from `from` as UTF-16 to `out`; control characters from the
// network would cut or garble the texts handed on to files, e-mails and the user's script,
// so each becomes a blank. Eight go at a time where the last eight can be read before
// `readable`: up to seven characters are then written past `count` (for the caller to
// overwrite). The compiler does not vectorise the plain loop, which alone makes a page's
// parse a fifth slower.
template <typename Char>
void writeText(char16_t *out, const Char *from, qsizetype count, const Char *readable)
{
    qsizetype i = 0;
#if defined(SPOTMIRA_SSE2)
    if (readable - from >= ((count + 7) & ~qsizetype(7))) {
        for (; i < count; i += 8) {
            __m128i chars;
            if constexpr (sizeof(Char) == 1) {
                chars =
                    _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(from + i)),
                                      _mm_setzero_si128());
            } else {
                chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i));
            }
            // Below 0x20 as unsigned: compared with the sign bit flipped.
            const __m128i control =
                _mm_or_si128(_mm_cmplt_epi16(_mm_xor_si128(chars, _mm_set1_epi16(short(0x8000))),
                                             _mm_set1_epi16(short(0x8020))),
                             _mm_cmpeq_epi16(chars, _mm_set1_epi16(0x7f)));
            chars = _mm_or_si128(_mm_andnot_si128(control, chars),
                                 _mm_and_si128(control, _mm_set1_epi16(' ')));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), chars);
        }
        return;
    }
#else
    Q_UNUSED(readable);
#endif
    for (; i < count; ++i) {
        const auto c = char16_t(std::make_unsigned_t<Char>(from[i]));
        out[i] = c < 0x20 || c == 0x7f ? u' ' : c;
    }
}

// The end of the line that `p` lies in: its first break, or `end`.
template <typename Char> const Char *lineEndFrom(const Char *p, const Char *end)
{
    if constexpr (sizeof(Char) == 1)
        return std::find_if(p, end, isBreak<Char>);
    else
        return end;
}

// Reads the spot line of one table row in a single pass over its characters. The row is
// cut at ";" into pieces; a piece gives the text before its first "&nbsp", unless that
// text is empty or holds "<" or ">"; the piece holding "</tr>" is the last one read.
template <typename Char> class RowReader {
public:
    enum class Outcome { Read, TableEnd };

    // Reads the row's texts from the line's start; the line ends at its first break or at
    // `line.end` (lineEnd() gives where). With `watchTableEnd`, a line holding "</table>"
    // anywhere gives TableEnd (and the texts are to be dropped). The characters must outlive
    // spotLine().
    Outcome read(const Line<Char> &line, bool watchTableEnd)
    {
        m_size = 0;
        m_readable = line.end;
        const Char *p = line.begin;
        const Char *const end = line.end;
        for (size_t index = 0;; ++index) {
            if (const qsizetype known = knownPiece(index, p, end); known >= 0) {
                p += known + 1;
                continue;
            }
            Specials<Char> specials(p, end);
            const Char *const first = specials.next();
            // The usual cell, plain text up to "&nbsp;", is kept at once.
            if (first > p && standsAt(first, end, CellEndChars<Char>)) {
                keep(p, first);
                p = first + CellEnd.size();
                continue;
            }
            const Piece piece = scanPiece(specials, first, end);
            if (piece.tableEnd && watchTableEnd)
                return Outcome::TableEnd;
            const Char *const keptEnd = piece.padding ? piece.padding : piece.end;
            if (keptEnd > p && !piece.angle)
                keep(p, keptEnd);
            else if (!piece.lineEnd && !piece.rowEnd && !piece.tableEnd)
                remember(index, p, piece.end - p);
            if (piece.lineEnd) {
                m_lineEnd = piece.end;
                return Outcome::Read;
            }
            if (piece.rowEnd) {
                m_lineEnd = lineEndFrom(piece.end, end);
                if (watchTableEnd && find(piece.end, m_lineEnd, TableEnd))
                    return Outcome::TableEnd;
                return Outcome::Read;
            }
            p = piece.end + 1;
        }
    }

    // The spot line read last: each text followed by ",".
    QString spotLine() const
    {
        return QString(reinterpret_cast<const QChar *>(m_line.data()), m_size);
    }

    // Where the line read last ends.
    const Char *lineEnd() const { return m_lineEnd; }

private:
    struct Piece {
        const Char *end = nullptr;     // the ";" or the line's end
        bool lineEnd = false;          // the piece is the line's last
        const Char *padding = nullptr; // the first "&nbsp"
        bool angle = false;            // "<" or ">" before the padding (or in the piece)
        bool rowEnd = false;           // "</tr>" in the piece
        bool tableEnd = false;         // "</table>" in the piece
    };

    // The piece from its first stop on.
    static Piece scanPiece(Specials<Char> &specials, const Char *first, const Char *end)
    {
        Piece piece;
        for (const Char *p = first;; p = specials.next()) {
            if (p == end || *p == Char(';') || isBreak(*p)) {
                piece.end = p;
                piece.lineEnd = p == end || isBreak(*p);
                return piece;
            }
            if (*p == Char('&')) {
                if (!piece.padding && standsAt(p, end, PaddingChars<Char>))
                    piece.padding = p;
                continue;
            }
            if (!piece.padding)
                piece.angle = true;
            if (*p == Char('<')) {
                if (standsAt(p, end, RowEndChars<Char>))
                    piece.rowEnd = true;
                else if (standsAt(p, end, TableEndChars<Char>))
                    piece.tableEnd = true;
            }
        }
    }

    // The cell boundaries of a page repeat from row to row ("</td><td align=...>&nbsp"): a
    // piece equal to the one dropped at the same place in an earlier row, with nothing in
    // it that ends the row or the table, is passed over at once. Gives its length, or -1.
    qsizetype knownPiece(size_t index, const Char *p, const Char *end) const
    {
        if (index >= m_known.size())
            return -1;
        const auto &[start, size] = m_known[index];
        if (size > 0 && end - p > size && p[size] == Char(';') &&
            sameBytes(reinterpret_cast<const char *>(p), reinterpret_cast<const char *>(start),
                      size_t(size) * sizeof(Char)))
            return size;
        return -1;
    }

    // Appends a kept text and its ",". The line keeps room for eight characters more than it
    // holds, so that the text can go eight characters at a time.
    void keep(const Char *begin, const Char *end)
    {
        const qsizetype count = end - begin;
        if (qsizetype(m_line.size()) < m_size + count + 1 + 8)
            m_line.resize(size_t(2 * (m_size + count + 1 + 8)));
        char16_t *const out = m_line.data() + m_size;
        writeText(out, begin, count, m_readable);
        out[count] = u',';
        m_size += count + 1;
    }

    void remember(size_t index, const Char *start, qsizetype size)
    {
        if (index < m_known.size() && size > 0)
            m_known[index] = {start, size};
    }

    std::array<std::pair<const Char *, qsizetype>, 64> m_known{};
    std::vector<char16_t> m_line = std::vector<char16_t>(256); // the spot line, and room
    qsizetype m_size = 0;             // of the spot line: the kept texts and their commas
    const Char *m_readable = nullptr; // the row's characters can be read up to here
    const Char *m_lineEnd = nullptr;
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

    // A row's line ends where its scan meets the line break: the page's lines are not cut
    // before they are read.
    RowReader<Char> reader;
    bool first = true;
    while (lines.nextUnended(line)) {
        // The table ends before the first "</table>" after the start line.
        const bool watchTableEnd = !first;
        first = false;
        if (!matchesAt(line.begin, line.end, RowStart)) {
            line.end = lineEndFrom(line.begin, line.end);
            if (watchTableEnd && contains(line, TableEnd))
                break;
            lines.pass(line.end);
            continue;
        }
        if (reader.read(line, watchTableEnd) == RowReader<Char>::Outcome::TableEnd)
            break;
        lines.pass(reader.lineEnd());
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
    // A line of the list is whole.
    bool nextUnended(Line<char16_t> &line) { return next(line); }
    void pass(const char16_t *) {}
    void restart() { m_at = 0; }
    // "!" is rare in a page, so the search goes from one to the next.
    bool holdsNoPosts() const
    {
        const qsizetype before = qsizetype(NoPosts.size()) - 1;
        for (const QString &text : m_lines) {
            const Line<char16_t> line = lineOf(text);
            for (qsizetype at = text.indexOf(u'!'); at >= 0; at = text.indexOf(u'!', at + 1)) {
                if (at >= before && matchesAt(line.begin + at - before, line.end, NoPosts))
                    return true;
            }
        }
        return false;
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
    // The rest of the page from the next line's start on; its reader passes the line.
    bool nextUnended(Line<char> &line)
    {
        QByteArrayView rest;
        if (!m_cursor.nextUnended(rest))
            return false;
        line = {rest.data(), rest.data() + rest.size()};
        return true;
    }
    void pass(const char *lineEnd) { m_cursor.pass(lineEnd); }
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
