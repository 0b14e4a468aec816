// Character offsets in a memo's text read as one string: the lines joined by one separator
// character. The lines are kept in blocks with their character sums, so that a change costs the
// lines it touches and a pass over the blocks, and a query the lines of one block.
#ifndef DRAVELLO_TEXT_LINE_OFFSET_INDEX_H_
#define DRAVELLO_TEXT_LINE_OFFSET_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace dravello {

// Lengths are read through length_of when first needed after a change, so the index follows a
// text it does not hold. Line i starts at the sum of the lengths before it plus i separators.
class LineOffsetIndex {
 public:
  // The length of line i of the text now, for i below LineCount().
  using LengthOf = std::function<size_t(size_t line)>;

  explicit LineOffsetIndex(LengthOf length_of, size_t lines = 0);

  // The text now has lines lines, none of them known yet.
  void Reset(size_t lines);
  // Lines [first, first + removed) were replaced by [first, first + added); first + removed is at
  // most LineCount().
  void Replace(size_t first, size_t removed, size_t added);

  size_t LineCount() const { return line_count_; }
  // Characters in the text, separators included: 0 for no line.
  uint64_t Size();
  // Offset of the first character of line, for line up to LineCount() (Size() + 1 there).
  uint64_t Start(size_t line);
  // The line that holds offset (at most Size()): a separator belongs to the line before it.
  size_t LineAt(uint64_t offset);

 private:
  struct Block {
    size_t lines = 0;
    uint64_t chars = 0;  // line lengths without separators; valid when known
    bool known = false;
  };

  // Measures the blocks changed since the last call and rebuilds the block starts.
  void Refresh();
  // The block holding line (line below LineCount()), by the block starts when they are current.
  size_t BlockOf(size_t line) const;

  LengthOf length_of_;
  std::vector<Block> blocks_;
  std::vector<size_t> first_line_;    // per block, when fresh_
  std::vector<uint64_t> first_char_;  // per block and one past the last, when fresh_
  size_t line_count_ = 0;
  bool fresh_ = false;
};

}  // namespace dravello

#endif  // DRAVELLO_TEXT_LINE_OFFSET_INDEX_H_
