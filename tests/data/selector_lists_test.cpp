#include "data/selector_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "data/tables/iso_countries.h"
#include "support/store_lines.h"

namespace dravello {
namespace {

using testing::StoreLines;
using Entries = std::vector<std::string>;

constexpr size_t kBrand = CriterionIndex("brand");
constexpr size_t kType1 = CriterionIndex("type1");
constexpr size_t kType2 = CriterionIndex("type2");

struct Case {
  const char* name;
  std::vector<std::string> lines;  // Bin;Brand;Column3;Type1;Type2;...
  Entries brands, type1, type2;
};

TEST(SelectorListsTest, ListsOfStores) {
  const std::vector<Case> cases = {
      {"no record", {}, {"All"}, {"All"}, {"All"}},
      {"one record",
       {"400000;VISA;BANK;CREDIT;GOLD;"},
       {"All", "VISA"},
       {"All", "CREDIT"},
       {"All", "GOLD"}},
      {"empty texts left out",
       {"400000;;BANK;;;", "400001;VISA;BANK;;CLASSIC;", "400002;MC;BANK;DEBIT;;"},
       {"All", "MC", "VISA"},
       {"All", "DEBIT"},
       {"All", "CLASSIC"}},
      {"each text once, in byte order whatever the BIN order",
       {"200000;VISA;B;DEBIT;GOLD;", "300000;AMEX;B;CREDIT;GOLD;", "400000;VISA;B;DEBIT;CLASSIC;",
        "500000;AMEX;B;DEBIT;GOLD;", "600000;DINERS;B;CREDIT;ATM;"},
       {"All", "AMEX", "DINERS", "VISA"},
       {"All", "CREDIT", "DEBIT"},
       {"All", "ATM", "CLASSIC", "GOLD"}},
      // Byte order, not the selector's order: digits and "/" before letters, a byte above 0x7F
      // after "Z", a prefix before its longer texts.
      {"ascending unsigned byte order",
       {"400000;\xC9TOILE;B;\xC9LITE;X;", "400001;ZETA;B;Z;X;", "400002;VISA ELECTRON;B;A B;X;",
        "400003;VISA;B;A;X;", "400004;3 STAR;B;A/B;X;", "400005;SWITCH/MAESTRO;B;AB;X;"},
       {"All", "3 STAR", "SWITCH/MAESTRO", "VISA", "VISA ELECTRON", "ZETA", "\xC9TOILE"},
       {"All", "A", "A B", "A/B", "AB", "Z", "\xC9LITE"},
       {"All", "X"}},
      // Stretches of a store this wide are walked on several threads (when the machine has them);
      // a text met in several stretches is listed once.
      {"texts spread over the whole BIN range",
       {"100000;VISA;B;DEBIT;GOLD;", "250000;MC;B;CREDIT;GOLD;", "480000;VISA;B;DEBIT;ATM;",
        "620000;AMEX;B;CREDIT;GOLD;", "777777;MC;B;PREPAID;;", "999999;VISA;B;DEBIT;GOLD;"},
       {"All", "AMEX", "MC", "VISA"},
       {"All", "CREDIT", "DEBIT", "PREPAID"},
       {"All", "ATM", "GOLD"}},
      // The brand keeps the blanks the loader leaves after it ("VISA "), apart from "VISA"; the
      // types are trimmed by the loader. "ALL" is a text like any other: only "All" itself is the
      // wildcard.
      {"texts exactly as stored",
       {"400000; VISA ;B; DEBIT ;ALL;", "400001;VISA;B;DEBIT;GOLD;", "400002;ALL;B;X;Y;"},
       {"All", "ALL", "VISA", "VISA "},
       {"All", "DEBIT", "X"},
       {"All", "ALL", "GOLD", "Y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BinStore store;
    for (const std::string& line : c.lines)
      StoreLines(&store, {line});
    const SelectorLists lists = CollectSelectorLists(store);
    EXPECT_EQ(lists[kBrand], c.brands);
    EXPECT_EQ(lists[kType1], c.type1);
    EXPECT_EQ(lists[kType2], c.type2);
  }
}

TEST(SelectorListsTest, OnlyRecordsWithinTheBoundsCount) {
  // A filter run scans LowestBin to HighestBin; a record outside them is never listed, so its
  // texts are no entries either.
  BinStore store;
  StoreLines(&store, {"300000;VISA;B;CREDIT;GOLD;", "500000;MC;B;DEBIT;CLASSIC;"});
  store.SetHighestBin(400000);
  const SelectorLists lists = CollectSelectorLists(store);
  EXPECT_EQ(lists[kBrand], (Entries{"All", "VISA"}));
  EXPECT_EQ(lists[kType1], (Entries{"All", "CREDIT"}));
  EXPECT_EQ(lists[kType2], (Entries{"All", "GOLD"}));

  store.SetLowestBin(kLowestBinOfNewStore);  // bounds of an empty store: nothing is scanned
  EXPECT_EQ(CollectSelectorLists(store)[kBrand], Entries{"All"});
}

TEST(SelectorListsTest, AnEntryEqualToAllIsNotListedTwice) {
  // Records hold no a to z, but a store filled by other means may; "All" stays the one wildcard.
  BinStore store;
  RecordFields fields{};
  fields[BinRecord::kBrand] = "All";
  fields[BinRecord::kType1] = "All";
  fields[BinRecord::kType2] = "Gold";
  store.StoreRecord(400000, fields);
  store.SetLowestBin(400000);
  store.SetHighestBin(400000);
  const SelectorLists lists = CollectSelectorLists(store);
  EXPECT_EQ(lists[kBrand], Entries{"All"});
  EXPECT_EQ(lists[kType1], Entries{"All"});
  EXPECT_EQ(lists[kType2], (Entries{"All", "Gold"}));
}

std::vector<std::string> Seasons() {
  return {"WINTER", "AUTUMN", "WINTER"};
}

// The source a row names decides its list, not its field: a field listed from the records in one
// table may have a built-in list or none in another, and a table without a list from the records
// lists no record's text.
TEST(SelectorListsTest, EachRowGetsTheListOfItsSource) {
  BinStore store;
  StoreLines(&store, {"400000;VISA;BANK;CREDIT;GOLD;GERMANY;", "400001;MC;BANK;DEBIT;;FRANCE;"});
  const auto row = [](BinRecord::Field field, ListSource source, BuiltInList built_in = nullptr) {
    FilterCriterion c = kFilterCriteria[0];
    c.field = field;
    c.source = source;
    c.built_in = built_in;
    return c;
  };
  const struct {
    const char* name;
    std::vector<FilterCriterion> table;
    std::vector<Entries> lists;
  } cases[] = {
      {"no criterion", {}, {}},
      {"each source",
       {row(BinRecord::kCountry, ListSource::kRecords),
        row(BinRecord::kBrand, ListSource::kBuiltIn, &Seasons),
        row(BinRecord::kType1, ListSource::kNone), row(BinRecord::kType2, ListSource::kRecords)},
       {{"All", "FRANCE", "GERMANY"},
        {"All", "WINTER", "AUTUMN", "WINTER"},
        {"All"},
        {"All", "GOLD"}}},
      {"no list from the records",
       {row(BinRecord::kBrand, ListSource::kNone),
        row(BinRecord::kCountry, ListSource::kBuiltIn, &Seasons)},
       {{"All"}, {"All", "WINTER", "AUTUMN", "WINTER"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CollectSelectorLists(store, c.table).lists, c.lists);
  }
}

// The program's country selector lists the built-in country table after "All", in its order.
TEST(SelectorListsTest, TheCountryListIsTheBuiltInTable) {
  const Entries countries = CollectSelectorLists(BinStore())[CriterionIndex("country")];
  ASSERT_EQ(countries.size(), IsoCountries.size() + 1);
  EXPECT_EQ(countries[0], "All");
  for (size_t i = 0; i < IsoCountries.size(); ++i)
    EXPECT_EQ(countries[i + 1], IsoCountries[i].CountryName);
}

}  // namespace
}  // namespace dravello
