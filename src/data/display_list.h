// The line list that the loader reads a database file into and parses from.
#ifndef DRAVELLO_DATA_DISPLAY_LIST_H_
#define DRAVELLO_DATA_DISPLAY_LIST_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dravello {

// Calls add(begin, end) with the byte offsets of each line of text, in order. Lines end at CR LF,
// a lone LF or a lone CR; the last line needs no break, and a final break adds no empty line. A
// NUL byte ends the text: nothing after it is a line.
template <typename AddLine>
void ForEachLine(std::string_view text, AddLine&& add) {
  const char* const base = text.data();
  const char* p = base;
  const char* const end = base + text.size();
  const char* line = p;
  while (p != end) {
    const char c = *p;
    if (c == '\n' || c == '\r') {
      add(static_cast<size_t>(line - base), static_cast<size_t>(p - base));
      ++p;
      if (c == '\r' && p != end && *p == '\n') ++p;
      line = p;
    } else if (c == '\0') {
      break;
    } else {
      ++p;
    }
  }
  if (p != line) add(static_cast<size_t>(line - base), static_cast<size_t>(p - base));
}

// A list of single-byte text lines. The program's memo is one; PlainDisplayList is the core's.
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
  // Appends one line.
  virtual void Add(std::string_view line) = 0;
  // Brackets a batch of changes; lists that show their lines repaint once at EndUpdate.
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
};

// A DisplayList held in one buffer plus line offsets; no object per line.
class PlainDisplayList final : public DisplayList {
 public:
  void Clear() override;
  void LoadFromFile(const std::string& path) override;
  size_t Count() const override { return begin_.size(); }
  std::string_view Line(size_t i) const override {
    return std::string_view(text_.data() + begin_[i], length_[i]);
  }
  void Add(std::string_view line) override;

  // Replaces the lines with those of text, split as ForEachLine does.
  void SetText(std::string_view text);
  // Every line followed by CR LF.
  std::string Text() const;

 private:
  std::string text_;
  std::vector<size_t> begin_;
  std::vector<uint32_t> length_;
};

// The whole content of the file at path. Throws FileOpenError with the system's reason when the
// file is missing, unreadable or a directory; std::bad_alloc when it does not fit in memory.
std::string ReadFileBytes(const std::string& path);

}  // namespace dravello

#endif  // DRAVELLO_DATA_DISPLAY_LIST_H_
