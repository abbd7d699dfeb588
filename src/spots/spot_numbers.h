#pragma once

#include <QStringView>

#include <array>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace spotmira {

// A spot field that is not a sign and plain digits, read by QStringView::toInt (blanks
// around the number allowed); none when it is no whole number.
std::optional<int> spotNumberByQt(QStringView text);

// A whole number of a spot field ("-21", "+5", "1234") into `value`; false for an empty
// field or one that is no whole number. Plain digits after an optional sign are read here,
// inline: the refresh reads two numbers of every spot (and through a flag and a value kept
// apart, not an optional, whose parts written apart and read as one stall the processor);
// anything else (blanks, more digits than fit) goes to QStringView::toInt.
inline bool readSpotNumber(QStringView text, int &value)
{
    const qsizetype size = text.size();
    if (size == 0)
        return false;
    const char16_t first = text.front().unicode();
    const qsizetype from = first == u'-' || first == u'+' ? 1 : 0;
    bool plain = size - from >= 1 && size - from <= 9;
    int number = 0;
    for (qsizetype i = from; plain && i < size; ++i) {
        const unsigned digit = unsigned(text[i].unicode()) - u'0';
        plain = digit <= 9;
        number = number * 10 + int(digit);
    }
    if (plain) {
        value = first == u'-' ? -number : number;
        return true;
    }
    const std::optional<int> other = spotNumberByQt(text);
    value = other.value_or(0);
    return other.has_value();
}

// The same as an optional: none for an empty field or one that is no whole number.
inline std::optional<int> spotNumber(QStringView text)
{
    int value = 0;
    return readSpotNumber(text, value) ? std::optional<int>(value) : std::nullopt;
}

// A decimal number of a spot field ("14.097100", "0.200"); none for one that is no number.
// Plain digits with at most one point are read at once, to the same double as
// QStringView::toDouble gives; anything else goes to it.
std::optional<double> spotDecimal(QStringView text);

// A frequency text in MHz ("14.097100") exactly in Hz, digit by digit (a double would round
// some texts a hertz off); none for a negative one, more than seven whole digits or more
// than six decimals.
std::optional<qint64> spotHertz(QStringView text);

// Values converted from field texts, each distinct text converted once: a listing repeats
// its frequencies and minutes in runs. The texts must outlive the memo.
template <typename Value> class TextMemo {
public:
    TextMemo() = default;
    // The recent places point into this memo's own map: a copy would read another's.
    TextMemo(const TextMemo &) = delete;
    TextMemo &operator=(const TextMemo &) = delete;

    template <typename Convert> const Value &value(QStringView text, Convert convert)
    {
        const std::u16string_view key(text.utf16(), size_t(text.size()));
        // A few texts take turns (two powers, the minutes of a fetch): the last one met in
        // each of a few places, chosen by the text's size and ends, is found without a hash.
        Iterator &recent = m_recent[recentPlace(key)];
        if (recent != m_values.end() && recent->first == key)
            return recent->second;
        auto it = m_values.find(key);
        if (it == m_values.end())
            it = m_values.emplace(key, convert(text)).first;
        recent = it;
        return it->second;
    }

private:
    using Map = std::unordered_map<std::u16string_view, Value>;
    using Iterator = typename Map::const_iterator;
    static constexpr size_t RecentPlaces = 16;

    static size_t recentPlace(std::u16string_view key)
    {
        if (key.empty())
            return 0;
        return (key.size() * 7 + key.front() * 3 + key.back()) % RecentPlaces;
    }

    Map m_values;
    // Iterators of an unordered_map stay valid as it grows.
    std::array<Iterator, RecentPlaces> m_recent = filled(m_values.end());

    static std::array<Iterator, RecentPlaces> filled(Iterator end)
    {
        std::array<Iterator, RecentPlaces> recent;
        recent.fill(end);
        return recent;
    }
};

} // namespace spotmira
