// The one rule by which a BIN text becomes a number.
#ifndef DRAVELLO_DATA_BIN_VALUE_H_
#define DRAVELLO_DATA_BIN_VALUE_H_

#include <cstdint>
#include <cstring>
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
  // The six bytes as one word, the first in the lowest byte, read and checked all at once.
  uint32_t low;
  uint16_t high;
  std::memcpy(&low, p, 4);
  std::memcpy(&high, p + 4, 2);
  const uint64_t w = low | uint64_t{high} << 32;
  constexpr uint64_t kZeros = 0x303030303030ull;  // six '0'
  constexpr uint64_t kHigh = 0xF0F0F0F0F0F0ull;
  // Each byte 0x30 to 0x3F, and still so with 6 added: '0' to '9'. No sum crosses into the next
  // byte once the first test holds.
  if ((w & kHigh) != kZeros || ((w + 0x060606060606ull) & kHigh) != kZeros) return -1;
  const uint64_t d = w - kZeros;  // the digits, one a byte
  // Pairs of digits in bytes 0, 2 and 4, then the first two pairs in the low 16 bits.
  const uint64_t pairs = (d * 10 + (d >> 8)) & 0x00FF00FF00FFull;
  const uint64_t first_four = (pairs * 100 + (pairs >> 16)) & 0xFFFF;
  return static_cast<int64_t>(first_four * 100 + (pairs >> 32));
}

}  // namespace dravello

#endif  // DRAVELLO_DATA_BIN_VALUE_H_
