// The one rule by which a BIN text becomes a number.
#ifndef DRAVELLO_DATA_BIN_VALUE_H_
#define DRAVELLO_DATA_BIN_VALUE_H_

#include <cstdint>
#include <string_view>

namespace dravello {

// The integer that text reads as in full: decimal digits, or hexadecimal digits behind "$", "X"
// or "0X" (either letter case), with an optional leading "+" or "-" before either form. Any
// other text, an empty one included, and a value outside the signed 32-bit range, give 0.
// Callers pass the upper-cased, trimmed first six characters of a line; no blanks are skipped.
int64_t ReadBinValue(std::string_view text);

// The value of the six bytes at p when all six are decimal digits, as ReadBinValue reads them;
// -1 otherwise. The fast path for the usual BIN text.
inline int64_t SixDigitValue(const char* p) {
  int64_t value = 0;
  bool digits = true;
  for (int i = 0; i < 6; ++i) {
    const unsigned d = static_cast<unsigned char>(p[i]) - unsigned{'0'};
    digits &= d < 10;
    value = value * 10 + d;
  }
  return digits ? value : -1;
}

}  // namespace dravello

#endif  // DRAVELLO_DATA_BIN_VALUE_H_
