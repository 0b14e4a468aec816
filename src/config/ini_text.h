// The text of a profile file in Windows INI syntax: its lines, the index of its sections, and the
// text with one key set.
#ifndef DRAVELLO_CONFIG_INI_TEXT_H_
#define DRAVELLO_CONFIG_INI_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dravello {

// The value to write so that ReadString gives back text exactly: text itself, or text in double
// quotes when the reader would otherwise drop blanks at its ends or a pair of quotes around it.
std::string IniValueFor(std::string_view text);

// s without the blanks (spaces and tabs) at its ends, as the reader takes names and values.
std::string_view IniTrim(std::string_view s);

// The line break the text already uses (its first one); CR LF for a text without one.
std::string IniLineBreakOf(const std::string& text);

// A profile file's bytes and the index of their section lines, read the way Windows profile
// functions read them: section and key names compared without regard to case, blanks around
// names and values dropped, a value in matching quotes unquoted. The index holds the section
// lines only; keys are found by reading their section's lines, so keys, blank lines, comments and
// other lines cost nothing beyond their bytes. Single-byte text throughout.
class IniText {
 public:
  // A line of the text, as byte offsets into it.
  struct Line {
    enum class Kind { kOther, kSection, kKey };
    Kind kind = Kind::kOther;
    size_t end = 0;                         // end of its text, before the line break
    size_t next = 0;                        // first byte of the following line
    size_t name_begin = 0, name_end = 0;    // section or key name, blanks dropped
    size_t value_begin = 0, value_end = 0;  // a key's value, blanks dropped, quotes kept
  };
  // A section line with the first byte of the line after it and of the next section line (or
  // the end of the text): its key lines lie between.
  struct Section {
    Line header;
    size_t lines_end = 0;
  };
  // The value FindSection gives for a section the text lacks.
  static constexpr size_t kNone = static_cast<size_t>(-1);

  // Takes text as the new content and indexes it; the index's memory is made for it alone.
  void Assign(std::string text);
  // Empties the text and the index, keeping their memory for the next content.
  void Clear();

  const std::string& text() const { return text_; }
  const std::vector<Section>& sections() const { return sections_; }
  // How many lines the index has room for: its memory, for tests.
  size_t IndexCapacity() const { return sections_.capacity(); }

  // The line that starts at pos.
  Line ParseLine(size_t pos) const;
  // The start of the line after the one that holds pos, or end when that comes first.
  size_t LineAfter(size_t pos, size_t end) const;
  // The name of a section or key line.
  std::string_view Name(const Line& line) const;
  // The value of a key line, unquoted.
  std::string_view Value(const Line& line) const;
  // The value of a key line as the text holds it: blanks around it dropped, quotes kept.
  std::string_view RawValue(const Line& line) const;

  // The first section of that name (an index into sections()), or kNone.
  size_t FindSection(std::string_view section) const;
  // The first key line of that name in sections()[section], if any.
  bool FindKey(size_t section, std::string_view key, Line* found) const;
  // Calls take(line) for each key line of sections()[section] in text order until it returns
  // false.
  template <typename Take>
  void ForEachKey(size_t section, Take&& take) const {
    // No section line lies between a section and the next one in the index.
    ForEachKeyIn(sections_[section].header.next, sections_[section].lines_end,
                 std::forward<Take>(take));
  }
  // The same for the key lines that start in [begin, end), begin at the start of a line and no
  // section line among them.
  template <typename Take>
  void ForEachKeyIn(size_t begin, size_t end, Take&& take) const {
    for (size_t pos = begin; pos < end;) {
      const Line line = ParseLine(pos);
      if (line.kind == Line::Kind::kKey && !take(line)) return;
      pos = line.next;
    }
  }

  // Sets *out to the text with key in section (both without blanks at their ends) set to value,
  // the way a profile function writes it: the value of the key's first line replaced, or a new
  // key line after the section's last key line, or a new section at the end. False, *out
  // untouched, when the key already holds that value.
  bool Edited(std::string_view section, std::string_view key, std::string_view value,
              std::string* out) const;

 private:
  // Builds sections_ from text_.
  void Reindex();

  std::string text_;
  std::vector<Section> sections_;
};

}  // namespace dravello

#endif  // DRAVELLO_CONFIG_INI_TEXT_H_
