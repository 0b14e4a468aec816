/*
 * Gathers the Type1 and Type2 texts of a BIN store into two lists, for one brand or for all, and
 * checks their content and order. Both lists start with "All"; the distinct types follow in the
 * order of the lowest BIN that has them, and texts equal but for letter case count as one. The
 * fixture's records are stored anew for each test that uses them. The optional callback is merely
 * counted, which shows how the walk from the lowest to the highest BIN calls it.
 */
#include "data/type_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/store_lines.h"

namespace dravello {
namespace {

using testing::StoreLines;
using Entries = std::vector<std::string>;

class TypeListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Bin, Brand, Column3, Type1, Type2.
    StoreLines(&store_, {
                            "200000;VISA;B;CREDIT;GOLD;",
                            "200001;VISA;B;;CLASSIC;",     // no Type1, still gives its Type2
                            "200002;VISA;B;DEBIT;;",       // no Type2, still gives its Type1
                            "200003;VISA;B;CREDIT;GOLD;",  // repeated
                            "300000;MASTERCARD;B;PREPAID;PLATINUM;",
                            "300001;VISA ELECTRON;B;DEBIT;ELECTRON;",
                            "400000;VISA;B;ALL;ALL;",  // same as "All" ignoring case
                            "400001;VISA;B;\xe9"
                            "CO;\xc9"
                            "CO;",
                        });
  }
  BinStore store_;
};

TEST_F(TypeListsTest, AllFirstThenTypesAsFirstMet) {
  const TypeLists all = CollectTypeLists(store_, "All");
  EXPECT_EQ(all.type1, (Entries{"All", "CREDIT", "DEBIT", "PREPAID",
                                "\xe9"
                                "CO"}));
  EXPECT_EQ(all.type2, (Entries{"All", "GOLD", "CLASSIC", "PLATINUM", "ELECTRON",
                                "\xc9"
                                "CO"}));
}

// The brand is compared whole and with its letter case, so the longer brand name that begins with
// the same word adds nothing here. An unknown brand, even "" or "ALL", still gives a list that
// holds "All".
TEST_F(TypeListsTest, BrandMustEqualTheRecordsBrand) {
  const TypeLists visa = CollectTypeLists(store_, "VISA");
  EXPECT_EQ(visa.type1, (Entries{"All", "CREDIT", "DEBIT",
                                 "\xe9"
                                 "CO"}));
  EXPECT_EQ(visa.type2, (Entries{"All", "GOLD", "CLASSIC",
                                 "\xc9"
                                 "CO"}));
  EXPECT_EQ(CollectTypeLists(store_, "visa").type1, Entries{"All"});
  EXPECT_EQ(CollectTypeLists(store_, "").type1, Entries{"All"});
  EXPECT_EQ(CollectTypeLists(store_, "ALL").type1, Entries{"All"});
  EXPECT_EQ(CollectTypeLists(store_, "VISA ELECTRON").type2, (Entries{"All", "ELECTRON"}));
}

TEST(TypeListsCaseTest, LowestBinsSpellingIsKept) {
  // Records never hold a to z, but lists compare ignoring case all the same.
  BinStore store;
  // This record is stored first but has the higher BIN, so the kept spelling "DEBIT" shows that
  // BIN order decides, not the order of storing.
  RecordFields lower{};
  lower[BinRecord::kBrand] = "B";
  lower[BinRecord::kType1] = "Debit";
  lower[BinRecord::kType2] = "all";
  store.StoreRecord(500000, lower);
  RecordFields upper{};
  upper[BinRecord::kBrand] = "B";
  upper[BinRecord::kType1] = "DEBIT";
  store.StoreRecord(200000, upper);
  store.SetLowestBin(200000);
  store.SetHighestBin(500000);
  const TypeLists lists = CollectTypeLists(store, "All");
  EXPECT_EQ(lists.type1, (Entries{"All", "DEBIT"}));
  EXPECT_EQ(lists.type2, Entries{"All"});
}

TEST_F(TypeListsTest, PumpsAtEveryMultipleOf200) {
  int pumps = 0;
  CollectTypeLists(store_, "All", [&] { ++pumps; });
  // 200000 to 400001: the multiples of 200 from 200000 to 400000.
  EXPECT_EQ(pumps, (400000 - 200000) / 200 + 1);

  BinStore empty;
  pumps = 0;
  const TypeLists none = CollectTypeLists(empty, "All", [&] { ++pumps; });
  EXPECT_EQ(pumps, 0);
  EXPECT_EQ(none.type1, Entries{"All"});
  EXPECT_EQ(none.type2, Entries{"All"});

  // Bounds without a record are enough to make the walk call back. The upper bound counts too:
  // without 1000 there would be four calls.
  BinStore odd;
  odd.SetLowestBin(150);
  odd.SetHighestBin(1000);
  pumps = 0;
  CollectTypeLists(odd, "All", [&] { ++pumps; });
  EXPECT_EQ(pumps, 5);  // 200, 400, 600, 800, 1000
}

}  // namespace
}  // namespace dravello
