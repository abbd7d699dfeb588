#pragma once

#include <string_view>
#include <vector>

namespace spotmira {

// The indices of `calls` (Latin-1) ordered by call in the user's locale with case counting,
// of calls the collation finds equal the first one first, empty calls last: the order
// "Sort by C/S when loaded" shows. Each call's collator sort key is made once and the keys
// are put in order by a stable sort.
std::vector<int> spotterOrder(const std::vector<std::string_view> &calls);

} // namespace spotmira
