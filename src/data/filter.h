// The matching rules of the Filter page.
#ifndef DRAVELLO_DATA_FILTER_H_
#define DRAVELLO_DATA_FILTER_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/bin_record.h"
#include "data/bin_store.h"
#include "data/brand_index.h"
#include "data/criteria.h"
#include "data/eight_digit_table.h"

namespace dravello {

// The criteria of a filter prepared for many records: the texts are viewed, not copied, and must
// outlive the matcher.
class FilterMatcher {
 public:
  explicit FilterMatcher(const FilterCriteria& criteria);

  // True when record passes every criterion of kFilterCriteria that is not "All".
  bool Matches(const BinRecord& record) const {
    for (size_t i = 0; i < count_; ++i) {
      const Test& t = tests_[i];
      const std::string_view field = record.Get(t.field);
      if (t.rule == CriterionRule::kContains) {
        // The empty text occurs nowhere: an empty brand criterion accepts no record.
        if (t.text.empty() || field.find(t.text) == std::string_view::npos) return false;
      } else if (field != t.text) {
        return false;
      }
    }
    return true;
  }

 private:
  struct Test {
    BinRecord::Field field;
    CriterionRule rule;
    std::string_view text;
  };
  std::array<Test, kFilterCriteria.size()> tests_{};
  size_t count_ = 0;
};

// The scan of SearchFilter without the formatting: the first matching record from *position to
// last, or nullptr; *position moves exactly as SearchFilter moves it.
const BinRecord* FindNextMatch(const BinStore& store, int64_t* position, int64_t last,
                               const FilterCriteria& criteria);

// Scans BIN values from *position to last, setting *position to b + 1 before each value b is
// examined (so it is last + 1 after a scan without a match, unchanged when *position > last).
// Returns the result line of the first matching record, or the empty text when none matches.
std::string SearchFilter(const BinStore& store, const BrandIndex& brands, int64_t* position,
                         int64_t last, const FilterCriteria& criteria);

// SearchFilter over a database with its eight-digit table: scans values from *position to last
// as SearchFilter does and returns the result lines of the first value b with matches, in the
// order of ForEachRecordWithTable (b's own record, then its keys'), or none when no value has.
// With an empty table, the line SearchFilter returns, if any.
std::vector<std::string> SearchFilterWithTable(const BinStore& store, const EightDigitTable& table,
                                               const BrandIndex& brands, int64_t* position,
                                               int64_t last, const FilterCriteria& criteria);

}  // namespace dravello

#endif  // DRAVELLO_DATA_FILTER_H_
