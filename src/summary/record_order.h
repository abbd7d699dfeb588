#pragma once

#include <QCollator>

#include <optional>
#include <string_view>
#include <vector>

namespace spotmira {

// The order of a spots file's records (Latin-1): the user's locale, case ignored. Where two
// records first differ in an ASCII digit, those digits decide (numeric mode off: the
// collation orders plain digits as they stand, and no contraction takes a digit in), so
// the collator is asked only about the rest; records that are the same are equal.
class RecordOrder {
public:
    int compare(std::string_view a, std::string_view b) const;

private:
    // Opened on first use: a file in order with digits deciding never needs it.
    mutable std::optional<QCollator> m_collator;
};

// The indices of the records in their order, stable (of equal ones the first read comes
// first), each one equal to the one before left out: for a file out of order (one in order
// is only checked, as it is read).
std::vector<quint32> sortedRecords(const std::vector<std::string_view> &records,
                                   const RecordOrder &order);

} // namespace spotmira
