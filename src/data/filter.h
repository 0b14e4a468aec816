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
#include "data/eight_digit_table.h"

namespace dravello {

// The wildcard entry of every selector, exactly so (letter case included).
inline constexpr std::string_view kAllEntry = "All";

// The criteria of a filter run; each is "All" (accepts every record) or a real criterion, the
// empty text included (a selector without a selection).
struct FilterCriteria {
  std::string brand{kAllEntry};
  std::string type1{kAllEntry};
  std::string type2{kAllEntry};
  std::string country{kAllEntry};
};

// How a criterion tests its record field.
enum class CriterionRule : uint8_t {
  kContains,  // its first 255 bytes occur within the field; the empty text occurs nowhere
  kEquals,    // equals the field
};

// Where the Filter page shows a criterion's selector: the selector's and its label's names, the
// label's caption, and their places in pixels within the page's top panel (the selector at left,
// width wide; its label at label_left above it). The row's top and height are the page's.
struct SelectorPlace {
  std::string_view name;
  std::string_view label_name;
  std::string_view label;
  int label_left;
  int left;
  int width;
  bool sorted;  // entries kept in alphabetical order without regard to letter case
};

// One criterion: its name (the CLI option, without "--"), what a person calls it, its text in
// FilterCriteria, the record field it tests and how, and its selector on the Filter page.
struct FilterCriterion {
  std::string_view name;
  std::string_view caption;
  std::string FilterCriteria::*text;
  BinRecord::Field field;
  CriterionRule rule;
  SelectorPlace selector;
};

// Every criterion, in the order the Filter page's selectors stand. A record passes a filter when
// it passes every criterion that is not "All".
inline constexpr std::array<FilterCriterion, 4> kFilterCriteria = {{
    {"brand",
     "Card brand",
     &FilterCriteria::brand,
     BinRecord::kBrand,
     CriterionRule::kContains,
     {"C_CardName", "Label2", "Card Brand", 8, 7, 154, true}},
    {"type1",
     "Card type 1",
     &FilterCriteria::type1,
     BinRecord::kType1,
     CriterionRule::kEquals,
     {"C_Type1", "Label3", "Card Type 1", 180, 179, 133, true}},
    {"type2",
     "Card type 2",
     &FilterCriteria::type2,
     BinRecord::kType2,
     CriterionRule::kEquals,
     {"C_Type2", "Label4", "Card Type 2", 335, 335, 182, true}},
    {"country",
     "Country",
     &FilterCriteria::country,
     BinRecord::kCountry,
     CriterionRule::kEquals,
     {"C_Country", "Label5", "Country", 540, 540, 301, false}},
}};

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
