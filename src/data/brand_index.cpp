#include "data/brand_index.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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
  std::string field(rest->substr(0, std::min(p, kMaxFieldLength)));
  rest->remove_prefix(p + 1);
  return field;
}

}  // namespace

BrandIndex::BrandIndex(std::span<const std::string_view> lines) {
  groups_.push_back(BrandGroup{std::string(kUnknownBrand), {}, {}, {}});
  // The ranges in table order: the first range that covers a BIN gives its group.
  struct Range {
    int64_t first;
    int64_t last;
    uint8_t group;
  };
  std::vector<Range> ranges;
  uint8_t group = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = UpperTrimmed(lines[i]);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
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
    // A range of group 0 gives its BINs no group, as no range would.
    if (group != 0) ranges.push_back({first, last, group});
  }

  // Each block is made from the ranges that cover part of it, listed per block in table order.
  // A block of one group throughout is that group's shared block, made when first needed.
  constexpr size_t kBlocks = (kBinCount + kBlock - 1) / kBlock;
  std::vector<uint32_t> list_start(kBlocks + 1, 0);  // block b's ranges: [start[b], start[b + 1])
  for (const Range& r : ranges) {
    for (size_t b = static_cast<size_t>(r.first) >> kBlockBits;
         b <= static_cast<size_t>(r.last) >> kBlockBits; ++b)
      ++list_start[b + 1];
  }
  for (size_t b = 0; b < kBlocks; ++b)
    list_start[b + 1] += list_start[b];
  std::vector<uint32_t> listed(list_start.begin(), list_start.end() - 1);  // next free place
  std::vector<uint32_t> block_ranges(list_start.back());
  for (uint32_t i = 0; i < ranges.size(); ++i) {
    for (size_t b = static_cast<size_t>(ranges[i].first) >> kBlockBits;
         b <= static_cast<size_t>(ranges[i].last) >> kBlockBits; ++b)
      block_ranges[listed[b]++] = i;
  }

  // Room for the blocks of their own: at most one per group and one per block that its first
  // range does not take whole.
  size_t own = groups_.size();
  for (size_t b = 0; b < kBlocks; ++b) {
    const int64_t low = static_cast<int64_t>(b * kBlock);
    if (list_start[b] != list_start[b + 1]) {
      const Range& r = ranges[block_ranges[list_start[b]]];
      if (r.first > low || r.last < low + static_cast<int64_t>(kBlock) - 1) ++own;
    }
  }
  blocks_.reserve(own * kBlock);
  block_at_.resize(kBlocks);
  std::vector<uint32_t> whole_block(groups_.size(), UINT32_MAX);  // per group: its shared block
  uint8_t entries[kBlock];
  for (size_t b = 0; b < kBlocks; ++b) {
    const int64_t low = static_cast<int64_t>(b * kBlock);
    const int64_t high = low + static_cast<int64_t>(kBlock) - 1;
    const uint32_t* const first = block_ranges.data() + list_start[b];
    const uint32_t* const last = block_ranges.data() + list_start[b + 1];
    bool whole = true;
    uint8_t whole_group = 0;
    if (first != last && ranges[*first].first <= low && ranges[*first].last >= high) {
      whole_group = ranges[*first].group;  // the first range takes the whole block
    } else if (first != last) {
      std::memset(entries, 0, sizeof entries);
      for (const uint32_t* i = first; i != last; ++i) {
        const Range& r = ranges[*i];
        const size_t from = static_cast<size_t>(std::max(r.first, low) - low);
        const size_t to = static_cast<size_t>(std::min(r.last, high) - low);
        for (size_t j = from; j <= to; ++j)
          entries[j] = entries[j] != 0 ? entries[j] : r.group;
      }
      whole_group = entries[0];
      whole = std::all_of(entries, entries + kBlock, [&](uint8_t e) { return e == whole_group; });
    }
    if (whole) {
      if (whole_block[whole_group] == UINT32_MAX) {
        whole_block[whole_group] = static_cast<uint32_t>(blocks_.size());
        blocks_.resize(blocks_.size() + kBlock, whole_group);
      }
      block_at_[b] = whole_block[whole_group];
    } else {
      block_at_[b] = static_cast<uint32_t>(blocks_.size());
      blocks_.insert(blocks_.end(), entries, entries + kBlock);
    }
  }
}

int BrandIndex::GroupNumberOf(int64_t v) const {
  if (v < 0 || v >= kBinCount) return 0;
  return *EntryOf(v);
}

const BrandGroup& BrandIndex::LookupBrandGroup(std::string_view bin_text) const {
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
