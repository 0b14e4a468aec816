#include "data/bin_store.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "data/errors.h"
#include "data/internal/prefault.h"

namespace dravello {

namespace {

// Record texts are packed into blocks; a record's texts never span two blocks. Blocks start
// small and double up to the largest size, so small stores stay small and large ones need few
// blocks.
constexpr size_t kFirstBlockSize = size_t{64} << 10;
constexpr size_t kLargestBlockSize = size_t{8} << 20;
// Readable bytes after the last text of a block.
constexpr size_t kBlockPadding = 16;

}  // namespace

BinStore::BinStore() : slots_(kSlotCount, 0) {}

char* BinStore::NewBlock(size_t n) {
  const size_t shift = std::min<size_t>(blocks_.size(), 7);
  const size_t size = std::max(std::min(kFirstBlockSize << shift, kLargestBlockSize), n);
  // The padding lets readers copy record texts in 16-byte steps (see AppendRecordLine).
  blocks_.push_back(std::make_unique_for_overwrite<char[]>(size + kBlockPadding));
  PrefaultForWrite(blocks_.back().get(), size);
  block_next_ = blocks_.back().get();
  block_left_ = size;
  return block_next_;
}

const char* BinStore::TakeRoomText(const std::array<uint8_t, BinRecord::kFieldCount>& lengths) {
  size_t used = 0;
  for (size_t i = 0; i < BinRecord::kFieldCount; ++i) {
    if (i != BinRecord::kBin) used += lengths[i];
  }
  if (SameRecordTexts(block_next_, lengths, last_text_, last_lengths_, used)) return last_text_;
  const char* text = block_next_;
  block_next_ += used;
  block_left_ -= used;
  last_text_ = text;
  last_lengths_ = lengths;
  return text;
}

void BinStore::CommitRecord(int32_t v, const std::array<uint8_t, BinRecord::kFieldCount>& lengths,
                            std::string_view bin) {
  if (v < 1 || v >= kSlotCount) throw RangeError();
  const char* const text = TakeRoomText(lengths);

  lowest_slot_ = std::min(lowest_slot_, v);
  highest_slot_ = std::max(highest_slot_, v);
  uint32_t& slot = slots_[static_cast<size_t>(v)];
  BinRecord* record;
  if (slot != 0) {
    record = &records_[slot - 1];  // the later line wins; the old texts stay unused in their block
  } else {
    record = &records_.emplace_back(BinRecord());
    slot = static_cast<uint32_t>(records_.size());
    ++record_count_;
  }
  record->text_ = text;
  // Byte by byte: the caller has just written the lengths one by one.
  for (size_t i = 0; i < BinRecord::kFieldCount; ++i)
    record->length_[i] = lengths[i];
  if (bin.size() <= BinRecord::kInlineBin) {
    if (!bin.empty()) std::memcpy(record->bin_, bin.data(), bin.size());
  } else {
    char* copy = RecordTextRoom(bin.size());
    std::memcpy(copy, bin.data(), bin.size());
    block_next_ += bin.size();
    block_left_ -= bin.size();
    std::memcpy(record->bin_, &copy, sizeof copy);
  }
}

void BinStore::StoreRecord(int32_t v, const RecordFields& fields) {
  if (v < 1 || v >= kSlotCount) throw RangeError();
  std::array<uint8_t, BinRecord::kFieldCount> lengths;
  size_t total = 0;
  for (size_t i = 0; i < BinRecord::kFieldCount; ++i) {
    const size_t n = std::min(fields[i].size(), BinRecord::kMaxFieldLength);
    lengths[i] = static_cast<uint8_t>(n);
    if (i != BinRecord::kBin) total += n;
  }
  char* out = RecordTextRoom(total);
  for (size_t i = 0; i < BinRecord::kFieldCount; ++i) {
    if (i == BinRecord::kBin || lengths[i] == 0) continue;
    std::memcpy(out, fields[i].data(), lengths[i]);
    out += lengths[i];
  }
  CommitRecord(v, lengths, fields[BinRecord::kBin].substr(0, lengths[BinRecord::kBin]));
}

void BinStore::Reserve(size_t n) {
  records_.reserve(records_.size() + n);
  PrefaultForWrite(records_.data() + records_.size(), n * sizeof(BinRecord));
}

size_t BinStore::AppendBulkRecords(size_t n, int32_t lowest_slot, int32_t highest_slot) {
  const size_t first = records_.size();
  if (records_.capacity() < first + n) {
    records_.reserve(first + n);
    AdviseHugePages(records_.data(), records_.capacity() * sizeof(BinRecord));
  }
  records_.resize(first + n);
  // The stretch that FreeAllRecords clears covers the slots from now on.
  if (n != 0) {
    lowest_slot_ = std::min(lowest_slot_, lowest_slot);
    highest_slot_ = std::max(highest_slot_, highest_slot);
  }
  return first;
}

void BinStore::FillBulkRecord(size_t index, const char* text,
                              const std::array<uint8_t, BinRecord::kFieldCount>& lengths,
                              std::string_view bin) {
  BinRecord& record = records_[index];
  record.text_ = text;
  record.length_ = lengths;
  record.length_[BinRecord::kBin] = static_cast<uint8_t>(bin.size());
  char inline_bin[BinRecord::kInlineBin] = {};
  std::memcpy(inline_bin, bin.data(), std::min(bin.size(), BinRecord::kInlineBin));
  std::memcpy(record.bin_, inline_bin, sizeof inline_bin);
}

bool BinStore::ClaimSlot(int32_t v, size_t index) {
  std::atomic_ref<uint32_t> slot(slots_[static_cast<size_t>(v)]);
  const uint32_t mine = static_cast<uint32_t>(index + 1);
  uint32_t seen = slot.load(std::memory_order_relaxed);
  while (seen < mine) {
    if (slot.compare_exchange_weak(seen, mine, std::memory_order_relaxed)) return seen == 0;
  }
  return false;
}

void BinStore::AdoptTextBlock(std::unique_ptr<char[]> block) {
  blocks_.push_back(std::move(block));
}

void BinStore::FreeAllRecords() {
  // Slots outside the stretch that was filled are empty already.
  if (lowest_slot_ <= highest_slot_) {
    std::fill(slots_.begin() + lowest_slot_, slots_.begin() + highest_slot_ + 1, 0);
  }
  lowest_slot_ = kSlotCount;
  highest_slot_ = 0;
  decltype(records_)().swap(records_);
  std::vector<std::unique_ptr<char[]>>().swap(blocks_);
  block_next_ = nullptr;
  block_left_ = 0;
  last_text_ = nullptr;
  record_count_ = 0;
}

void BinStore::ResetForLoad() {
  lowest_bin_ = kLowestBinBeforeLoad;
  highest_bin_ = kHighestBinOfEmptyStore;
  FreeAllRecords();
}

}  // namespace dravello
