/*
 * Finds caret targets and word bounds by comparing the classes of neighbouring bytes, looked up in
 * a table built at compile time. WordEnd and WordStart stay within one line and hand over to
 * NextChar and PreviousChar when they begin at its edge. The lines are only read, and p.line must
 * be below lines.size(), as it is used unchecked.
 */
#include "text/motion.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace dravello {
namespace {

// The bytes above 0x7F that are letters or numbers in Windows-1252 (0x81, 0x8D, 0x8F, 0x90 and
// 0x9D have no character and count as others).
constexpr unsigned char kHighWordBytes[] = {0x83, 0x88, 0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F,
                                            0xAA, 0xB2, 0xB3, 0xB5, 0xB9, 0xBA, 0xBC, 0xBD, 0xBE};

constexpr std::array<CharClass, 256> MakeClasses() {
  std::array<CharClass, 256> classes{};
  for (int b = 0; b < 256; ++b) {
    const bool ascii_word =
        (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_';
    // 0xC0 to 0xFF are Latin letters but for the multiplication and division signs.
    const bool latin_letter = b >= 0xC0 && b != 0xD7 && b != 0xF7;
    CharClass c = ascii_word || latin_letter ? CharClass::kWord : CharClass::kOther;
    if (b <= 0x20 || b == 0xA0) c = CharClass::kBlank;
    classes[static_cast<size_t>(b)] = c;
  }
  // Runs after the loop, which has set these bytes to kOther.
  for (const unsigned char b : kHighWordBytes)
    classes[b] = CharClass::kWord;
  return classes;
}

constexpr std::array<CharClass, 256> kClasses = MakeClasses();

}  // namespace

CharClass ClassOf(char byte) {
  // char may be signed: without the cast, byte 0xE9 could become index -23 before its conversion
  // to an unsigned type.
  return kClasses[static_cast<unsigned char>(byte)];
}

TextPosition NextChar(const LineBuffer& lines, TextPosition p) {
  if (p.column < lines[p.line].size()) return {p.line, p.column + 1};
  if (p.line + 1 < lines.size()) return {p.line + 1, 0};
  return p;
}

TextPosition PreviousChar(const LineBuffer& lines, TextPosition p) {
  if (p.column > 0) return {p.line, p.column - 1};
  if (p.line > 0) return {p.line - 1, lines[p.line - 1].size()};
  return p;
}

TextPosition WordEnd(const LineBuffer& lines, TextPosition p) {
  const std::string_view text = lines[p.line];
  if (p.column >= text.size()) return NextChar(lines, p);
  size_t i = p.column;
  const CharClass cls = ClassOf(text[i]);
  while (i < text.size() && ClassOf(text[i]) == cls)
    ++i;
  // From column 0 of "foo  bar" this stops at 5. When p starts on a blank, the loop above has
  // already taken the whole run.
  while (i < text.size() && ClassOf(text[i]) == CharClass::kBlank)
    ++i;
  return {p.line, i};
}

TextPosition WordStart(const LineBuffer& lines, TextPosition p) {
  if (p.column == 0) return PreviousChar(lines, p);
  const std::string_view text = lines[p.line];
  size_t i = std::min(p.column, text.size());
  while (i > 0 && ClassOf(text[i - 1]) == CharClass::kBlank)
    --i;
  // Nothing but blanks lay before p, so the caret stops at the line's start and does not cross the
  // break.
  if (i == 0) return {p.line, 0};
  const CharClass cls = ClassOf(text[i - 1]);
  while (i > 0 && ClassOf(text[i - 1]) == cls)
    --i;
  return {p.line, i};
}

MemoSelection WordAt(const LineBuffer& lines, TextPosition p) {
  const std::string_view text = lines[p.line];
  if (text.empty()) return MemoSelection(TextPosition{p.line, 0});
  // At or past the line's end the last byte decides: column 2 of "ab" looks at byte 1.
  const size_t at = std::min(p.column, text.size() - 1);
  const CharClass cls = ClassOf(text[at]);
  size_t begin = at;
  size_t end = at + 1;
  while (begin > 0 && ClassOf(text[begin - 1]) == cls)
    --begin;
  while (end < text.size() && ClassOf(text[end]) == cls)
    ++end;
  return MemoSelection({p.line, begin}, {p.line, end});
}

}  // namespace dravello
