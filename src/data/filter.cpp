#include "data/filter.h"

#include <algorithm>

#include "data/result_line.h"

namespace dravello {

namespace {

// A criterion prepared once per scan.
struct PreparedCriteria {
  bool any_brand, any_type1, any_type2, any_country;
  std::string_view brand, type1, type2, country;

  explicit PreparedCriteria(const FilterCriteria& c)
      : any_brand(c.brand == kAllEntry),
        any_type1(c.type1 == kAllEntry),
        any_type2(c.type2 == kAllEntry),
        any_country(c.country == kAllEntry),
        brand(c.brand.substr(0, std::min(c.brand.size(), BinRecord::kMaxFieldLength))),
        type1(c.type1),
        type2(c.type2),
        country(c.country) {}

  bool Matches(const BinRecord& record) const {
    if (!any_brand) {
      // The empty text occurs nowhere: an empty brand criterion accepts no record.
      if (brand.empty() || record.Brand().find(brand) == std::string_view::npos) return false;
    }
    if (!any_country && record.Country() != country) return false;
    if (!any_type2 && record.Type2() != type2) return false;
    if (!any_type1 && record.Type1() != type1) return false;
    return true;
  }
};

}  // namespace

bool MatchesFilter(const BinRecord& record, const FilterCriteria& criteria) {
  return PreparedCriteria(criteria).Matches(record);
}

const BinRecord* FindNextMatch(const BinStore& store, int64_t* position, int64_t last,
                               const FilterCriteria& criteria) {
  if (*position > last) return nullptr;
  const PreparedCriteria prepared(criteria);
  // Values outside the slot range hold no record; skipping them changes nothing but time.
  int64_t b = std::max<int64_t>(*position, 0);
  const int64_t end = std::min<int64_t>(last, BinStore::kSlotCount - 1);
  for (; b <= end; ++b) {
    const BinRecord* record = store.RecordAt(b);
    if (record != nullptr && prepared.Matches(*record)) {
      *position = b + 1;
      return record;
    }
  }
  *position = last + 1;
  return nullptr;
}

std::string SearchFilter(const BinStore& store, const BrandIndex& brands, int64_t* position,
                         int64_t last, const FilterCriteria& criteria) {
  const BinRecord* record = FindNextMatch(store, position, last, criteria);
  if (record == nullptr) return std::string();
  return FormatRecordLine(*record, brands);
}

}  // namespace dravello
