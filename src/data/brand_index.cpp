/*
 * Turns a text table into a direct lookup from BIN to brand group. The constructor walks the lines
 * once: a "[" header starts a group, and the range lines after it stamp that group's number into
 * one byte per BIN. Lookups then read the text as a number and take one slot, with no search.
 */
#include "data/brand_index.h"

#include <algorithm>

#include "data/bin_value.h"
#include "data/errors.h"
#include "data/tables/brand_table.h"
#include "data/text.h"

namespace dravello {

namespace {

constexpr std::string_view kUnknownBrand = "UNKNOWN BRAND";
constexpr size_t kMaxFieldLength = 255;

// Characters [pos, pos + n) of text, fewer (or none) where text is shorter.
std::string_view Part(std::string_view text, size_t pos, size_t n) {
  if (pos >= text.size()) return std::string_view();
  return text.substr(pos, n);
}

// The next header field: the text before the first ";" of *rest, which loses it and the ";".
// Without a ";" the field is empty and *rest stays as it is.
std::string TakeHeaderField(std::string_view* rest) {
  const size_t p = rest->find(';');
  if (p == std::string_view::npos) return std::string();
  // A longer field is cut to 255 characters, but all of it is still removed below. Only a ";"
  // closes a field, so "[A;B;C;D" leaves Type2 empty.
  std::string field(rest->substr(0, std::min(p, kMaxFieldLength)));
  rest->remove_prefix(p + 1);
  return field;
}

}  // namespace

BrandIndex::BrandIndex(std::span<const std::string_view> lines) : index_(kBinCount, 0) {
  groups_.push_back(BrandGroup{std::string(kUnknownBrand), {}, {}, {}});
  uint8_t group = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = UpperTrimmed(lines[i]);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Group 0 is already there, so size 201 means 200 headers were taken; numbers up to 200 fit
      // the one-byte slots.
      if (groups_.size() > kMaxGroups) throw RangeError(static_cast<int64_t>(i) + 1);
      std::string_view rest(line);
      rest.remove_prefix(1);
      BrandGroup g;
      g.Brand = TakeHeaderField(&rest);
      g.Column3 = TakeHeaderField(&rest);
      g.Type1 = TakeHeaderField(&rest);
      g.Type2 = TakeHeaderField(&rest);
      groups_.push_back(std::move(g));
      group = static_cast<uint8_t>(groups_.size() - 1);
      continue;
    }
    const int64_t first = ReadBinValue(Part(line, 0, 6));
    if (first == 0) continue;
    const int64_t last = ReadBinValue(Part(line, 7, 6));  // the seventh character is not examined
    if (last == 0 || last < first) continue;
    if (first < 0 || last >= kBinCount) throw RangeError(static_cast<int64_t>(i) + 1);
    for (int64_t b = first; b <= last; ++b) {
      uint8_t& entry = index_[static_cast<size_t>(b)];
      // The first headed range to claim a BIN keeps it: after 400000 to 499999, a later 410000 to
      // 410009 changes nothing.
      if (entry == 0) entry = group;
    }
  }
}

int BrandIndex::GroupNumberOf(int64_t v) const {
  if (v < 0 || v >= kBinCount) return 0;
  return index_[static_cast<size_t>(v)];
}

const BrandGroup& BrandIndex::LookupBrandGroup(std::string_view bin_text) const {
  // SixDigitValue gets no length, so the size is checked first; a negative result falls back to
  // the general reading.
  int64_t v = bin_text.size() == 6 ? SixDigitValue(bin_text.data()) : -1;
  if (v < 0) v = ReadBinValue(bin_text);
  return GroupOfValue(v);
}

const BrandIndex& BuildBrandIndex() {
  static const BrandIndex index(BrandRangeTable);
  return index;
}

const BrandGroup& LookupBrandGroup(std::string_view bin_text) {
  return BuildBrandIndex().LookupBrandGroup(bin_text);
}

}  // namespace dravello
