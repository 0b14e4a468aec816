#include "data/bin_value.h"

#include <limits>

#include "base/text.h"

namespace dravello {

int64_t ReadBinValue(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < n && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i < n && (text[i] == 'X' || text[i] == 'x')) {
    base = 16;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'X' || text[i + 1] == 'x')) {
    base = 16;
    i += 2;
  }
  if (i == n) return 0;  // no digits at all

  // Magnitudes up to 2^31 fit the signed 32-bit range once the sign is applied.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t value = 0;
  for (; i < n; ++i) {
    int digit;
    if (base == 10) {
      if (text[i] < '0' || text[i] > '9') return 0;
      digit = text[i] - '0';
    } else {
      digit = HexDigit(text[i]);
      if (digit < 0) return 0;
    }
    value = value * base + digit;
    // Checked after each digit, so value is at most 2^31 before the next step and cannot overflow
    // 64 bits.
    if (value > kLimit) return 0;
  }
  if (negative) return -value;
  // 2^31 itself fits only as a negative: "-2147483648" is kept, "2147483648" gives 0.
  return value == kLimit ? 0 : value;
}

}  // namespace dravello
