// The criteria of the Filter page and of dravello-cli filter: one table says what each tests, where
// its selector's list comes from and where the configuration file keeps that list.
#ifndef DRAVELLO_DATA_CRITERIA_H_
#define DRAVELLO_DATA_CRITERIA_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/bin_record.h"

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

// Where a criterion's selector takes its entries from. Every list starts with "All".
enum class ListSource : uint8_t {
  kRecords,  // every distinct text of its field in the loaded records, kept in the configuration
             // file under its list keys between runs
  kBuiltIn,  // a table built into the program, in the table's order
  kNone,     // no list: the selector offers "All" alone
};

// Where the configuration file keeps one list: a count key, then the entries under numbered keys
// prefix + 1 ... prefix + N (plain decimal, counting from 1), all in one section.
struct ListKeys {
  const char* section;
  const char* count_key;
  const char* prefix;
};

// The entries of a built-in list after "All", in the order its selector shows them.
using BuiltInList = std::vector<std::string> (*)();

// "ALAND ISLANDS", "AFGHANISTAN", ...: the names of the built-in country table in its order,
// repeats included.
std::vector<std::string> CountryNames();

// One criterion: its name (the CLI option, without "--"), what a person calls it, its text in
// FilterCriteria, the record field it tests and how, and where its selector's list comes from:
// keys for a list from the records, built_in for a built-in one (unused otherwise).
struct FilterCriterion {
  std::string_view name;
  std::string_view caption;
  std::string FilterCriteria::*text;
  BinRecord::Field field;
  CriterionRule rule;
  ListSource source;
  ListKeys keys{};
  BuiltInList built_in = nullptr;
};

// Every criterion, in the order the Filter page's selectors stand and the configuration file
// holds their lists. A record passes a filter when it passes every criterion that is not "All".
inline constexpr std::array<FilterCriterion, 4> kFilterCriteria = {{
    {"brand",
     "Card brand",
     &FilterCriteria::brand,
     BinRecord::kBrand,
     CriterionRule::kContains,
     ListSource::kRecords,
     {"BRANDS", "NumOfBrands", "Brand"}},
    {"type1",
     "Card type 1",
     &FilterCriteria::type1,
     BinRecord::kType1,
     CriterionRule::kEquals,
     ListSource::kRecords,
     {"TYPE1", "NumOfTypes", "Type"}},
    {"type2",
     "Card type 2",
     &FilterCriteria::type2,
     BinRecord::kType2,
     CriterionRule::kEquals,
     ListSource::kRecords,
     {"TYPE2", "NumOfTypes", "Type"}},
    {"country",
     "Country",
     &FilterCriteria::country,
     BinRecord::kCountry,
     CriterionRule::kEquals,
     ListSource::kBuiltIn,
     {},
     &CountryNames},
}};

static_assert(
    [] {
      for (const FilterCriterion& c : kFilterCriteria) {
        if ((c.source == ListSource::kRecords) != (c.keys.section != nullptr)) return false;
      }
      return true;
    }(),
    "each list from the records has its keys, and no other row has any");

// The index in kFilterCriteria of the criterion of that name; a name the table lacks does not
// compile.
consteval size_t CriterionIndex(std::string_view name) {
  for (size_t i = 0; i < kFilterCriteria.size(); ++i) {
    if (kFilterCriteria[i].name == name) return i;
  }
  throw std::logic_error("no such criterion");
}

}  // namespace dravello

#endif  // DRAVELLO_DATA_CRITERIA_H_
