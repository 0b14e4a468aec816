// The memo's text: single-byte lines kept in a few large byte blocks, one small entry per line.
// No heap object per line. A loaded file stays one block; edited and added lines go to
// append-only edit blocks, and the entries form a gap buffer so that runs of line inserts and
// removals at one place cost O(1) each.
#ifndef DRAVELLO_APP_CONTROLS_MEMO_LINE_BUFFER_H_
#define DRAVELLO_APP_CONTROLS_MEMO_LINE_BUFFER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/controls/memo_selection.h"
#include "data/display_list.h"

namespace dravello {

// A sequence of trivially copyable items with a movable gap: inserting or removing items at the
// gap is O(1) per item; moving the gap costs one memmove of the items it passes.
template <typename T>
class GapVector {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  size_t size() const { return size_; }
  const T& operator[](size_t i) const { return items_[i < gap_begin_ ? i : i + gap_size()]; }
  T& operator[](size_t i) { return items_[i < gap_begin_ ? i : i + gap_size()]; }

  // Takes v's items; the gap starts behind them.
  void Adopt(std::vector<T>&& v) {
    size_ = v.size();
    v.resize(v.capacity());
    items_ = std::move(v);
    gap_begin_ = size_;
  }

  // Makes room for n more items, so that the next Replace adding at most n cannot throw.
  void Reserve(size_t n) {
    if (n > gap_size()) Regrow(gap_begin_, 0, nullptr, 0, n);
  }

  // Replaces the `remove` items at pos with `count` items from `items`. Strong guarantee.
  void Replace(size_t pos, size_t remove, const T* items, size_t count) {
    if (count == remove) {
      for (size_t i = 0; i < count; ++i)
        (*this)[pos + i] = items[i];
      return;
    }
    if (count > remove + gap_size()) {
      Regrow(pos, remove, items, count, 0);
      return;
    }
    MoveGap(pos + remove);
    gap_begin_ = pos;  // the removed items join the gap
    if (count != 0) std::memcpy(items_.data() + pos, items, count * sizeof(T));
    gap_begin_ = pos + count;
    size_ = size_ - remove + count;
  }

 private:
  size_t gap_size() const { return items_.size() - size_; }

  void MoveGap(size_t pos) {
    T* data = items_.data();
    const size_t gap = gap_size();
    if (pos < gap_begin_) {
      std::memmove(data + pos + gap, data + pos, (gap_begin_ - pos) * sizeof(T));
    } else if (pos > gap_begin_) {
      std::memmove(data + gap_begin_, data + gap_begin_ + gap, (pos - gap_begin_) * sizeof(T));
    }
    gap_begin_ = pos;
  }

  void Regrow(size_t pos, size_t remove, const T* items, size_t count, size_t room) {
    const size_t new_size = size_ - remove + count;
    const size_t capacity = std::max(new_size + new_size / 4, new_size + 1024) + room;
    std::vector<T> grown(capacity);
    T* out = grown.data();
    for (size_t i = 0; i < pos; ++i)
      *out++ = (*this)[i];
    if (count != 0) std::memcpy(out, items, count * sizeof(T));
    const size_t tail_begin = grown.size() - (size_ - pos - remove);
    out = grown.data() + tail_begin;
    for (size_t i = pos + remove; i < size_; ++i)
      *out++ = (*this)[i];
    items_ = std::move(grown);
    size_ = new_size;
    gap_begin_ = pos + count;
  }

  std::vector<T> items_;  // size() items plus the gap, which starts at gap_begin_
  size_t size_ = 0;
  size_t gap_begin_ = 0;
};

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

#endif  // DRAVELLO_APP_CONTROLS_MEMO_LINE_BUFFER_H_
