#include "import/eight_digit_keys.h"

#include <algorithm>
#include <utility>

#include "data/eight_digit_table.h"

namespace dravello::importer {
namespace {

// Bytes of the table handed to the writer at a time.
constexpr size_t kOutputPiece = size_t{1} << 20;

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32)
    text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32)
    text.remove_suffix(1);
  return text;
}

size_t LeadingDigits(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9')
    ++n;
  return n;
}

// The eight-digit key of a number's first digits, filled up with `fill` when fewer than eight.
int64_t KeyOf(std::string_view text, size_t digits, char fill) {
  int64_t key = 0;
  for (size_t i = 0; i < 8; ++i)
    key = key * 10 + ((i < digits ? text[i] : fill) - '0');
  return key;
}

}  // namespace

bool EightDigitKeys::Take(std::string_view bin, std::string_view end) {
  bin = Trimmed(bin);
  end = Trimmed(end);
  const size_t bin_digits = LeadingDigits(bin);
  const size_t end_digits = LeadingDigits(end);
  if (bin_digits < 8 && end_digits < 8) return false;
  if (bin_digits > 8 || end_digits > 8) ++rows_longer_than_eight_;
  const bool exact = end.empty() || end == bin;
  if (exact && bin_digits < 8) return false;
  const int64_t first = KeyOf(bin, bin_digits, '0');
  const int64_t last = exact ? first : KeyOf(end, end_digits, '9');
  if (last < first) return false;
  // The row's text, once it wins a key, is the next in rows_.
  const uint32_t owner = static_cast<uint32_t>(rows_.size()) << 1 | (exact ? 1u : 0u);
  bool won = false;
  auto give = [&](int64_t from, int64_t to) {
    for (int64_t key = std::max<int64_t>(from, kKeysPerPrefix); key <= to; ++key) {
      const auto [it, added] = owner_.try_emplace(static_cast<uint32_t>(key), 0);
      if (!added && (!exact || (it->second & 1) != 0)) continue;  // an earlier row keeps it
      it->second = owner;
      won = true;
    }
  };
  const int64_t first_prefix = first / kKeysPerPrefix;
  const int64_t last_prefix = last / kKeysPerPrefix;
  const bool starts_whole = first % kKeysPerPrefix == 0;
  const bool ends_whole = last % kKeysPerPrefix == kKeysPerPrefix - 1;
  if (exact) {
    give(first, first);
  } else if (first_prefix == last_prefix) {
    if (!(starts_whole && ends_whole)) give(first, last);
  } else {
    if (!starts_whole) give(first, first_prefix * kKeysPerPrefix + kKeysPerPrefix - 1);
    if (!ends_whole) give(last_prefix * kKeysPerPrefix, last);
  }
  if (won) text_begin_ = texts_.size();
  return won;
}

void EightDigitKeys::EndText() {
  rows_.push_back({text_begin_, texts_.size() - text_begin_});
}

bool EightDigitKeys::Write(const std::function<bool(std::string_view)>& write) const {
  std::vector<std::pair<uint32_t, uint32_t>> keys(owner_.begin(), owner_.end());
  std::sort(keys.begin(), keys.end());
  std::string piece;
  piece.reserve(kOutputPiece + 4096);
  for (const auto& [key, owner] : keys) {
    const Row& row = rows_[owner >> 1];
    char digits[9];
    for (int i = 7, v = static_cast<int>(key); i >= 0; --i, v /= 10)
      digits[i] = static_cast<char>('0' + v % 10);
    digits[8] = ';';
    piece.append(digits, 9);
    piece.append(texts_, row.text_begin, row.text_size);
    piece.append("\r\n", 2);
    if (piece.size() >= kOutputPiece) {
      if (!write(piece)) return false;
      piece.clear();
    }
  }
  return piece.empty() || write(piece);
}

}  // namespace dravello::importer
