#include "import/bin_entry.h"

#include <algorithm>

#include "base/text.h"

namespace dravello::importer {
namespace {

constexpr size_t kBinDigits = 6;

// The leading decimal digits of text.
std::string_view LeadingDigits(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9')
    ++n;
  return text.substr(0, n);
}

// digits must hold at least kBinDigits characters; callers check this first.
int32_t PrefixValue(std::string_view digits) {
  int32_t value = 0;
  for (size_t i = 0; i < kBinDigits; ++i)
    value = value * 10 + (digits[i] - '0');
  return value;
}

// start < end as numbers, the shorter of the two filled up to the other's length, start with
// zeros and end with nines.
bool EndBelowStart(std::string_view start, std::string_view end) {
  // Start "4000005" with end "400000" passes, as the end counts as 4000009. End "4000001" is
  // refused, although both share the prefix 400000.
  const size_t n = std::max(start.size(), end.size());
  for (size_t i = 0; i < n; ++i) {
    const char s = i < start.size() ? start[i] : '0';
    const char e = i < end.size() ? end[i] : '9';
    if (s != e) return e < s;
  }
  return false;
}

}  // namespace

EntryProblem ReadBinEntry(std::string_view bin, std::string_view end, BinSpan* span) {
  bin = TrimControl(bin);
  end = TrimControl(end);
  const std::string_view start_digits = LeadingDigits(bin);
  if (start_digits.size() < kBinDigits) return EntryProblem::kNoSixDigits;
  BinSpan result;
  result.first = PrefixValue(start_digits);
  result.last = result.first;
  // Uses the whole trimmed text, so "400000x" yields BIN 400000 but is not exact.
  result.exact = bin.size() == kBinDigits;
  if (!end.empty()) {
    const std::string_view end_digits = LeadingDigits(end);
    if (end_digits.size() < kBinDigits) return EntryProblem::kNoSixDigits;
    if (EndBelowStart(start_digits, end_digits)) return EntryProblem::kEndBelowStart;
    result.last = PrefixValue(end_digits);
    result.exact = result.exact && end == bin;
  }
  // A range 000000 to 000005 becomes 1 to 5, while 000000 alone is refused.
  if (result.first == 0) {
    if (result.last == 0) return EntryProblem::kZeroBin;
    result.first = 1;
  }
  *span = result;
  return EntryProblem::kNone;
}

}  // namespace dravello::importer
