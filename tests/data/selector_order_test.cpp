// The one order of the sorted selectors: byte order with a to z folded, equal texts as given.
#include "data/selector_order.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "gtest/gtest.h"

namespace dravello {
namespace {

using Entries = std::vector<std::string>;

TEST(SortedForSelectorTest, CaseInsensitiveBytewisePrefixFirst) {
  EXPECT_EQ(SortedForSelector({"All", "DEBIT", "CREDIT", "ATM ONLY", "_X", "ALLOWANCE",
                               "\xc9"
                               "CO",
                               "123", ""}),
            (Entries{"", "123", "All", "ALLOWANCE", "ATM ONLY", "CREDIT", "DEBIT", "_X",
                     "\xc9"
                     "CO"}));
  // Entries equal ignoring case keep their order.
  EXPECT_EQ(SortedForSelector({"b", "All", "ALL", "a"}), (Entries{"a", "All", "ALL", "b"}));
}

// Short lists and long ones (which are sorted in buckets, in pieces at once) give the order of a
// plain stable sort: many texts equal but for letter case, shared heads longer than eight bytes,
// prefixes, empty texts and bytes above 0x7F.
TEST(SelectorOrderTest, EveryLengthGivesTheStableOrder) {
  std::mt19937 random(27);
  const std::string_view letters = "aAbBzZ_ 09\xc9\xe9\x7f";
  for (const size_t n : {size_t{0}, size_t{1}, size_t{434}, size_t{2048}, size_t{2049},
                         size_t{70000}, size_t{300000}}) {
    SCOPED_TRACE(::testing::Message() << n << " texts");
    std::vector<std::string> texts(n);
    for (std::string& text : texts) {
      if (random() % 3 == 0) text = "COMMERCIAL ";  // a head of more than eight bytes
      const size_t length = random() % 6;
      for (size_t i = 0; i < length; ++i)
        text += letters[random() % letters.size()];
    }
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    std::vector<uint32_t> expected(n);
    for (size_t i = 0; i < n; ++i)
      expected[i] = static_cast<uint32_t>(i);
    std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
      return CompareSelectorText(views[a], views[b]) < 0;
    });
    EXPECT_EQ(SelectorOrder(views), expected);
  }
}

}  // namespace
}  // namespace dravello
