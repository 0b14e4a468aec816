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

}  // namespace dravello

#endif  // DRAVELLO_DATA_BIN_VALUE_H_
