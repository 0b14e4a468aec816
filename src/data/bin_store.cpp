#include "data/bin_store.h"

#include <algorithm>
#include <cstring>

#include "data/errors.h"

namespace dravello {

namespace {

// Record texts are packed into blocks of this size; a record never spans two blocks.
constexpr size_t kBlockSize = size_t{4} << 20;

}  // namespace

BinStore::BinStore() : slots_(kSlotCount, 0) {}

char* BinStore::Allocate(size_t n) {
  if (n > block_left_) {
    const size_t size = std::max(kBlockSize, n);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    block_next_ = blocks_.back().get();
    block_left_ = size;
  }
  return block_next_;
}

char* BinStore::RecordTextRoom(size_t n) {
  return Allocate(n);
}

void BinStore::CommitRecord(int32_t v, const std::array<uint8_t, BinRecord::kFieldCount>& lengths) {
  if (v < 1 || v >= kSlotCount) throw RangeError();
  size_t used = 0;
  for (const uint8_t n : lengths)
    used += n;
  BinRecord record;
  record.text_ = block_next_;
  record.length_ = lengths;
  block_next_ += used;
  block_left_ -= used;

  uint32_t& slot = slots_[static_cast<size_t>(v)];
  if (slot != 0) {
    records_[slot - 1] = record;  // the later line wins; the old text stays unused in its block
    return;
  }
  records_.push_back(record);
  slot = static_cast<uint32_t>(records_.size());
  ++record_count_;
}

void BinStore::StoreRecord(int32_t v, const RecordFields& fields) {
  if (v < 1 || v >= kSlotCount) throw RangeError();
  std::array<uint8_t, BinRecord::kFieldCount> lengths;
  size_t total = 0;
  for (size_t i = 0; i < BinRecord::kFieldCount; ++i) {
    const size_t n = std::min(fields[i].size(), BinRecord::kMaxFieldLength);
    lengths[i] = static_cast<uint8_t>(n);
    total += n;
  }
  char* out = Allocate(total);
  for (size_t i = 0; i < BinRecord::kFieldCount; ++i) {
    if (lengths[i] != 0) std::memcpy(out, fields[i].data(), lengths[i]);
    out += lengths[i];
  }
  CommitRecord(v, lengths);
}

void BinStore::Reserve(size_t n) {
  records_.reserve(records_.size() + n);
}

void BinStore::FreeAllRecords() {
  std::fill(slots_.begin(), slots_.end(), 0);
  std::vector<BinRecord>().swap(records_);
  std::vector<std::unique_ptr<char[]>>().swap(blocks_);
  block_next_ = nullptr;
  block_left_ = 0;
  record_count_ = 0;
}

}  // namespace dravello
