#include "data/card_key.h"

#include <string>
#include <vector>

#include "data/bin_store.h"
#include "data/eight_digit_table.h"
#include "gtest/gtest.h"
#include "support/temp_dir.h"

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
    const CardMatch m = FindRecordForCard(store, nullptr, c.field);
    const CardMatch two_steps = FindRecordForKey(store, nullptr, KeyOf(c.field));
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

// With an eight-digit table the first eight digits after blanks and dashes are looked up there
// first; a field whose eight digits the table lacks, or that has fewer than eight, takes the
// six-digit step.
TEST(CardKeyTest, EightDigitKeysComeFirst) {
  BinStore store;
  for (const int32_t v : {457108, 411111}) {
    RecordFields fields{};
    const std::string bin = std::to_string(v);
    fields[BinRecord::kBin] = bin;
    store.StoreRecord(v, fields);
  }
  testing::TempDir dir;
  EightDigitTable table;
  table.Load(dir.Write("bins.8.csv",
                       "45710802;VISA;NORDEA\n45710899;VISA;HANDELSBANKEN\n"
                       "12345678;VISA;ONLY EIGHT\n"));
  struct Case {
    std::string field;
    std::string bin;  // the found record's Bin, empty for none
  };
  const std::vector<Case> cases = {
      {"4571080212345678", "45710802"},
      {"457108 99 1234 5678", "45710899"},
      {"4571-0899-****-5678", "45710899"},
      {"45710899", "45710899"},
      {"457108******5678", "457108"},  // masked after six: the six-digit record
      {"4571080", "457108"},           // seven digits
      {"4571080112345678", "457108"},  // a key the table lacks
      {"4111111111111111", "411111"},
      {"1234567812345678", "12345678"},  // a prefix with only eight-digit keys
      {"123456******5678", ""},
      {"4571X802", ""},
  };
  for (const Case& c : cases) {
    const CardMatch m = FindRecordForCard(store, &table, c.field);
    const CardMatch two_steps = FindRecordForKey(store, &table, KeyOf(c.field));
    EXPECT_EQ(two_steps.record, m.record) << c.field;
    ASSERT_EQ(m.record != nullptr, !c.bin.empty()) << c.field;
    if (m.record == nullptr) continue;
    EXPECT_EQ(m.record->Get(BinRecord::kBin), c.bin) << c.field;
    EXPECT_EQ(m.value, std::stoll(c.bin.substr(0, 6))) << c.field;  // the brand group's prefix
  }
  EXPECT_EQ(KeyOf("4571 0802 99").eight, 45710802);
  EXPECT_EQ(KeyOf("4571 0802 99").value, 457108);
  EXPECT_EQ(KeyOf("4571080").eight, -1);
}

}  // namespace
}  // namespace dravello
