#pragma once

#include "spots/band_table.h"
#include "spots/spot_fetch.h"
#include "spots/spot_line.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace spotmira {

// One spot, read once where its source's bytes are read (a listing row, a wspr.live answer,
// a history row, a receiver's decode), and never cut again: the cells as received and the
// fields by their meaning, with the numbers read by one rule (spot_numbers.h). A spot is a
// value that does not change once made; lists of them are shared between threads.
//
// Two readings of the same cells are kept. By place, as the page gave them: the grid shows
// them so, and the files keep the line; a cell the page left empty moves the later ones one
// place left. By meaning: the live listing's fourteen cells and the older twelve told apart,
// the transmitter's empty grid given back as an empty field (see spotCellsOf). A line whose
// form cannot be told is read by place for both.
class Spot {
public:
    Spot() = default;

    // The spot of a spot line (each cell followed by ",") from `source`.
    static Spot fromLine(QString line, SpotSource source = SpotSource::Wsprnet);

    // The cells as received, each followed by ",": what the spots files keep.
    const QString &line() const { return m_line; }
    SpotSource source() const { return m_source; }
    // The same spot from `source`: a receiver's decode made by a reader of the listing's form.
    Spot withSource(SpotSource source) const
    {
        Spot spot = *this;
        spot.m_source = source;
        return spot;
    }
    // The line's form was told: the fields by meaning are not merely the places.
    bool understood() const { return m_understood; }

    // A cell by its place (1 to 12) as received, blanks kept; empty beyond the line.
    QStringView cell(quint8 place) const { return spanOf(m_places, place); }
    // A field by its meaning (SpotField), blanks trimmed; empty when the spot has none.
    QStringView field(quint8 meaning) const { return spanOf(m_meanings, meaning); }

    QStringView txCall() const { return field(SpotField::Reported); }
    QStringView txGrid() const { return field(SpotField::Grid); }
    QStringView rxCall() const { return field(SpotField::Reporter); }
    QStringView rxGrid() const { return field(SpotField::ReporterGrid); }
    QStringView wattsText() const { return field(SpotField::Watts); }
    // The live listing's mode ("WSPR-2"); empty for the older form.
    QStringView mode() const { return spanOf(m_extra, 1); }

    // The time in UTC seconds since the epoch ("yyyy-mm-dd hh:mm").
    std::optional<qint64> time() const { return valueOf(Read::Time, m_time); }
    // The frequency as the text says it, in MHz (to the same double as QString::toDouble)
    // and exactly in Hz (none for more than six decimals or a negative one).
    std::optional<double> megahertz() const { return valueOf(Read::Megahertz, m_megahertz); }
    std::optional<qint64> hertz() const { return valueOf(Read::Hertz, m_hertz); }
    // The band of the table whose range holds the frequency; none outside them all.
    const Band *band() const { return m_band; }
    std::optional<int> snr() const { return number(Read::Snr, 0); }
    std::optional<int> drift() const { return number(Read::Drift, 1); }
    std::optional<int> dbm() const { return number(Read::Dbm, 2); }
    std::optional<int> km() const { return number(Read::Km, 3); }
    std::optional<int> miles() const { return number(Read::Miles, 4); }
    // The field holds nothing but blanks (a number's absence, not a fault in it).
    bool isBlank(quint8 meaning) const { return field(meaning).isEmpty(); }

    friend bool operator==(const Spot &a, const Spot &b)
    {
        return a.m_source == b.m_source && a.m_line == b.m_line;
    }

private:
    friend class SpotReader;
    friend class SpotComposer;

    struct Span {
        quint16 from = 0;
        quint16 size = 0;
    };
    enum Read : quint16 {
        Time = 1,
        Megahertz = 2,
        Hertz = 4,
        Snr = 8,
        Drift = 16,
        Dbm = 32,
        Km = 64,
        Miles = 128,
    };

    template <size_t N> QStringView spanOf(const std::array<Span, N> &spans, quint8 index) const
    {
        if (index < 1 || index > N)
            return {};
        const Span span = spans[index - 1];
        return QStringView(m_line).mid(span.from, span.size);
    }
    template <typename T> std::optional<T> valueOf(Read read, T value) const
    {
        return (m_read & read) ? std::optional<T>(value) : std::nullopt;
    }
    std::optional<int> number(Read read, int index) const
    {
        return valueOf(read, m_numbers[size_t(index)]);
    }
    Span spanIn(QStringView part) const;
    // The cells by place, and by meaning where the form is told (else by place too).
    void setCells(std::span<const QStringView> places,
                  const std::optional<std::array<QStringView, SpotFields::Count>> &meanings);
    // The numbers read from the fields by meaning (the time and frequency given).
    void readNumbers(std::optional<qint64> time, std::optional<double> megahertz);

    QString m_line;
    std::array<Span, SpotFields::Count> m_places{};
    std::array<Span, SpotFields::Count> m_meanings{};
    // The mode and the version of the live form.
    std::array<Span, 2> m_extra{};
    qint64 m_time = 0;
    qint64 m_hertz = 0;
    double m_megahertz = 0;
    const Band *m_band = nullptr;
    std::array<int, 5> m_numbers{};
    quint16 m_read = 0;
    SpotSource m_source = SpotSource::Wsprnet;
    bool m_understood = false;
};

// The spots of one fetch or read, in the order their source gave them, duplicates kept:
// shared by every reader, changed by none.
using Spots = std::shared_ptr<const QList<Spot>>;

// Makes spots from spot lines. The times and frequencies a listing repeats in runs are each
// converted once per reader.
class SpotReader {
public:
    explicit SpotReader(SpotSource source = SpotSource::Wsprnet);
    ~SpotReader();
    SpotReader(const SpotReader &) = delete;
    SpotReader &operator=(const SpotReader &) = delete;

    Spot read(QString line);

private:
    struct Memos;
    SpotSource m_source;
    std::unique_ptr<Memos> m_memos;
};

// Composes the spot line of values a source read from its own columns (a wspr.live row, a
// history row) and makes the spot of it: each cell's place is known as it is written, so the
// line is never cut again, and the numbers are taken as the source read them. The line is
// what the listing parser makes of the same spot: each non-empty cell followed by ",".
class SpotComposer {
public:
    explicit SpotComposer(SpotSource source = SpotSource::Wsprnet) : m_source(source), m_chars(256)
    {
    }

    // Text and digits of the cell being written.
    void append(QStringView text) { std::copy_n(text.utf16(), text.size(), room(text.size())); }
    void append(QLatin1StringView text);
    void character(char16_t c) { *room(1) = c; }
    // Digits of a whole number, at least `width` of them, with "-" below zero and, with
    // `plus`, "+" above it (the SNR and power, as the listing writes them).
    void number(qint64 value, bool plus = false, int width = 0);
    // Ends the cell being written with its ",".
    void endCell()
    {
        if (m_cells == qsizetype(m_ends.size())) [[unlikely]]
            m_ends.resize(2 * m_ends.size());
        m_ends[size_t(m_cells++)] = m_size;
        *room(1) = u',';
    }
    // A whole cell; an empty text gives none, as on the listing page.
    void cell(QStringView text);
    void cell(QLatin1StringView text);

    // The numbers of the spot written, as its source read them.
    struct Values {
        // UTC seconds since the epoch of the minute the line shows.
        qint64 time = 0;
        qint64 hertz = 0;
        int snr = 0;
        int drift = 0;
        int dbm = 0;
        int km = 0;
        int miles = 0;
    };
    // The spot of the cells written, which are cleared for the next. Twelve cells (every
    // text given) are the fields by meaning at their places; a line with an empty text
    // moves its later cells, and its fields are told by the listing's rule (see
    // spotCellsOf), its numbers read from them.
    Spot take(const Values &values);

private:
    // Room for `count` more characters of the line, written in place.
    char16_t *room(qsizetype count)
    {
        if (m_size + count > qsizetype(m_chars.size())) [[unlikely]]
            m_chars.resize(std::max(2 * m_chars.size(), size_t(m_size + count)));
        char16_t *const at = m_chars.data() + m_size;
        m_size += count;
        return at;
    }
    void clear();

    SpotSource m_source;
    // The line written so far: its first `m_size` characters.
    std::vector<char16_t> m_chars;
    qsizetype m_size = 0;
    // Where each cell ends, its "," excluded.
    std::vector<qsizetype> m_ends = std::vector<qsizetype>(SpotFields::Count + 4);
    qsizetype m_cells = 0;
};

// Takes the spots dated more than MaxSecondsAhead after `nowSeconds` out of `spots`, the
// others kept in order; gives how many went. A spot whose time cannot be read stays: its
// readers refuse it on their own.
qsizetype dropSpotsAheadOfClock(QList<Spot> &spots, qint64 nowSeconds);

// The spots of `lines`, in order.
QList<Spot> spotsOf(const QStringList &lines, SpotSource source = SpotSource::Wsprnet);
Spots sharedSpotsOf(const QStringList &lines, SpotSource source = SpotSource::Wsprnet);
// The spot lines of `spots`, in order, as the files keep them.
QStringList linesOf(const QList<Spot> &spots);

} // namespace spotmira

// A spot moves as its bytes: its line is a QString, the rest plain values.
Q_DECLARE_TYPEINFO(spotmira::Spot, Q_RELOCATABLE_TYPE);
