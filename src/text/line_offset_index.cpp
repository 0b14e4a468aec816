/*
 * Converts between line numbers and character offsets over a list of line blocks that is measured
 * lazily. Reset and Replace just adjust line counts, mark blocks unknown and clear fresh_; the
 * next Size, Start or LineAt runs Refresh, which measures the unknown blocks and rebuilds the
 * start tables those queries search. The text must already hold its new lines when that query
 * comes, since lengths are read then.
 */
#include "text/line_offset_index.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace dravello {
namespace {

constexpr size_t kBlockLines = 512;  // lines per block, about; a query reads at most one block

}  // namespace

LineOffsetIndex::LineOffsetIndex(LengthOf length_of, size_t lines)
    : length_of_(std::move(length_of)) {
  Reset(lines);
}

void LineOffsetIndex::Reset(size_t lines) {
  blocks_.clear();
  if (lines > 0) blocks_.push_back({lines, 0, false});
  line_count_ = lines;
  fresh_ = false;
}

size_t LineOffsetIndex::BlockOf(size_t line) const {
  if (fresh_) {
    return static_cast<size_t>(std::upper_bound(first_line_.begin(), first_line_.end(), line) -
                               first_line_.begin()) -
           1;
  }
  // From the end, so that lines added at the end find their block at once.
  size_t start = line_count_;
  for (size_t b = blocks_.size(); b-- > 0;) {
    start -= blocks_[b].lines;
    if (line >= start) return b;
  }
  return 0;
}

void LineOffsetIndex::Replace(size_t first, size_t removed, size_t added) {
  assert(first + removed <= line_count_);
  if (removed == 0 && added == 0) return;
  if (blocks_.empty()) {
    Reset(added);
    return;
  }
  // The blocks the replaced lines touch become one block to be measured again.
  const size_t b0 = first < line_count_ ? BlockOf(first) : blocks_.size() - 1;
  const size_t b1 = removed > 0 ? BlockOf(first + removed - 1) : b0;
  size_t lines = 0;
  for (size_t b = b0; b <= b1; ++b)
    lines += blocks_[b].lines;
  // Blocks b0 to b1 hold all the removed lines, so the subtraction cannot wrap. With three blocks
  // of 500, Replace(400, 200, 3) merges the first two into one of 1000 - 200 + 3 = 803 lines.
  lines = lines - removed + added;
  const auto begin = blocks_.begin() + static_cast<std::ptrdiff_t>(b0);
  blocks_.erase(begin + 1, blocks_.begin() + static_cast<std::ptrdiff_t>(b1) + 1);
  if (lines == 0) {
    blocks_.erase(begin);
  } else {
    *begin = Block{lines, 0, false};
  }
  line_count_ = line_count_ - removed + added;
  fresh_ = false;
}

void LineOffsetIndex::Refresh() {
  if (fresh_) return;
  std::vector<Block> measured;
  measured.reserve(blocks_.size() + 16);
  size_t line = 0;
  for (const Block& block : blocks_) {
    if (block.known) {
      measured.push_back(block);
      line += block.lines;
      continue;
    }
    // Split into pieces of nearly equal size, none above kBlockLines.
    const size_t pieces = (block.lines + kBlockLines - 1) / kBlockLines;
    for (size_t p = 0; p < pieces; ++p) {
      // The remainder goes one line each to the first pieces: 1300 lines make 3 pieces of 434, 433
      // and 433.
      const size_t n = block.lines / pieces + (p < block.lines % pieces ? 1 : 0);
      uint64_t chars = 0;
      for (size_t i = 0; i < n; ++i)
        chars += length_of_(line + i);
      measured.push_back({n, chars, true});
      line += n;
    }
  }
  // Stored after all measuring, so if length_of_ throws, the old blocks remain and fresh_ is still
  // false.
  blocks_ = std::move(measured);
  first_line_.resize(blocks_.size());
  first_char_.resize(blocks_.size() + 1);
  size_t first = 0;
  uint64_t offset = 0;
  for (size_t b = 0; b < blocks_.size(); ++b) {
    first_line_[b] = first;
    first_char_[b] = offset;
    first += blocks_[b].lines;
    offset += blocks_[b].chars + blocks_[b].lines;  // each line and the separator after it
  }
  first_char_[blocks_.size()] = offset;
  fresh_ = true;
}

uint64_t LineOffsetIndex::Size() {
  Refresh();
  // The table counts a separator after the last line too, which the text lacks: lines of 3 and 5
  // characters sum to 10, and the size is 9.
  return line_count_ == 0 ? 0 : first_char_.back() - 1;
}

uint64_t LineOffsetIndex::Start(size_t line) {
  Refresh();
  if (line >= line_count_) return first_char_.empty() ? 0 : first_char_.back();
  const size_t b = BlockOf(line);
  uint64_t offset = first_char_[b];
  for (size_t i = first_line_[b]; i < line; ++i)
    offset += length_of_(i) + 1;
  return offset;
}

size_t LineOffsetIndex::LineAt(uint64_t offset) {
  Refresh();
  if (line_count_ == 0) return 0;
  offset = std::min(offset, first_char_.back() - 1);
  const auto found = std::upper_bound(first_char_.begin(), first_char_.end() - 1, offset);
  const size_t b = static_cast<size_t>(found - first_char_.begin()) - 1;
  uint64_t start = first_char_[b];
  for (size_t i = first_line_[b];; ++i) {
    const uint64_t end = start + length_of_(i);
    if (offset <= end || i + 1 == line_count_) return i;
    start = end + 1;
  }
}

}  // namespace dravello
