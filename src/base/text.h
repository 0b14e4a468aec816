// Single-byte text rules shared by the loader, the brand table, the selectors and the lookups.
#ifndef DRAVELLO_BASE_TEXT_H_
#define DRAVELLO_BASE_TEXT_H_

#include <string>
#include <string_view>

namespace dravello {

// a to z become A to Z; every other byte is unchanged.
inline char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Value of a hexadecimal digit of either letter case, or -1.
inline int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Upper-cases a to z of *text in place.
void AsciiUpperInPlace(std::string* text);

// text without the bytes of code 0 to 32 at both ends.
std::string_view TrimControl(std::string_view text);

// The upper-cased, trimmed copy of text that the loader and the lookups examine.
std::string UpperTrimmed(std::string_view text);

// Order of a sorted selector: unsigned bytes compared one by one with a to z folded to A to Z;
// a prefix sorts before the longer text. Returns <0, 0 or >0. The same on every machine.
int CompareSelectorText(std::string_view a, std::string_view b);

// True when a and b are the same text with a to z folded to A to Z.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

}  // namespace dravello

#endif  // DRAVELLO_BASE_TEXT_H_
