#include "data/card_key.h"

#include <string>
#include <vector>

#include "data/bin_store.h"
#include "gtest/gtest.h"

namespace dravello {
namespace {

TEST(CardKeyTest, FirstSixDigitsAfterBlanksAndDashesNameARecordOfAnyBin) {
  BinStore store;
  for (const int32_t v : {411111, 150000, 1, 999999}) {
    RecordFields fields{};
    const std::string bin = std::to_string(1000000 + v).substr(1);
    fields[BinRecord::kBin] = bin;
    store.StoreRecord(v, fields);
  }
  struct Case {
    std::string field;
    int64_t value;  // the record's value, -1 for none
  };
  const std::vector<Case> cases = {
      {"4111111111111111", 411111},
      {"411111", 411111},
      {"411111******1111", 411111},
      {"411111XXXXXX1111", 411111},
      {"411111xxxxxx1111", 411111},
      {"4111 1111 1111 1111", 411111},
      {"4111-1111-1111-1111", 411111},
      {"  411111  ", 411111},
      {"\t41 11 11", 411111},
      {"150000123", 150000},  // below 200000: found here, unlike the Bulk Lookup page
      {"000001", 1},
      {"999999", 999999},
      {"41111", -1},      // five digits
      {"4111*1111", -1},  // masked within the first six
      {"41111x", -1},
      {"A411111", -1},
      {"412345", -1},  // no record there
      {"", -1},
      {"------", -1},
  };
  for (const Case& c : cases) {
    const CardMatch m = FindRecordForCard(store, c.field);
    const CardMatch two_steps = FindRecordForKey(store, KeyOf(c.field));
    EXPECT_EQ(two_steps.record, m.record) << c.field;
    EXPECT_EQ(two_steps.value, m.value) << c.field;
    EXPECT_EQ(m.value, c.value) << c.field;
    EXPECT_EQ(m.record != nullptr, c.value >= 0) << c.field;
    if (m.record != nullptr) {
      EXPECT_EQ(m.record, store.RecordAt(c.value)) << c.field;
    }
  }
  EXPECT_EQ(KeyOf("41111").digits, 5u);
  EXPECT_EQ(KeyOf("41111").value, -1);
  EXPECT_EQ(KeyOf("412345").value, 412345);
}

}  // namespace
}  // namespace dravello
