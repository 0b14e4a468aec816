// The matching rules of the Filter page.
#ifndef DRAVELLO_DATA_FILTER_H_
#define DRAVELLO_DATA_FILTER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "data/bin_record.h"
#include "data/bin_store.h"
#include "data/brand_index.h"

namespace dravello {

// The wildcard entry of every selector, exactly so (letter case included).
inline constexpr std::string_view kAllEntry = "All";

// The four criteria; each is "All" (accepts every record) or a real criterion, the empty text
// included (a selector without a selection).
struct FilterCriteria {
  std::string_view brand = kAllEntry;
  std::string_view type1 = kAllEntry;
  std::string_view type2 = kAllEntry;
  std::string_view country = kAllEntry;
};

// True when record passes all four tests: brand (its first 255 bytes) occurs within the record's
// Brand, an empty brand occurring nowhere; country, type 2 and type 1 equal the record's field.
bool MatchesFilter(const BinRecord& record, const FilterCriteria& criteria);

// The scan of SearchFilter without the formatting: the first matching record from *position to
// last, or nullptr; *position moves exactly as SearchFilter moves it.
const BinRecord* FindNextMatch(const BinStore& store, int64_t* position, int64_t last,
                               const FilterCriteria& criteria);

// Scans BIN values from *position to last, setting *position to b + 1 before each value b is
// examined (so it is last + 1 after a scan without a match, unchanged when *position > last).
// Returns the result line of the first matching record, or the empty text when none matches.
std::string SearchFilter(const BinStore& store, const BrandIndex& brands, int64_t* position,
                         int64_t last, const FilterCriteria& criteria);

}  // namespace dravello

#endif  // DRAVELLO_DATA_FILTER_H_
