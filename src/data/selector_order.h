// The order of a sorted selector's entries, for the program's selectors and the CLI's lists.
#ifndef DRAVELLO_DATA_SELECTOR_ORDER_H_
#define DRAVELLO_DATA_SELECTOR_ORDER_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dravello {

// The order of texts by CompareSelectorText, equal texts in their given order: the index of the
// first, the second, ... A long list (a configuration's may hold a million entries) is sorted in
// pieces at once.
std::vector<uint32_t> SelectorOrder(std::span<const std::string_view> texts);

// entries in that order.
std::vector<std::string> SortedForSelector(std::vector<std::string> entries);

}  // namespace dravello

#endif  // DRAVELLO_DATA_SELECTOR_ORDER_H_
