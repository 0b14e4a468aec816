// The entries of the Filter page's selectors, as a loaded store's records and the built-in tables
// give them.
#ifndef DRAVELLO_DATA_SELECTOR_LISTS_H_
#define DRAVELLO_DATA_SELECTOR_LISTS_H_

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "data/bin_store.h"
#include "data/criteria.h"
#include "data/eight_digit_table.h"

namespace dravello {

// One list for each criterion of a criteria table, in the table's order. Each holds "All" first;
// then, for a list from the records, every distinct non-empty text of the criterion's field in
// ascending byte order (the order of unsigned bytes, so "Z" comes before "\xC9"), each once, a
// text equal to "All" not listed twice; for a built-in list, the table's entries in its order;
// for a criterion without a list, nothing. Texts are exactly as stored: the brand list holds the
// records' Brand (the file's column 2, which the brand criterion is tested against, not the brand
// a result line shows).
struct SelectorLists {
  std::vector<std::vector<std::string>> lists;

  // The list of criterion i (an index into the table the lists were collected for).
  const std::vector<std::string>& operator[](size_t i) const { return lists[i]; }
};

// Collects the lists of criteria, the lists from the records from the records in the slots
// LowestBin to HighestBin (values outside 0 to 999,999 skipped): the records a filter run can
// list. A store without records gives lists from the records of "All" alone. The store is only
// read, by several threads when it is large; it must not change meanwhile. The records of the
// eight-digit table, when given, are collected too.
SelectorLists CollectSelectorLists(const BinStore& store,
                                   std::span<const FilterCriterion> criteria = kFilterCriteria,
                                   const EightDigitTable* table = nullptr);

}  // namespace dravello

#endif  // DRAVELLO_DATA_SELECTOR_LISTS_H_
