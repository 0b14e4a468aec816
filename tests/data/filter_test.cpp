#include "data/filter.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "data/result_line.h"
#include "support/store_lines.h"

namespace dravello {
namespace {

using testing::StoreLines;

// Bin, Brand, Column3, Type1, Type2, Country.
class FilterTest : public ::testing::Test {
 protected:
  // The rows are chosen as near misses of each other. 400000 and 700000 both hold VISA, but only
  // the second has trailing blanks in Brand, which must survive storing, while the blank after its
  // country must not. 500000 has both types empty and 600000 has an empty Brand.
  void SetUp() override {
    StoreLines(&store_, {
                            "150000;MAESTRO;B;DEBIT;;UNITED KINGDOM;",
                            "400000;VISA;B;CREDIT;GOLD;CANADA;",
                            "493600;SWITCH/MAESTRO;B;DEBIT;CLASSIC;UNITED KINGDOM;",
                            "500000;MAESTRO;B;;;UNITED KINGDOM;",
                            "510000;MASTERCARD;B;CREDIT;GOLD;CANADA;",
                            "560000;ALL CARDS;B;ALL;ALL;ALL;",
                            "600000;;B;DEBIT;;CROATIA;",
                            "700000;VISA  ;B;DEBIT;GOLD;UNITED KINGDOM ;",
                        });
  }

  // The BINs of every record that a full run lists, in order.
  std::vector<int64_t> Run(const FilterCriteria& c) const {
    std::vector<int64_t> bins;
    int64_t position = store_.LowestBin();
    for (;;) {
      // The search moves position to one past the match, so the BIN just listed is position - 1,
      // and the next pass resumes behind it without listing it twice.
      const std::string line =
          SearchFilter(store_, BuildBrandIndex(), &position, store_.HighestBin(), c);
      if (line.empty()) break;
      bins.push_back(position - 1);
      EXPECT_EQ(line, FormatRecordLine(*store_.RecordAt(position - 1)));
    }
    // With the fixture's rows the bound is 700000. If that record matches, position is already
    // 700001 and the last call has nothing left to examine; if not, the scan itself runs on to
    // 700001.
    EXPECT_EQ(position, store_.HighestBin() + 1);
    return bins;
  }

  BinStore store_;
};

TEST_F(FilterTest, Criteria) {
  struct Case {
    const char* what;
    FilterCriteria criteria;
    std::vector<int64_t> bins;
  };
  // A criterion left out sets no limit, whereas one set to "" is still compared. For the types, ""
  // selects records whose field is empty; for the brand it selects none. Any new row in SetUp
  // changes the expected lists here, starting with the one for all wildcards.
  const Case cases[] = {
      {"all wildcards list every record in order",
       {},
       {150000, 400000, 493600, 500000, 510000, 560000, 600000, 700000}},
      {"brand is a substring test", {.brand = "MAESTRO"}, {150000, 493600, 500000}},
      {"brand matches inside", {.brand = "ASTER"}, {510000}},
      {"brand keeps letter case", {.brand = "maestro"}, {}},
      {"empty brand matches nothing, even an empty Brand", {.brand = ""}, {}},
      {"brand with blanks", {.brand = "VISA  "}, {700000}},
      {"ALL is no wildcard", {.brand = "ALL"}, {560000}},
      {"all is no wildcard either", {.brand = "all"}, {}},
      {"country is whole text (fields are stored trimmed)",
       {.country = "UNITED KINGDOM"},
       {150000, 493600, 500000, 700000}},
      {"country prefix is not enough", {.country = "UNITED"}, {}},
      {"country keeps case", {.country = "Canada"}, {}},
      {"empty type 1 matches empty fields", {.type1 = ""}, {500000}},
      {"empty type 2 matches empty fields", {.type2 = ""}, {150000, 500000, 600000}},
      {"type 1 exact", {.type1 = "DEBIT"}, {150000, 493600, 600000, 700000}},
      {"type 1 not substring", {.type1 = "DEB"}, {}},
      {"type 2 exact", {.type2 = "GOLD"}, {400000, 510000, 700000}},
      {"all four",
       {.brand = "VISA", .type1 = "CREDIT", .type2 = "GOLD", .country = "CANADA"},
       {400000}},
      {"brand and types after a brand change with no type picked",
       {.brand = "MAESTRO", .type1 = "", .type2 = ""},
       {500000}},
      {"no such country", {.country = "RURITANIA"}, {}},
      {"ALL types and country only by ALL",
       {.type1 = "ALL", .type2 = "ALL", .country = "ALL"},
       {560000}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Run(c.criteria), c.bins) << c.what;
}

TEST_F(FilterTest, BrandCriterionIsCutTo255) {
  BinStore store;
  const std::string brand(255, 'B');
  StoreLines(&store, {"300000;" + brand + ";"});
  const std::string long_criterion = brand + "TAIL";
  EXPECT_TRUE(FilterMatcher({.brand = long_criterion}).Matches(*store.RecordAt(300000)));
  EXPECT_FALSE(FilterMatcher({.type1 = long_criterion}).Matches(*store.RecordAt(300000)));
}

TEST_F(FilterTest, PositionMovesPastEachExaminedValue) {
  const BrandIndex& brands = BuildBrandIndex();
  // Starts just behind the VISA record at 400000. The next MAESTRO is the one inside
  // SWITCH/MAESTRO at 493600, so position becomes 493601.
  int64_t position = 400001;
  EXPECT_EQ(SearchFilter(store_, brands, &position, 999999, {.brand = "MAESTRO"}),
            FormatRecordLine(*store_.RecordAt(493600)));
  EXPECT_EQ(position, 493601);

  // A scan without a match ends at last + 1.
  position = 400001;
  EXPECT_EQ(SearchFilter(store_, brands, &position, 450000, {}), "");
  EXPECT_EQ(position, 450001);

  // Nothing to examine: position stays.
  position = 600001;
  EXPECT_EQ(SearchFilter(store_, brands, &position, 600000, {}), "");
  EXPECT_EQ(position, 600001);

  // A match on the last value.
  position = 700000;
  EXPECT_NE(SearchFilter(store_, brands, &position, 700000, {}), "");
  EXPECT_EQ(position, 700001);

  // Values outside the slots are passed over without harm.
  position = -5;
  // The record at 400000 is passed over because VISA without blanks does not contain the
  // criterion, so the first hit is 700000.
  EXPECT_NE(SearchFilter(store_, brands, &position, 3'000'000'000, {.brand = "VISA  "}), "");
  EXPECT_EQ(position, 700001);
  EXPECT_EQ(SearchFilter(store_, brands, &position, 3'000'000'000, {.brand = "VISA  "}), "");
  // This end value does not fit in 32 bits signed, so position and the bound must stay 64-bit
  // throughout the search.
  EXPECT_EQ(position, 3'000'000'001);
  // Stepping through some 2^63 negative values one at a time would never finish, so the search has
  // to skip them in one go and still end at last + 1, here 0.
  position = std::numeric_limits<int64_t>::min();
  EXPECT_EQ(SearchFilter(store_, brands, &position, -1, {}), "");
  EXPECT_EQ(position, 0);
}

TEST(SearchFilterTest, EmptyStoresListNothing) {
  BinStore store;  // bounds 100,000,000 and 0
  int64_t position = store.LowestBin();
  EXPECT_EQ(SearchFilter(store, BuildBrandIndex(), &position, store.HighestBin(), {}), "");
  EXPECT_EQ(position, 100'000'000);

  // After FreeAllRecords the old bounds are scanned and nothing is found.
  testing::StoreLines(&store, {"300000;A;", "400000;B;"});
  store.FreeAllRecords();
  // The expected end of 400001 relies on HighestBin still giving 400000 once the records are
  // freed.
  position = store.LowestBin();
  EXPECT_EQ(SearchFilter(store, BuildBrandIndex(), &position, store.HighestBin(), {}), "");
  EXPECT_EQ(position, 400001);
}

TEST(FindNextMatchTest, GivesTheRecordSearchFilterFormats) {
  BinStore store;
  testing::StoreLines(&store, {"300000;A;", "400000;B;"});
  int64_t position = 0;
  // Compares pointers, so the result must be the store's own record and not a copy. The A record
  // at 300000 is examined and skipped on the way.
  EXPECT_EQ(FindNextMatch(store, &position, 999999, {.brand = "B"}), store.RecordAt(400000));
  EXPECT_EQ(position, 400001);
  EXPECT_EQ(FindNextMatch(store, &position, 999999, {.brand = "B"}), nullptr);
  EXPECT_EQ(position, 1'000'000);
}

}  // namespace
}  // namespace dravello
