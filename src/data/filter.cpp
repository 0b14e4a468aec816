#include "data/filter.h"

#include <algorithm>

#include "data/result_line.h"

namespace dravello {

FilterMatcher::FilterMatcher(const FilterCriteria& criteria) {
  for (const FilterCriterion& c : kFilterCriteria) {
    std::string_view text = criteria.*c.text;
    if (text == kAllEntry) continue;
    if (c.rule == CriterionRule::kContains) {
      text = text.substr(0, std::min(text.size(), BinRecord::kMaxFieldLength));
    }
    // With four "All" criteria count_ stays 0 and every record passes; an empty text is still
    // stored as a test.
    tests_[count_++] = Test{c.field, c.rule, text};
  }
}

const BinRecord* FindNextMatch(const BinStore& store, int64_t* position, int64_t last,
                               const FilterCriteria& criteria) {
  if (*position > last) return nullptr;
  const FilterMatcher prepared(criteria);
  // Values outside the slot range hold no record; skipping them changes nothing but time.
  int64_t b = std::max<int64_t>(*position, 0);
  // Only the loop is clamped: from -5 to kSlotCount + 10 it visits slots 0 to kSlotCount - 1, yet
  // without a match *position becomes kSlotCount + 11.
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

std::vector<std::string> SearchFilterWithTable(const BinStore& store, const EightDigitTable& table,
                                               const BrandIndex& brands, int64_t* position,
                                               int64_t last, const FilterCriteria& criteria) {
  std::vector<std::string> lines;
  if (table.Empty()) {
    std::string line = SearchFilter(store, brands, position, last, criteria);
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
  }
  if (*position > last) return lines;
  const FilterMatcher prepared(criteria);
  int64_t b = std::max<int64_t>(*position, 0);
  const int64_t end = std::min<int64_t>(last, BinStore::kSlotCount - 1);
  for (; b <= end; ++b) {
    const BinRecord* record = store.RecordAt(b);
    if (record != nullptr && prepared.Matches(*record))
      lines.push_back(FormatRecordLine(*record, brands));
    table.ForEachRecordOf(b, [&](int64_t, const BinRecord& key_record) {
      if (!prepared.Matches(key_record)) return;
      lines.emplace_back();
      AppendRecordLine(key_record, brands.GroupOfValue(b), &lines.back());
    });
    if (!lines.empty()) {
      *position = b + 1;
      return lines;
    }
  }
  *position = last + 1;
  return lines;
}

}  // namespace dravello
