#pragma once

#include <QStringView>

#include <optional>
#include <string_view>
#include <unordered_map>

namespace spotmira {

// A whole number of a spot field ("-21", "+5", "1234"); none for an empty field or one that
// is no whole number. Plain digits after an optional sign are read at once; anything else
// (blanks, more digits than fit) goes to QStringView::toInt.
std::optional<int> spotNumber(QStringView text);

// A decimal number of a spot field ("14.097100", "0.200"); none for one that is no number.
// Plain digits with at most one point are read at once, to the same double as
// QStringView::toDouble gives; anything else goes to it.
std::optional<double> spotDecimal(QStringView text);

// Values converted from field texts, each distinct text converted once: a listing repeats
// its frequencies and minutes in runs. The texts must outlive the memo.
template <typename Value> class TextMemo {
public:
    template <typename Convert> const Value &value(QStringView text, Convert convert)
    {
        const std::u16string_view key(text.utf16(), size_t(text.size()));
        // Runs of one text (a minute, a frequency) are the common case.
        if (m_last != m_values.end() && m_last->first == key)
            return m_last->second;
        auto it = m_values.find(key);
        if (it == m_values.end())
            it = m_values.emplace(key, convert(text)).first;
        m_last = it;
        return it->second;
    }

private:
    std::unordered_map<std::u16string_view, Value> m_values;
    typename std::unordered_map<std::u16string_view, Value>::const_iterator m_last = m_values.end();
};

} // namespace spotmira
