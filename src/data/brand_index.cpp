#include "data/brand_index.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/errors.h"
#include "base/text.h"
#include "data/bin_value.h"
#include "data/tables/brand_table.h"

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

// The group a header line names: "[" and then its fields, each ended by ";".
BrandGroup ReadHeader(std::string_view line) {
  line.remove_prefix(1);
  BrandGroup g;
  g.Brand = TakeHeaderField(&line);
  g.Column3 = TakeHeaderField(&line);
  g.Type1 = TakeHeaderField(&line);
  g.Type2 = TakeHeaderField(&line);
  return g;
}

// A range of the table and the group of the header above it, never 0.
struct Range {
  int64_t first;
  int64_t last;
  uint8_t group;
};

// Reads the table: appends the group of each header line to *groups and returns the ranges in
// table order, where the first range that covers a BIN gives its group. Throws RangeError, naming
// the line, for a 201st header or a range BIN outside 0 to 999,999.
std::vector<Range> ReadTable(std::span<const std::string_view> lines,
                             std::vector<BrandGroup>* groups) {
  std::vector<Range> ranges;
  uint8_t group = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = UpperTrimmed(lines[i]);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      if (groups->size() > BrandIndex::kMaxGroups) throw RangeError(static_cast<int64_t>(i) + 1);
      groups->push_back(ReadHeader(line));
      group = static_cast<uint8_t>(groups->size() - 1);
      continue;
    }
    const int64_t first = ReadBinValue(Part(line, 0, 6));
    if (first == 0) continue;
    const int64_t last = ReadBinValue(Part(line, 7, 6));  // the seventh character is not examined
    if (last == 0 || last < first) continue;
    if (first < 0 || last >= BrandIndex::kBinCount) throw RangeError(static_cast<int64_t>(i) + 1);
    // A range of group 0 gives its BINs no group, as no range would.
    if (group != 0) ranges.push_back({first, last, group});
  }
  return ranges;
}

}  // namespace

// Each block is made from the ranges that cover part of it, listed per block in table order. A
// block of one group throughout is that group's shared block, made when first needed.
class BrandIndex::Builder {
 public:
  Builder(const std::vector<Range>& ranges, BrandIndex* index)
      : ranges_(ranges), index_(*index), whole_block_(index->groups_.size(), UINT32_MAX) {}

  void Build() {
    ListRangesByBlock();
    ReserveBlocks();
    index_.block_at_.resize(kBlocks);
    for (size_t b = 0; b < kBlocks; ++b)
      index_.block_at_[b] = MakeBlock(b);
  }

 private:
  static constexpr size_t kBlocks = (kBinCount + kBlock - 1) / kBlock;

  static size_t BlockOf(int64_t v) { return static_cast<size_t>(v) >> kBlockBits; }
  static int64_t LowOf(size_t b) { return static_cast<int64_t>(b * kBlock); }
  static int64_t HighOf(size_t b) { return LowOf(b) + static_cast<int64_t>(kBlock) - 1; }
  // Whether r covers all of block b.
  static bool Covers(const Range& r, size_t b) {
    return r.first <= LowOf(b) && r.last >= HighOf(b);
  }

  // Fills list_start_ and block_ranges_: block b's ranges, in table order, are the indexes in
  // ranges_ at block_ranges_[list_start_[b]] up to block_ranges_[list_start_[b + 1]].
  void ListRangesByBlock() {
    list_start_.assign(kBlocks + 1, 0);
    for (const Range& r : ranges_) {
      for (size_t b = BlockOf(r.first); b <= BlockOf(r.last); ++b)
        ++list_start_[b + 1];
    }
    for (size_t b = 0; b < kBlocks; ++b)
      list_start_[b + 1] += list_start_[b];
    std::vector<uint32_t> listed(list_start_.begin(), list_start_.end() - 1);  // next free place
    block_ranges_.resize(list_start_.back());
    for (uint32_t i = 0; i < ranges_.size(); ++i) {
      for (size_t b = BlockOf(ranges_[i].first); b <= BlockOf(ranges_[i].last); ++b)
        block_ranges_[listed[b]++] = i;
    }
  }

  // Reserves room for the blocks at once: at most one per group, and one of its own per block
  // that its first range does not cover.
  void ReserveBlocks() {
    size_t own = index_.groups_.size();
    for (size_t b = 0; b < kBlocks; ++b) {
      if (list_start_[b] != list_start_[b + 1] &&
          !Covers(ranges_[block_ranges_[list_start_[b]]], b))
        ++own;
    }
    index_.blocks_.reserve(own * kBlock);
  }

  // Makes block b's group numbers, the shared block of a group or one of its own, and returns
  // where in blocks_ they are.
  uint32_t MakeBlock(size_t b) {
    const uint32_t* const first = block_ranges_.data() + list_start_[b];
    const uint32_t* const last = block_ranges_.data() + list_start_[b + 1];
    if (first == last) return SharedBlock(0);
    if (Covers(ranges_[*first], b)) return SharedBlock(ranges_[*first].group);
    uint8_t entries[kBlock];
    FillBlock(first, last, LowOf(b), entries);
    const uint8_t group = entries[0];
    if (std::all_of(entries, entries + kBlock, [&](uint8_t e) { return e == group; }))
      return SharedBlock(group);
    std::vector<uint8_t>& blocks = index_.blocks_;
    const uint32_t at = static_cast<uint32_t>(blocks.size());
    blocks.insert(blocks.end(), entries, entries + kBlock);
    return at;
  }

  // The group numbers of the block from BIN low, where the ranges listed in [first, last) cover
  // part of it: each BIN's is that of the first of them that covers it, 0 where none does. The
  // ranges are written last to first, so that the first to cover a BIN is written last.
  void FillBlock(const uint32_t* first, const uint32_t* last, int64_t low, uint8_t* entries) const {
    const int64_t high = low + static_cast<int64_t>(kBlock) - 1;
    std::memset(entries, 0, kBlock);
    for (const uint32_t* i = last; i != first;) {
      const Range& r = ranges_[*--i];
      const int64_t from = std::max(r.first, low);
      const int64_t to = std::min(r.last, high);
      std::memset(entries + (from - low), r.group, static_cast<size_t>(to - from + 1));
    }
  }

  // Where in blocks_ the block of group throughout is, made on first call.
  uint32_t SharedBlock(uint8_t group) {
    std::vector<uint8_t>& blocks = index_.blocks_;
    if (whole_block_[group] == UINT32_MAX) {
      whole_block_[group] = static_cast<uint32_t>(blocks.size());
      blocks.resize(blocks.size() + kBlock, group);
    }
    return whole_block_[group];
  }

  const std::vector<Range>& ranges_;
  BrandIndex& index_;
  std::vector<uint32_t> list_start_;
  std::vector<uint32_t> block_ranges_;
  std::vector<uint32_t> whole_block_;  // per group: the index in blocks_ of its shared block
};

BrandIndex::BrandIndex(std::span<const std::string_view> lines) {
  groups_.push_back(BrandGroup{std::string(kUnknownBrand), {}, {}, {}});
  const std::vector<Range> ranges = ReadTable(lines, &groups_);
  Builder(ranges, this).Build();
}

int BrandIndex::GroupNumberOf(int64_t v) const {
  if (v < 0 || v >= kBinCount) return 0;
  return *EntryOf(v);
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
