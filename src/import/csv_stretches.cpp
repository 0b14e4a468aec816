#include "import/csv_stretches.h"

#include <cstdint>
#include <cstring>

#include "data/csv_text.h"

namespace dravello::importer {
namespace {

// The quotes in text, eight bytes at a time.
size_t CountQuotes(std::string_view text) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  size_t count = 0;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    const uint64_t x = word ^ (kOnes * '"');  // a quote becomes a zero byte
    const uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
    count += static_cast<size_t>(__builtin_popcountll(zero));
  }
  for (; i < text.size(); ++i)
    count += text[i] == '"';
  return count;
}

}  // namespace

size_t CutPoint(std::string_view text) {
  size_t quotes_before = CountQuotes(text);  // quotes before position `end`, updated below
  size_t end = text.size();
  while (end > 0) {
    size_t at = end;
    while (at > 0 && text[at - 1] != '\n' && text[at - 1] != '\r') {
      --at;
      if (text[at] == '"') --quotes_before;
    }
    if (at == 0) return 0;
    // text[at - 1] is a line break with quotes_before quotes before it.
    const bool cr_at_end = text[at - 1] == '\r' && at == text.size();
    if (quotes_before % 2 == 0 && !cr_at_end) return at;
    end = at - 1;
  }
  return 0;
}

void StretchReader::ReadMore() {
  const size_t old = carry_.size();
  carry_.resize(old + kStretchBytes);
  size_t got = 0;
  while (got < kStretchBytes) {
    const size_t n = read_(carry_.data() + old + got, kStretchBytes - got);
    if (n == 0) {
      at_end_ = true;
      break;
    }
    got += n;
  }
  carry_.resize(old + got);
}

bool StretchReader::Take(Stretch* stretch) {
  for (;;) {
    if (!at_end_ && carry_.size() < kStretchBytes) ReadMore();
    if (carry_.empty() && at_end_) return false;
    size_t cut = at_end_ ? carry_.size() : CutPoint(carry_);
    stretch->forced = false;
    if (cut == 0) {
      if (carry_.size() <= CsvReader::kMaxRowBytes + kStretchBytes) {
        ReadMore();
        continue;
      }
      cut = carry_.size();
      stretch->forced = true;  // a row too long: its reader fails it
    }
    // The stretch takes the bytes read; only the start of the next row is copied back.
    stretch->text.swap(carry_);
    carry_.assign(stretch->text, cut, std::string::npos);
    stretch->text.resize(cut);
    return true;
  }
}

}  // namespace dravello::importer
