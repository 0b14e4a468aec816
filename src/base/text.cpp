/*
 * Folds, trims and compares text byte by byte without a locale; both comparisons fold through
 * FoldedByte, so SameTextIgnoringCase accepts just the pairs for which CompareSelectorText returns
 * 0.
 */
#include "base/text.h"

namespace dravello {

namespace {

inline bool IsControl(char c) {
  // Without the cast, a byte above 127 would be negative where char is signed, and would be
  // trimmed.
  return static_cast<unsigned char>(c) <= 32;
}

inline unsigned char FoldedByte(char c) {
  return static_cast<unsigned char>(AsciiUpper(c));
}

}  // namespace

void AsciiUpperInPlace(std::string* text) {
  for (char& c : *text)
    c = AsciiUpper(c);
}

std::string_view TrimControl(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsControl(text[begin]))
    ++begin;
  // For text of control bytes alone begin has reached end by now, so the result is empty.
  while (end > begin && IsControl(text[end - 1]))
    --end;
  return text.substr(begin, end - begin);
}

std::string UpperTrimmed(std::string_view text) {
  std::string out(TrimControl(text));
  AsciiUpperInPlace(&out);
  return out;
}

int CompareSelectorText(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = FoldedByte(a[i]);
    const unsigned char y = FoldedByte(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // "ab" and "ABC" agree over n = 2 bytes, so the lengths decide: -1.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldedByte(a[i]) != FoldedByte(b[i])) return false;
  }
  return true;
}

}  // namespace dravello
