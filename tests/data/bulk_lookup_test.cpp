/*
 * Follows a line of bulk input from raw text to a stored record. LookupKey cuts the key out of the
 * line, LookupKeyValue turns it into a number, and MatchBulkLine looks that number up in a
 * BinStore. BulkLineValue goes from line to number directly and is held to the result of the first
 * two steps. A line without a key is skipped, which is a different outcome from a key that finds
 * no record.
 */
#include "data/bulk_lookup.h"

#include <gtest/gtest.h>

#include <string>

#include "data/bin_value.h"
#include "support/store_lines.h"

namespace dravello {
namespace {

using testing::StoreLines;
using namespace std::string_literals;

TEST(LookupKeyTest, UpperCasedTrimmedFirstSixCharacters) {
  struct Case {
    std::string line;
    std::string key;
  };
  // Trimming comes before the cut to six characters, so leading blanks cost no digits. Tabs, CR
  // and NUL are trimmed like spaces, but a space inside stays and takes a place: "4929 1".
  const Case cases[] = {
      {"4929123456781234", "492912"},
      {"   4929123456781234  ", "492912"},
      {"\t4929 1234 5678", "4929 1"},
      {"x1e240abc", "X1E240"},
      {"12345", "12345"},
      {"", ""},
      {" \t \r", ""},
      {std::string("\0\0 41", 5), "41"},
      {"  $7a12", "$7A12"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LookupKey(c.line), c.key) << c.line;
}

TEST(LookupKeyValueTest, UsesTheBinValueRule) {
  for (const char* key : {"492912", "$7A120", "X7A120", "0X7A12", "+12345", "-12345", "4929 1", "",
                          "ABCDEF", "$FFFFF"}) {
    EXPECT_EQ(LookupKeyValue(key), ReadBinValue(key)) << key;
  }
  // A fixed number, since the loop above would also pass if both functions were wrong in the same
  // way: 458752 + 40960 + 256 + 32 = 500000.
  EXPECT_EQ(LookupKeyValue("$7A120"), 500000);
}

// Lines that start with six digits take a short way to their value: every line reads as its key.
TEST(BulkLineValueTest, IsTheValueOfTheLinesKey) {
  // The s suffix keeps the NUL bytes in the strings. The last literal is split because \012 would
  // otherwise be read as a line feed.
  const std::string lines[] = {"4929123456781234",
                               "492912",
                               "000000",
                               "0000001",
                               "999999\r",
                               "49291",
                               " 492912",
                               "\t4929123",
                               "49291x",
                               "4929 12",
                               "x1e240",
                               "$7a120",
                               "+49291",
                               "-49291",
                               "",
                               " \t ",
                               "123456\0"s,
                               "\0"
                               "123456"s};
  for (const std::string& line : lines) {
    const std::string key = LookupKey(line);
    // kNoKey keeps a blank line apart from a key that reads as 0, such as "000000" or "49291X".
    EXPECT_EQ(BulkLineValue(line), key.empty() ? kNoKey : LookupKeyValue(key)) << line;
  }
}

class BulkLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The number before the first ';' is the slot that RecordAt is asked for later. 150000 and
    // 200000 lie on either side of the lowest value a lookup accepts.
    StoreLines(&store_,
               {"150000;LOW;", "200000;EDGE;", "492912;VISA;", "500000;MAESTRO;", "999999;TOP;"});
  }
  BinStore store_;
};

TEST_F(BulkLookupTest, FoundNotFoundAndSkipped) {
  struct Case {
    std::string line;
    BulkOutcome outcome;
    int64_t bin;  // the found record's slot
  };
  // The sign counts among the six characters: "+492912" has the key "+49291", which reads as 49291
  // and is below 200000. "$FFFFF" is 1048575, more than six digits can hold.
  const Case cases[] = {
      {"4929123456781234", BulkOutcome::kFound, 492912},
      {"   4929123456781234", BulkOutcome::kFound, 492912},
      {"492912", BulkOutcome::kFound, 492912},
      {"200000", BulkOutcome::kFound, 200000},
      {"999999", BulkOutcome::kFound, 999999},
      {"$7A120", BulkOutcome::kFound, 500000},
      {"x7a120", BulkOutcome::kFound, 500000},
      {"150000", BulkOutcome::kNotFound, 0},  // stored, but below 200000
      {"49291", BulkOutcome::kNotFound, 0},   // five digits
      {"4929 1234", BulkOutcome::kNotFound, 0},
      {"4929-1234", BulkOutcome::kNotFound, 0},
      {"+492912", BulkOutcome::kNotFound, 0},
      {"-492912", BulkOutcome::kNotFound, 0},
      {"$FFFFF", BulkOutcome::kNotFound, 0},
      {"300000", BulkOutcome::kNotFound, 0},  // no record
      {"hello", BulkOutcome::kNotFound, 0},
      {"", BulkOutcome::kSkipped, 0},
      {"     ", BulkOutcome::kSkipped, 0},
      {"\t\r\x01", BulkOutcome::kSkipped, 0},
  };
  for (const Case& c : cases) {
    const BulkMatch match = MatchBulkLine(store_, c.line);
    EXPECT_EQ(match.outcome, c.outcome) << c.line;
    if (c.outcome == BulkOutcome::kFound) {
      // The match must point at the store's own record, so the addresses are compared and not the
      // contents.
      EXPECT_EQ(match.record, store_.RecordAt(c.bin)) << c.line;
    } else {
      EXPECT_EQ(match.record, nullptr) << c.line;
    }
  }
}

TEST(BulkLookupEmptyStoreTest, EveryKeyIsNotFound) {
  BinStore store;
  EXPECT_EQ(MatchBulkLine(store, "492912").outcome, BulkOutcome::kNotFound);
  // A blank line is skipped whatever the store holds, even when it holds nothing.
  EXPECT_EQ(MatchBulkLine(store, " ").outcome, BulkOutcome::kSkipped);
}

}  // namespace
}  // namespace dravello
