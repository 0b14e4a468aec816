// The entries of the Filter page's three sorted selectors, as a loaded store's records give them.
#ifndef DRAVELLO_DATA_SELECTOR_LISTS_H_
#define DRAVELLO_DATA_SELECTOR_LISTS_H_

#include <string>
#include <vector>

#include "data/bin_store.h"
#include "data/eight_digit_table.h"

namespace dravello {

// The card brand, card type 1 and card type 2 lists of a store. Each list holds "All" first, then
// every distinct non-empty text of its field in ascending byte order (the order of unsigned bytes,
// so "Z" comes before "\xC9"), each once; a text equal to "All" is not listed twice. Texts are
// exactly as stored: the brand list holds the records' Brand (the file's column 2, which the
// brand criterion is tested against, not the brand a result line shows).
struct SelectorLists {
  std::vector<std::string> brands;
  std::vector<std::string> type1;
  std::vector<std::string> type2;
};

// Collects the lists from the records in the slots LowestBin to HighestBin (values outside 0 to
// 999,999 skipped): the records a filter run can list. A store without records gives three lists
// of "All" alone. The store is only read, by several threads when it is large; it must not change
// meanwhile. The records of table, when given, are collected too.
SelectorLists CollectSelectorLists(const BinStore& store, const EightDigitTable* table = nullptr);

}  // namespace dravello

#endif  // DRAVELLO_DATA_SELECTOR_LISTS_H_
