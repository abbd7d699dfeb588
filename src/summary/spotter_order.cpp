/*
 * Puts the indices of the non-empty calls in order, then appends those of the empty calls in input
 * order, so every index appears once in the result. In the C locale the calls' bytes are compared
 * directly; otherwise positions in a list of sort keys are sorted and then mapped back to call
 * indices.
 */
#include "summary/spotter_order.h"

#include <QCollator>

#include <algorithm>

namespace spotmira {

std::vector<int> spotterOrder(const std::vector<std::string_view> &calls)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseSensitive);
    std::vector<int> order;
    order.reserve(calls.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        if (!calls[i].empty())
            order.push_back(int(i));
    }
    if (collator.locale().language() == QLocale::C) {
        // By character codes, as the calls' bytes compare (a sort key would end at a NUL).
        std::stable_sort(order.begin(), order.end(),
                         [&calls](int a, int b) { return calls[size_t(a)] < calls[size_t(b)]; });
    } else {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(order.size());
        for (const int i : order)
            keys.push_back(collator.sortKey(
                QString::fromLatin1(calls[size_t(i)].data(), qsizetype(calls[size_t(i)].size()))));
        std::vector<int> ranks(order.size());
        for (size_t k = 0; k < ranks.size(); ++k)
            ranks[k] = int(k);
        std::stable_sort(ranks.begin(), ranks.end(), [&keys](int a, int b) {
            return keys[size_t(a)].compare(keys[size_t(b)]) < 0;
        });
        // A rank is a position in keys, not in calls: for {"", "B", "A"} order is {1, 2}, ranks
        // sort to {1, 0}, and this makes them {2, 1}.
        for (int &rank : ranks)
            rank = order[size_t(rank)];
        order.swap(ranks);
    }
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].empty())
            order.push_back(int(i));
    }
    return order;
}

} // namespace spotmira
