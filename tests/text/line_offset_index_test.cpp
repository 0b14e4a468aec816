// The offset index against a plain model: a vector of line lengths whose offsets are summed up.
#include "text/line_offset_index.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace dravello {
namespace {

// Every line's start and every offset's line, by brute force.
void CheckAgainst(LineOffsetIndex& index, const std::vector<size_t>& lengths) {
  ASSERT_EQ(index.LineCount(), lengths.size());
  uint64_t start = 0;
  for (size_t i = 0; i < lengths.size(); ++i) {
    ASSERT_EQ(index.Start(i), start) << "line " << i;
    for (uint64_t o = start; o <= start + lengths[i]; ++o)
      ASSERT_EQ(index.LineAt(o), i) << "offset " << o;
    start += lengths[i] + 1;
  }
  EXPECT_EQ(index.Start(lengths.size()), start);
  EXPECT_EQ(index.Size(), lengths.empty() ? 0 : start - 1);
}

TEST(LineOffsetIndexTest, SmallTexts) {
  const std::vector<size_t> cases[] = {{}, {0}, {0, 0, 0}, {3, 0, 5, 1, 0}};
  for (const std::vector<size_t>& lengths : cases) {
    SCOPED_TRACE(::testing::PrintToString(lengths));
    LineOffsetIndex index([&](size_t i) { return lengths[i]; }, lengths.size());
    CheckAgainst(index, lengths);
  }
}

// Replacements of every size at every place, over texts of several blocks, queried between
// the changes (so that measured blocks must follow) and after runs of changes.
TEST(LineOffsetIndexTest, RandomReplacements) {
  std::mt19937 rng(5);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n)(rng); };
  std::vector<size_t> lengths(4000);
  for (size_t& l : lengths)
    l = pick(40);
  LineOffsetIndex index([&](size_t i) { return lengths[i]; }, lengths.size());
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    const size_t kind = pick(9);
    size_t first = pick(lengths.size());
    size_t removed =
        first == lengths.size() ? 0 : pick(std::min<size_t>(lengths.size() - first, 3));
    size_t added = pick(3);
    if (kind == 0) removed = first == lengths.size() ? 0 : pick(lengths.size() - first);  // cut
    if (kind == 1) added = pick(3000);                                                    // paste
    if (kind == 2) first = lengths.size(), removed = 0;                                   // append
    std::vector<size_t> fresh(added);
    for (size_t& l : fresh)
      l = pick(40);
    lengths.erase(lengths.begin() + static_cast<long>(first),
                  lengths.begin() + static_cast<long>(first + removed));
    lengths.insert(lengths.begin() + static_cast<long>(first), fresh.begin(), fresh.end());
    index.Replace(first, removed, added);
    if (kind == 3) {
      index.Reset(lengths.size());
    }
    if (step % 3 == 0) {
      const size_t probe = lengths.empty() ? 0 : pick(lengths.size() - 1);
      uint64_t start = 0;
      for (size_t i = 0; i < probe; ++i)
        start += lengths[i] + 1;
      ASSERT_EQ(index.Start(probe), start);
      if (!lengths.empty()) {
        ASSERT_EQ(index.LineAt(start + pick(lengths[probe])), probe);
      }
    }
    if (step % 40 == 0) CheckAgainst(index, lengths);
  }
  CheckAgainst(index, lengths);
}

}  // namespace
}  // namespace dravello
