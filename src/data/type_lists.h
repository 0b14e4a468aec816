// The card type lists that follow the chosen brand.
#ifndef DRAVELLO_DATA_TYPE_LISTS_H_
#define DRAVELLO_DATA_TYPE_LISTS_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/bin_store.h"
#include "data/eight_digit_table.h"

namespace dravello {

// The entries of the two card type selectors: "All" first, then each distinct non-empty type in
// the order first met, a type differing from a listed one only in letter case not added again.
struct TypeLists {
  std::vector<std::string> type1;
  std::vector<std::string> type2;
};

// Walks LowestBin to HighestBin (values outside 0 to 999,999 skipped) and collects the Type1 and
// Type2 of every record whose Brand equals brand exactly, or of every record when brand is "All".
// pump, when set, is called at every value divisible by 200, before its slot is looked at.
TypeLists CollectTypeLists(const BinStore& store, std::string_view brand,
                           const std::function<void()>& pump = {});

// The same over a database with its eight-digit table: values from FirstScanValue to
// LastScanValue, each value's record met before the records of its keys (ForEachRecordWithTable).
// With an empty table the same as CollectTypeLists(store, brand, pump).
TypeLists CollectTypeLists(const BinStore& store, const EightDigitTable& table,
                           std::string_view brand, const std::function<void()>& pump = {});

}  // namespace dravello

#endif  // DRAVELLO_DATA_TYPE_LISTS_H_
