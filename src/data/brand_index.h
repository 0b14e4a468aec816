// The brand resolver: card-scheme groups and the group of every BIN, built from a range table.
#ifndef DRAVELLO_DATA_BRAND_INDEX_H_
#define DRAVELLO_DATA_BRAND_INDEX_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/bin_record.h"

namespace dravello {

// One card-scheme group. Empty fields give no value.
struct BrandGroup {
  std::string Brand;
  std::string Column3;
  std::string Type1;
  std::string Type2;
};

// Groups numbered 0 to at most 200 (0 is "UNKNOWN BRAND") and the group number of every BIN.
// Read-only after construction; safe to share.
class BrandIndex {
 public:
  static constexpr int kMaxGroups = 200;
  static constexpr int32_t kBinCount = kBinSpaceSize;

  // Builds groups and index from table lines (upper-cased and trimmed first; empty and "#"
  // lines ignored). Throws RangeError for a 201st header or a range BIN outside 0 to 999,999.
  explicit BrandIndex(std::span<const std::string_view> lines);

  // The group of a record's Bin text: read as a BIN value; below 200000 or above 999999, not a
  // number, or uncovered gives group 0. Never fails.
  const BrandGroup& LookupBrandGroup(std::string_view bin_text) const;
  // The same for a Bin text whose value, read so, is v.
  const BrandGroup& GroupOfValue(int64_t v) const {
    if (v < 200000 || v > 999999) v = 0;
    return groups_[*EntryOf(v)];
  }

  // Asks the processor to fetch what LookupBrandGroup reads for a BIN text of value v, for loops
  // that look up many scattered BINs. A hint; does nothing for v outside 0 to 999,999.
  void Prefetch(int64_t v) const {
    if (v >= 0 && v < kBinCount) __builtin_prefetch(EntryOf(v));
  }
  // GroupNumberOf, Group and GroupCount show the index's own make-up, for its tests.
  // Group number of BIN value v; 0 outside 0 to 999,999 or where no range covers v.
  int GroupNumberOf(int64_t v) const;
  // Group n, 0 <= n <= GroupCount().
  const BrandGroup& Group(int n) const { return groups_[static_cast<size_t>(n)]; }
  // Number of groups made from header lines (group 0 not counted).
  int GroupCount() const { return static_cast<int>(groups_.size()) - 1; }

 private:
  // The group numbers of BINs in blocks of kBlock: block b of the BINs is the kBlock bytes at
  // blocks_[block_at_[b]]. Blocks whose BINs all have one group share one block of that group,
  // and most blocks are such, so the index is a small part of a byte per BIN.
  static constexpr int kBlockBits = 10;
  static constexpr size_t kBlock = size_t{1} << kBlockBits;

  // Makes blocks_ and block_at_ from the table's ranges (brand_index.cpp).
  class Builder;

  // The group number of BIN value v, 0 <= v < kBinCount.
  const uint8_t* EntryOf(int64_t v) const {
    const size_t b = static_cast<size_t>(v);
    return blocks_.data() + block_at_[b >> kBlockBits] + (b & (kBlock - 1));
  }

  std::vector<BrandGroup> groups_;
  std::vector<uint32_t> block_at_;
  std::vector<uint8_t> blocks_;
};

// The index of the built-in BrandRangeTable: built on first call (the program calls it at
// start-up), then shared read-only for the life of the process.
const BrandIndex& BuildBrandIndex();

// BuildBrandIndex().LookupBrandGroup(bin_text).
const BrandGroup& LookupBrandGroup(std::string_view bin_text);

}  // namespace dravello

#endif  // DRAVELLO_DATA_BRAND_INDEX_H_
