/*
 * Checks how BIN ranges listed in a text table become an index that names a brand group for a
 * six-digit number. The tests pin the built-in BrandRangeTable, then the single index that
 * BuildBrandIndex makes of it, then indexes built from small, random and oversized tables.
 * GroupNumberOf takes a number and answers from the ranges alone, while LookupBrandGroup takes
 * text and adds a lower limit of 200000. Table order decides: a range belongs to the header above
 * it, and a BIN keeps the first range that covers it.
 */
#include "data/brand_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/errors.h"
#include "data/tables/brand_table.h"

namespace dravello {
namespace {

// The 25 headers and 200 ranges make up the 225 lines, and a header's place among the headers is
// its group number. Adding or removing a line shifts those below it, so the numbered checks must
// move too.
TEST(BrandRangeTableTest, HasItsFixedShape) {
  int headers = 0;
  int ranges = 0;
  for (const std::string_view line : BrandRangeTable) {
    if (line.front() == '[') {
      ++headers;
      EXPECT_EQ(std::count(line.begin(), line.end(), ';'), 4) << line;
      EXPECT_EQ(line.substr(line.size() - 2), ";]") << line;  // the fifth slot is empty
    } else {
      ++ranges;
      // Six digits, a dash and six digits make 13 characters. The size is asserted first because
      // line[6] needs a line that long.
      ASSERT_EQ(line.size(), 13u) << line;
      EXPECT_EQ(line[6], '-') << line;
    }
  }
  EXPECT_EQ(headers, 25);
  EXPECT_EQ(ranges, 200);
  // Lines 1 to 225, counted from 1 as the table lists them.
  auto line = [](int n) { return BrandRangeTable[static_cast<size_t>(n - 1)]; };
  EXPECT_EQ(line(1), "[VISA;;;ATM ONLY;]");
  EXPECT_EQ(line(2), "490300-490301");
  EXPECT_EQ(line(13), "490500-490599");
  EXPECT_EQ(line(139), "490500-490599");  // stands twice, in groups 1 and 12
  EXPECT_EQ(line(135), "[SWITCH/MAESTRO;;DEBIT;;]");
  EXPECT_EQ(line(159), "[VISA;;;;]");
  EXPECT_EQ(line(160), "400000-499999");
  EXPECT_EQ(line(224), "[GE CAPITAL;;;;]");
  EXPECT_EQ(line(225), "982615-982615");
}

struct GroupCase {
  int number;
  const char* brand;
  const char* type1;
  const char* type2;
};

TEST(BuildBrandIndexTest, GroupsOfTheBuiltInTable) {
  const GroupCase cases[] = {
      {0, "UNKNOWN BRAND", "", ""},
      {1, "VISA", "", "ATM ONLY"},
      {2, "VISA", "", "PURCHASING"},
      {3, "VISA", "", "ELECTRON"},
      {4, "VISA", "DEBIT", ""},
      {5, "CHINA UNION PAY", "", ""},
      {6, "DINERS CLUB INTERNATIONAL", "", ""},
      {7, "DISCOVER", "", ""},
      {8, "JCB", "CREDIT", ""},
      {9, "AMERICAN EXPRESS", "", ""},
      {10, "MASTERCARD", "DEBIT", ""},
      {11, "SOLO", "DEBIT", ""},
      {12, "SWITCH/MAESTRO", "DEBIT", ""},
      {13, "LASER", "", ""},
      {14, "BANKCARD(INACTIVE)", "", ""},
      {15, "DINERS CLUB ENROUTE(INACTIVE)", "", ""},
      {16, "MAESTRO", "DEBIT", ""},
      {17, "VISA", "", ""},
      {18, "MASTERCARD", "", ""},
      {19, "UK FUEL CARD", "", ""},
      {20, "CHJONES FUEL CARD", "", ""},
      {21, "RED FUEL CARD", "", ""},
      {22, "PHH FUEL CARD", "", ""},
      {23, "RED LIQUID FUEL CARD", "", ""},
      {24, "RBS GIFT CARD", "", ""},
      {25, "GE CAPITAL", "", ""},
  };
  const BrandIndex& index = BuildBrandIndex();
  EXPECT_EQ(&index, &BuildBrandIndex()) << "built once";
  // Group 0, the answer for an unknown BIN, is not counted, so 26 cases go with a count of 25.
  ASSERT_EQ(index.GroupCount(), 25);
  for (const GroupCase& c : cases) {
    const BrandGroup& g = index.Group(c.number);
    EXPECT_EQ(g.Brand, c.brand) << c.number;
    EXPECT_EQ(g.Column3, "") << c.number;
    EXPECT_EQ(g.Type1, c.type1) << c.number;
    EXPECT_EQ(g.Type2, c.type2) << c.number;
  }
}

// Addresses are compared, not brand names: groups 1 to 4 and 17 are all VISA, so an equal name
// would not prove the right group. The free function must return the same object as the member, so
// it has to use the shared index.
TEST(BuildBrandIndexTest, LookupEdgeCases) {
  struct Case {
    std::string bin;
    int group;
  };
  // Many values sit at range edges: 201399 is one short of the first covered BIN and gives 0,
  // 201400 gives 15. Text that is no number, is negative or lies past 999999 falls back to group
  // 0, and a leading $ marks hexadecimal.
  const Case cases[] = {
      {"199999", 0},  {"200000", 0},  {"201399", 0},  {"201400", 15}, {"214999", 15},
      {"490300", 1},  {"490301", 1},  {"490302", 12}, {"490309", 12}, {"490310", 1},
      {"490335", 12}, {"490339", 12}, {"490340", 1},  {"490500", 1},  {"490599", 1},
      {"491100", 1},  {"491174", 12}, {"491182", 12}, {"491183", 1},  {"493600", 12},
      {"400000", 17}, {"400626", 4},  {"412921", 3},  {"448400", 2},  {"510000", 18},
      {"512746", 10}, {"560000", 16}, {"560221", 14}, {"564182", 12}, {"600000", 16},
      {"601100", 7},  {"644000", 7},  {"622126", 5},  {"352800", 8},  {"340000", 9},
      {"707665", 23}, {"707666", 19}, {"982613", 24}, {"982614", 0},  {"982615", 25},
      {"999999", 0},  {"1000000", 0}, {"VISA", 0},    {"", 0},        {"-49030", 0},
      {"$77B7C", 1},   // 490364
      {"$7A120", 16},  // 500000
      {" 400000", 0},  // the text is read as it is, without a trim
  };
  const BrandIndex& index = BuildBrandIndex();
  for (const Case& c : cases) {
    EXPECT_EQ(&index.LookupBrandGroup(c.bin), &index.Group(c.group)) << c.bin;
    EXPECT_EQ(&LookupBrandGroup(c.bin), &index.Group(c.group)) << c.bin;
  }
}

TEST(BuildBrandIndexTest, CoveredStretchIs201400To982615) {
  const BrandIndex& index = BuildBrandIndex();
  int64_t lowest = -1;
  int64_t highest = -1;
  for (int64_t v = 0; v < BrandIndex::kBinCount; ++v) {
    if (index.GroupNumberOf(v) == 0) continue;
    // -1 means that no covered BIN has been met yet, so lowest keeps the first hit while highest
    // follows the latest.
    if (lowest < 0) lowest = v;
    highest = v;
  }
  EXPECT_EQ(lowest, 201400);
  EXPECT_EQ(highest, 982615);
  EXPECT_EQ(index.GroupNumberOf(-1), 0);
  EXPECT_EQ(index.GroupNumberOf(1'000'000), 0);
  // GroupNumberOf has no 200000 rule; LookupBrandGroup has.
  EXPECT_EQ(index.GroupNumberOf(201400), 15);
}

TEST(BuildBrandIndexTest, FirstRangeWinsInTheBuiltInOverlaps) {
  const BrandIndex& index = BuildBrandIndex();
  // Group 12 holds exactly the gaps that group 1 left in 490300-490399 and 491100-491199.
  for (int64_t v = 490300; v <= 490399; ++v) {
    const bool gap = (v >= 490302 && v <= 490309) || (v >= 490335 && v <= 490339);
    EXPECT_EQ(index.GroupNumberOf(v), gap ? 12 : 1) << v;
  }
  // This range stands in the table twice; the copy in group 12 gets nothing because group 1 took
  // its BINs first.
  for (int64_t v = 490500; v <= 490599; ++v)
    EXPECT_EQ(index.GroupNumberOf(v), 1) << v;
  for (int64_t v = 491100; v <= 491199; ++v) {
    EXPECT_EQ(index.GroupNumberOf(v), (v >= 491174 && v <= 491182) ? 12 : 1) << v;
  }
  // The broad scheme ranges only fill what the special groups left.
  int per_group[26] = {};
  // Tallies which group holds each of the 100000 BINs from 400000 on. Group 17 must keep over
  // 90000 of them after the special groups took theirs, and a count for group 0 would mean a hole.
  for (int64_t v = 400000; v <= 499999; ++v)
    ++per_group[index.GroupNumberOf(v)];
  for (int g = 5; g <= 25; ++g) {
    if (g != 12 && g != 17) {
      EXPECT_EQ(per_group[g], 0) << g;
    }
  }
  EXPECT_EQ(per_group[0], 0);
  EXPECT_GT(per_group[17], 90000);
  for (int64_t v = 510000; v <= 559999; ++v) {
    const int g = index.GroupNumberOf(v);
    ASSERT_TRUE(g == 10 || g == 18) << v;
  }
}

TEST(BrandIndexTest, HeaderAndLineRules) {
  // Four of these lines open a group. A header counts even with too few separators, but a line
  // that begins with # does not, even with a bracket behind it.
  const std::vector<std::string_view> lines = {
      "",
      "# a comment",
      "000100-000199",          // before the first header: assigns nothing
      "  [first;c3;t1;t2;]  ",  // upper-cased and trimmed
      "000100-000109",
      "000105-000120",      // overlaps: the first range keeps 105 to 109
      "[second;only one]",  // fewer than four separators
      "000105-000130",
      "000200-000150",  // last below first: skipped
      "000000-000300",  // first reads as 0: skipped
      "000301-00000X",  // last is no number: skipped
      "[no separators]",
      "000400-000400",
      "[;;;T2 ONLY;extra;fields]",
      "000500-000500",
      "#[not a header]",
  };
  const BrandIndex index(lines);
  ASSERT_EQ(index.GroupCount(), 4);
  EXPECT_EQ(index.Group(1).Brand, "FIRST");
  EXPECT_EQ(index.Group(1).Column3, "C3");
  EXPECT_EQ(index.Group(1).Type1, "T1");
  EXPECT_EQ(index.Group(1).Type2, "T2");
  EXPECT_EQ(index.Group(2).Brand, "SECOND");
  EXPECT_EQ(index.Group(2).Column3, "");  // "ONLY ONE]" has no ";" after it
  EXPECT_EQ(index.Group(3).Brand, "");
  EXPECT_EQ(index.Group(4).Brand, "");
  EXPECT_EQ(index.Group(4).Type2, "T2 ONLY");
  EXPECT_EQ(index.GroupNumberOf(99), 0);
  EXPECT_EQ(index.GroupNumberOf(100), 1);
  EXPECT_EQ(index.GroupNumberOf(109), 1);
  EXPECT_EQ(index.GroupNumberOf(110), 1);
  EXPECT_EQ(index.GroupNumberOf(120), 1);
  EXPECT_EQ(index.GroupNumberOf(121), 2);
  EXPECT_EQ(index.GroupNumberOf(130), 2);
  EXPECT_EQ(index.GroupNumberOf(131), 0);
  // 175 lies between the reversed bounds 200 and 150, and 250 within the range that starts at 0.
  // Both give 0, so such a line is dropped whole, not repaired.
  EXPECT_EQ(index.GroupNumberOf(175), 0);
  EXPECT_EQ(index.GroupNumberOf(250), 0);
  EXPECT_EQ(index.GroupNumberOf(301), 0);
  EXPECT_EQ(index.GroupNumberOf(400), 3);
  EXPECT_EQ(index.GroupNumberOf(500), 4);
  // Lookups of values below 200000 give group 0 whatever the index holds.
  EXPECT_EQ(&index.LookupBrandGroup("000100"), &index.Group(0));
  EXPECT_EQ(index.Group(0).Brand, "UNKNOWN BRAND");
}

TEST(BrandIndexTest, HexadecimalRangesAndFieldCut) {
  // The 300 letters test the cut to 255 characters. The string has a name because lines holds only
  // a view of it, which must stay valid while the index is built.
  const std::string long_header = "[" + std::string(300, 'b') + ";;;;]";
  // The prefixes $, x and 0X mark hexadecimal, with digits in either letter case: $30D40 is 200000
  // and x30d42 is 200002.
  const std::vector<std::string_view> lines = {long_header, "$30D40-$30D41", "x30d42-0X30D4"};
  const BrandIndex index(lines);
  EXPECT_EQ(index.Group(1).Brand, std::string(255, 'B'));
  EXPECT_EQ(index.GroupNumberOf(200000), 1);
  EXPECT_EQ(index.GroupNumberOf(200001), 1);
  EXPECT_EQ(index.GroupNumberOf(200002), 0);  // 200002 to 0x30D4 (12500): last below first
  EXPECT_EQ(&index.LookupBrandGroup("200001"), &index.Group(1));
  EXPECT_EQ(&index.LookupBrandGroup("$30D40"), &index.Group(1));
}

// Random tables of overlapping ranges, narrow and broad, against the rule on a plain array of
// one entry per BIN: the first range in table order that covers a BIN gives its group.
TEST(BrandIndexTest, RandomTablesMatchTheFirstRangeRule) {
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string> table;
    std::vector<uint8_t> expected(BrandIndex::kBinCount, 0);
    int group = 0;
    for (int i = 0; i < 60; ++i) {
      if (i % 10 == 0) {
        table.push_back("[G" + std::to_string(++group) + ";;;;]");
        continue;
      }
      // Ranges of every width: within a few BINs, across some thousands, or most of the table.
      const int64_t widths[] = {1, 7, 1000, 5000, 300000};
      const int64_t width = widths[random() % 5];
      // first starts at 1 because a range whose first number reads as 0 is skipped. It goes up to
      // kBinCount - width, so last, at most first + width - 1, stays below kBinCount and raises no
      // range error.
      const int64_t first =
          1 + static_cast<int64_t>(random() % static_cast<uint32_t>(BrandIndex::kBinCount - width));
      const int64_t last = first + static_cast<int64_t>(random() % static_cast<uint32_t>(width));
      char line[32];
      std::snprintf(line, sizeof line, "%06lld-%06lld", static_cast<long long>(first),
                    static_cast<long long>(last));
      table.push_back(line);
      for (int64_t v = first; v <= last; ++v) {
        if (expected[static_cast<size_t>(v)] == 0) {
          expected[static_cast<size_t>(v)] = static_cast<uint8_t>(group);
        }
      }
    }
    // The views are taken once table is complete: a later push_back could move its strings and
    // leave the views dangling.
    const std::vector<std::string_view> lines(table.begin(), table.end());
    const BrandIndex index(lines);
    for (int64_t v = 0; v < BrandIndex::kBinCount; ++v) {
      ASSERT_EQ(index.GroupNumberOf(v), expected[static_cast<size_t>(v)])
          << "round " << round << ", BIN " << v;
    }
  }
}

TEST(BrandIndexTest, LimitsRaiseRangeErrors) {
  std::vector<std::string> headers(200, "[G;;;;]");
  {
    std::vector<std::string_view> lines(headers.begin(), headers.end());
    // This range falls to group 200, the highest number allowed, and must read back as 200, which
    // a signed 8-bit entry could not hold.
    lines.push_back("999999-999999");
    const BrandIndex index(lines);
    EXPECT_EQ(index.GroupCount(), 200);
    EXPECT_EQ(index.GroupNumberOf(999999), 200);
  }
  {
    headers.push_back("[ONE TOO MANY;;;;]");
    std::vector<std::string_view> lines(headers.begin(), headers.end());
    try {
      const BrandIndex index(lines);
      FAIL() << "201 headers accepted";
    } catch (const RangeError& e) {
      EXPECT_EQ(std::string(e.what()), "Range check error");
      EXPECT_EQ(e.line(), 201);
    }
  }
  // The dash is expected at index 6, so the minus of -00001 belongs to the number -1. $FFFFF is
  // 1048575, past the last BIN 999999. One bound outside is enough to throw.
  for (const std::string_view range : {"999990-$FFFFF", "-00001-000005", "$FFFFF-$FFFFF"}) {
    const std::vector<std::string_view> lines = {"[G;;;;]", range};
    // The object is named because BrandIndex(lines); would be parsed as declaring a variable
    // called lines.
    EXPECT_THROW(BrandIndex index(lines), RangeError) << range;
  }
  // A range with last below first is skipped before any bound is checked.
  const std::vector<std::string_view> lines = {"[G;;;;]", "000005--00001"};
  EXPECT_NO_THROW(BrandIndex index(lines));
}

}  // namespace
}  // namespace dravello
