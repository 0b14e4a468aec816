// The line list that the loader reads a database file into and parses from.
#ifndef DRAVELLO_DATA_DISPLAY_LIST_H_
#define DRAVELLO_DATA_DISPLAY_LIST_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "data/line_index.h"

namespace dravello {

// The line splitter behind ForEachLine: hands the lines of text to sink in batches, each line as
// its begin and end offsets (pairs[2k], pairs[2k + 1]).
using LineBatchSink = void (*)(void* context, const size_t* pairs, size_t count);
void ScanLines(std::string_view text, LineBatchSink sink, void* context);

// Calls add(begin, end) with the byte offsets of each line of text, in order. Lines end at CR LF,
// a lone LF or a lone CR; the last line needs no break, and a final break adds no empty line. A
// NUL byte ends the text: nothing after it is a line.
template <typename AddLine>
void ForEachLine(std::string_view text, AddLine&& add) {
  using Add = std::remove_reference_t<AddLine>;
  ScanLines(
      text,
      [](void* context, const size_t* pairs, size_t count) {
        Add& f = *static_cast<Add*>(context);
        for (size_t k = 0; k < count; ++k)
          f(pairs[2 * k], pairs[2 * k + 1]);
      },
      const_cast<void*>(static_cast<const void*>(&add)));
}

// A list of single-byte text lines as the loader reads it: filled from a file, then read back
// line by line. PlainDisplayList is the one a loaded database keeps; tests give others.
class DisplayList {
 public:
  virtual ~DisplayList() = default;

  // Removes every line.
  virtual void Clear() = 0;
  // Replaces the lines with those of the file, split as ForEachLine does. Throws FileOpenError
  // (the list is then empty) or std::bad_alloc.
  virtual void LoadFromFile(const std::string& path) = 0;
  // Number of lines.
  virtual size_t Count() const = 0;
  // Line i without its break, 0 <= i < Count(). The view stays valid until the list changes.
  virtual std::string_view Line(size_t i) const = 0;
  // How many bytes past the end of every Line() view may be read (their values unspecified),
  // for scanners that load wide words. 0 unless a list promises more.
  virtual size_t ReadablePastLineEnd() const { return 0; }
};

// A DisplayList held in one buffer plus line offsets; no object per line.
class PlainDisplayList final : public DisplayList {
 public:
  void Clear() override;
  void LoadFromFile(const std::string& path) override;
  size_t Count() const override { return entries_.empty() ? 0 : entries_.size() - 1; }
  std::string_view Line(size_t i) const override {
    const uint64_t next = entries_[i + 1];
    const size_t begin = static_cast<size_t>(entries_[i] >> 2);
    const size_t end = static_cast<size_t>((next >> 2) - (next & 3));
    return std::string_view(text_.get() + begin, end - begin);
  }
  size_t ReadablePastLineEnd() const override { return kPadding; }

  // Appends one line.
  void Add(std::string_view line);
  // True when a line break follows the last line (false for an empty list).
  bool EndsWithBreak() const {
    if (entries_.empty()) return false;
    const size_t end = static_cast<size_t>(entries_.back() >> 2);
    return end < size_ && (text_[end] == '\r' || text_[end] == '\n');
  }
  // Bytes of all lines, breaks not counted.
  uint64_t TextBytes() const;

  // Replaces the lines with those of text, split as ForEachLine does.
  void SetText(std::string_view text);
  // Every line followed by CR LF.
  std::string Text() const;

 private:
  friend struct PlainDisplayListAccess;  // the parallel loader fills the list in place

  // The text buffer always holds this many bytes beyond size_.
  static constexpr size_t kPadding = 64;

  void Split();
  static void AppendBatch(void* list, const size_t* pairs, size_t count);
  void AppendLine(size_t begin, size_t end) {
    const uint64_t gap = entries_.empty() ? 0 : begin - (entries_.back() >> 2);
    if (entries_.empty()) {
      entries_.push_back(uint64_t{begin} << 2);
    } else {
      entries_.set_back((uint64_t{begin} << 2) | gap);
    }
    entries_.push_back(uint64_t{end} << 2);
  }

  // The lines' bytes, as read or added, breaks included, then kPadding bytes; not zero-filled.
  std::unique_ptr<char[]> text_;
  size_t size_ = 0;
  size_t capacity_ = 0;  // bytes of text_ less kPadding
  // Count() + 1 entries (none when empty). Entry i holds the start of line i shifted left by two
  // and, in its low two bits, the length of the break that ended line i - 1; the last entry
  // holds the end of the last line. Line i ends where entry i + 1 starts, minus that break.
  LineIndex entries_;
};

// The text of the file at path: its bytes up to the first NUL, which ends the text (the reading
// stops there, so an endless source such as /dev/zero ends too), or to the end. Throws
// FileOpenError with the system's reason when the file is missing, unreadable or a directory;
// std::bad_alloc when it does not fit in memory.
std::string ReadFileBytes(const std::string& path);

}  // namespace dravello

#endif  // DRAVELLO_DATA_DISPLAY_LIST_H_
