// The lines a memo edits: single-byte lines kept in a few large byte blocks, one small entry per
// line. No heap object per line. A loaded file stays one block; edited and added lines go to
// append-only edit blocks, and the entries form a gap buffer so that runs of line inserts and
// removals at one place cost O(1) each.
#ifndef DRAVELLO_TEXT_LINE_BUFFER_H_
#define DRAVELLO_TEXT_LINE_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/display_list.h"
#include "text/gap_vector.h"
#include "text/selection.h"

namespace dravello {

// The lines of a memo as the editor sees them: always at least one line. Positions are clamped
// by the caller (see Clamp). All changes keep the lines valid when they throw std::bad_alloc.
// The lines may be shown from a line list the buffer does not own (Show): they are read there
// until the first change, which makes one entry per line pointing at the list's bytes and copies
// only the lines it changes. The list's bytes are never written.
class LineBuffer {
 public:
  LineBuffer();
  ~LineBuffer();
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;

  // Number of lines, at least 1.
  size_t size() const { return shown_ != nullptr ? shown_->Count() + shown_extra_ : lines_.size(); }
  // Line i without its break; valid until the next change.
  std::string_view operator[](size_t i) const {
    if (shown_ != nullptr) return i < shown_->Count() ? shown_->Line(i) : std::string_view();
    const Entry& e = lines_[i];
    return std::string_view(e.data, e.size);
  }
  // Bytes in all lines, breaks not counted.
  uint64_t text_bytes() const { return shown_ != nullptr ? shown_->TextBytes() : live_bytes_; }
  // Bytes held in blocks of the buffer's own, for tests of memory reuse.
  uint64_t block_bytes() const { return shown_ != nullptr ? 0 : used_bytes_; }
  // True while the lines are read from a shown list, no change made yet.
  bool showing() const { return shown_ != nullptr; }

  // One empty line; every block released.
  void Reset();
  // The lines of text, split at CR LF, LF or CR up to a NUL; a final break (or an empty text)
  // is followed by one empty line. Takes the bytes as the first block.
  void Assign(std::string text);
  // Shows the lines of list, split as ForEachLine split them, followed by one empty line when a
  // break ends the list's text or the list is empty (as Assign does). Copies nothing. list must
  // stay unchanged until the buffer is reset, assigned or shown another list, or destroyed.
  void Show(const PlainDisplayList& list);
  // Replaces the text between from and to (from <= to, both inside the text) with text, whose
  // lines are split like Assign's (a NUL ends it). Returns the position just after it.
  TextPosition Replace(TextPosition from, TextPosition to, std::string_view text);
  // Appends line (no break inside) as a new line before the final empty line, or after the
  // last line when that is not empty, so that the text ends with a break.
  void AppendLine(std::string_view line);

  // The text between from and to, lines joined by separator.
  std::string Copy(TextPosition from, TextPosition to, std::string_view separator) const;
  // p moved inside the text.
  TextPosition Clamp(TextPosition p) const;
  TextPosition End() const { return {size() - 1, (*this)[size() - 1].size()}; }

 private:
  struct Entry {
    char* data;
    uint32_t size;
  };
  struct Block {
    std::unique_ptr<char[]> owned;  // edit blocks
    std::string text;               // the block that Assign adopted
    char* data = nullptr;
    size_t capacity = 0;
    size_t used = 0;
  };

  // Makes the entries of a shown list's lines, so that they can change.
  void TakeOverShownLines();
  // Whether a line's bytes are the buffer's own to write.
  bool Writable(const Entry& e) const { return e.data < shown_begin_ || e.data >= shown_end_; }
  // Room for n bytes that stays where it is until the buffer is reset or compacted.
  char* Allocate(size_t n);
  bool AtTail(const Entry& e) const {
    return tail_ != nullptr && e.data + e.size == tail_->data + tail_->used;
  }
  // The line that holds e[0, keep) + insert + e[resume, size). May reuse e's bytes.
  Entry Splice(Entry e, size_t keep, std::string_view insert, size_t resume);
  // A line holding a + b + c, in fresh bytes.
  Entry Concat3(std::string_view a, std::string_view b, std::string_view c);
  // Whether p points into one of the blocks.
  bool InBlocks(const char* p) const;
  // Bytes of lines first to last.
  uint64_t LineBytes(size_t first, size_t last) const;
  // Replace for a text without a break that views no bytes of the blocks: lines from.line to
  // to.line become one.
  TextPosition ReplaceWithOneLine(TextPosition from, TextPosition to, std::string_view text);
  // Replace for a text with a break that views no bytes of the blocks: lines from.line to to.line
  // become the text's lines, the first and the last joined to what is kept of theirs.
  TextPosition ReplaceWithLines(TextPosition from, TextPosition to, std::string_view text);
  // Appends to *entries the lines of text, split like Assign's, copied into the blocks. Returns
  // their bytes.
  uint64_t AddCopiedLines(std::string_view text, std::vector<Entry>* entries);
  void CompactIfWasteful();

  GapVector<Entry> lines_;
  std::vector<std::unique_ptr<Block>> blocks_;
  Block* tail_ = nullptr;  // the edit block that takes small allocations
  uint64_t live_bytes_ = 0;
  uint64_t used_bytes_ = 0;
  const PlainDisplayList* shown_ = nullptr;  // the list shown until the first change
  bool shown_extra_ = false;                 // the empty line after the shown list's last
  const char* shown_begin_ = nullptr;        // the shown list's bytes, never written
  const char* shown_end_ = nullptr;
};

}  // namespace dravello

#endif  // DRAVELLO_TEXT_LINE_BUFFER_H_
