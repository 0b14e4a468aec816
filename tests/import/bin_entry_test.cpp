/*
 * Checks that ReadBinEntry turns the start and optional end text of a list entry into a span of
 * six-digit BINs, or reports why it cannot. Each table row holds both texts, the expected problem
 * and the expected span; the loop compares the problem first and the span only for accepted
 * entries.
 */
#include "import/bin_entry.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace dravello::importer {
namespace {

struct Case {
  std::string bin;
  std::string end;
  EntryProblem problem;
  BinSpan span;  // when problem is kNone
};

TEST(BinEntryTest, EntriesGiveTheirSixDigitPrefixes) {
  // Start and end are compared before they are cut to six digits: 40000050 to 40000049 is refused
  // although both begin with 400000. A shorter end counts as filled up with nines, so 41000050 to
  // 410000 is valid. BIN 0 is left out of a span, so 000000 to 999999 starts at 1.
  const std::vector<Case> cases = {
      // Exact six-digit BINs, blanks around them dropped.
      {"411111", "", EntryProblem::kNone, {411111, 411111, true}},
      {" 411111\t", "", EntryProblem::kNone, {411111, 411111, true}},
      {"002102", "", EntryProblem::kNone, {2102, 2102, true}},
      {"400000", "400000", EntryProblem::kNone, {400000, 400000, true}},
      // Longer numbers cover their first six digits.
      {"41111122", "", EntryProblem::kNone, {411111, 411111, false}},
      {"4111112233445566", "", EntryProblem::kNone, {411111, 411111, false}},
      {"411111x", "", EntryProblem::kNone, {411111, 411111, false}},
      // Ranges cover every prefix they touch.
      {"400000", "400099", EntryProblem::kNone, {400000, 400099, false}},
      {"40000000", "40009999", EntryProblem::kNone, {400000, 400099, false}},
      {"45710046", "45710046", EntryProblem::kNone, {457100, 457100, false}},
      {"41000050", "410000", EntryProblem::kNone, {410000, 410000, false}},  // end ...99
      {"410000", "41000010", EntryProblem::kNone, {410000, 410000, false}},  // start ...00
      {"000000", "999999", EntryProblem::kNone, {1, 999999, false}},
      {"00000000", "00000299", EntryProblem::kNone, {1, 2, false}},
      // Fewer than six leading digits.
      {"", "", EntryProblem::kNoSixDigits, {}},
      {"41111", "", EntryProblem::kNoSixDigits, {}},
      {"4111 11", "", EntryProblem::kNoSixDigits, {}},
      {"41111a22", "", EntryProblem::kNoSixDigits, {}},
      {"+411111", "", EntryProblem::kNoSixDigits, {}},
      {"iin_start", "", EntryProblem::kNoSixDigits, {}},
      {"400000", "4000", EntryProblem::kNoSixDigits, {}},
      {"400000", "end", EntryProblem::kNoSixDigits, {}},
      // BIN 000000 alone.
      {"000000", "", EntryProblem::kZeroBin, {}},
      {"00000012", "", EntryProblem::kZeroBin, {}},
      {"000000", "00000099", EntryProblem::kZeroBin, {}},
      // Ends below their starts.
      {"400100", "400099", EntryProblem::kEndBelowStart, {}},
      {"40000050", "40000049", EntryProblem::kEndBelowStart, {}},
      {"410000", "40999999", EntryProblem::kEndBelowStart, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("bin \"" + c.bin + "\", end \"" + c.end + "\"");
    // No accepted entry gives -1, so a span that was never written fails the checks below.
    BinSpan span{-1, -1, false};
    EXPECT_EQ(ReadBinEntry(c.bin, c.end, &span), c.problem);
    if (c.problem != EntryProblem::kNone) continue;
    EXPECT_EQ(span.first, c.span.first);
    EXPECT_EQ(span.last, c.span.last);
    EXPECT_EQ(span.exact, c.span.exact);
  }
}

}  // namespace
}  // namespace dravello::importer
