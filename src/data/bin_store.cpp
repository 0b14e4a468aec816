#include "data/bin_store.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "base/errors.h"
#include "base/internal/platform.h"
#include "data/bin_value.h"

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

BinStore::BinStore() : slots_(kSlotCount * sizeof(uint32_t)) {}

char* BinStore::NewBlock(size_t n) {
  // 64 KB doubled seven times is the 8 MB limit, so capping the shift loses nothing and keeps it
  // in range however many blocks there are. A larger n gets a block of its own size; what is left
  // of the previous block stays unused.
  const size_t shift = std::min<size_t>(blocks_.size(), 7);
  const size_t size = std::max(std::min(kFirstBlockSize << shift, kLargestBlockSize), n);
  // The padding lets readers copy record texts in 16-byte steps (see AppendRecordLine).
  blocks_.push_back(std::make_unique_for_overwrite<char[]>(size + kBlockPadding));
  platform::PrefaultForWrite(blocks_.back().get(), size);
  block_next_ = blocks_.back().get();
  block_left_ = size;
  return block_next_;
}

const char* BinStore::TakeRoomText(const std::array<uint8_t, BinRecord::kFieldCount>& lengths) {
  char* const text = block_next_;
  WriteRecordTextsHeader(lengths, text);
  const size_t bytes = StoredTextsBytes(lengths);
  if (SameRecordTexts(text, last_text_, bytes)) return last_text_;
  block_next_ += bytes;
  block_left_ -= bytes;
  last_text_ = text;
  return text;
}

void BinStore::CommitRecord(int32_t v, const std::array<uint8_t, BinRecord::kFieldCount>& lengths,
                            std::string_view bin) {
  if (v < 1 || v >= kSlotCount) throw RangeError();
  std::array<uint8_t, BinRecord::kFieldCount> own = lengths;
  own[BinRecord::kBin] = 0;
  const char* text;
  if (BinRecord::FitsInline(bin)) {
    text = TakeRoomText(own);
  } else {
    // A long Bin goes into the texts, at its place in the stored form: after the Brand.
    static_assert(kStoredOrder[0] == BinRecord::kBrand && kStoredOrder[1] == BinRecord::kBin);
    const size_t before = own[BinRecord::kBrand];
    const size_t after = StoredTextsBytes(own) - kRecordTextsHeader - before;
    const std::string written(block_next_ + kRecordTextsHeader, before + after);
    char* room = RecordTextRoom(before + bin.size() + after);
    std::memcpy(room, written.data(), before);
    std::memcpy(room + before, bin.data(), bin.size());
    std::memcpy(room + before + bin.size(), written.data() + before, after);
    own[BinRecord::kBin] = static_cast<uint8_t>(bin.size());
    text = TakeRoomText(own);
  }

  lowest_slot_ = std::min(lowest_slot_, v);
  highest_slot_ = std::max(highest_slot_, v);
  uint32_t& slot = slots_.get()[static_cast<size_t>(v)];
  BinRecord* record;
  if (slot != 0) {
    record = &records_[slot - 1];  // the later line wins; the old texts stay unused in their block
  } else {
    record = &records_.emplace_back(BinRecord());
    slot = static_cast<uint32_t>(records_.size());
    ++record_count_;
  }
  record->SetTexts(text);
  record->SetBin(bin);
}

void BinStore::StoreRecord(int32_t v, const RecordFields& fields) {
  if (v < 1 || v >= kSlotCount) throw RangeError();
  // The stored form finds these fields by their separators.
  for (size_t i = kFirstJoined; i + 1 < BinRecord::kFieldCount; ++i) {
    if (fields[kStoredOrder[i]].find(';') != std::string_view::npos)
      throw std::invalid_argument("a record's Column3 to Column10 hold no \";\"");
  }
  std::array<uint8_t, BinRecord::kFieldCount> lengths;
  for (size_t i = 0; i < BinRecord::kFieldCount; ++i)
    lengths[i] = static_cast<uint8_t>(std::min(fields[i].size(), BinRecord::kMaxFieldLength));
  std::array<uint8_t, BinRecord::kFieldCount> own = lengths;
  own[BinRecord::kBin] = 0;
  WriteStoredTexts(RecordTextRoom(StoredTextsBytes(own) - kRecordTextsHeader),
                   [&](BinRecord::Field f, char* p) {
                     if (f == BinRecord::kBin || own[f] == 0) return p;
                     std::memcpy(p, fields[f].data(), own[f]);
                     return p + own[f];
                   });
  CommitRecord(v, lengths, fields[BinRecord::kBin].substr(0, lengths[BinRecord::kBin]));
}

void BinStore::Reserve(size_t n) {
  records_.reserve(records_.size() + n);
  platform::PrefaultForWrite(records_.data() + records_.size(), n * sizeof(BinRecord));
}

size_t BinStore::AppendBulkRecords(size_t n, int32_t lowest_slot, int32_t highest_slot) {
  const size_t first = records_.size();
  if (records_.capacity() < first + n) {
    records_.reserve(first + n);
    platform::AdviseHugePages(records_.data(), records_.capacity() * sizeof(BinRecord));
  }
  // The new entries hold indeterminate bytes until FillBulkRecord or StageBulkRecord writes them.
  records_.resize(first + n);
  // The stretch that FreeAllRecords clears covers the slots from now on.
  if (n != 0) {
    lowest_slot_ = std::min(lowest_slot_, lowest_slot);
    highest_slot_ = std::max(highest_slot_, highest_slot);
  }
  return first;
}

void BinStore::FillBulkRecord(size_t index, const char* text, std::string_view bin) {
  BinRecord& record = records_[index];
  record.SetTexts(text);
  record.SetBin(bin);
}

// A failed exchange reloads seen and the test runs again. If a slot holds 5, index 7 replaces it
// with 8 and returns false; index 6, arriving later with 7, leaves it alone. Only the exchange
// that finds 0 returns true, so a slot is counted once.
bool BinStore::ClaimSlot(int32_t v, size_t index) {
  // Relaxed is enough: the slot's value is all that the claims decide, and the changes of one
  // atomic come in one order that every thread sees, so the highest index ends in the slot, and
  // only one claim finds it empty, whatever the order of the calls. The entries the slots point
  // at are read only once the claiming threads have ended, which orders them.
  std::atomic_ref<uint32_t> slot(slots_.get()[static_cast<size_t>(v)]);
  const uint32_t mine = static_cast<uint32_t>(index + 1);
  uint32_t seen = slot.load(std::memory_order_relaxed);
  while (seen < mine) {
    if (slot.compare_exchange_weak(seen, mine, std::memory_order_relaxed)) return seen == 0;
  }
  return false;
}

int32_t BinStore::SettleBulkRecord(size_t index, const char* base) {
  BinRecord& record = records_[index];
  record.SetTexts(base + record.Address());
  // The BIN value is the Bin's, as the line's was read (a file's Bin is in the record): six
  // digits, the usual Bin, are read at once.
  int64_t v = record.bin_[BinRecord::kInlineBin - 1] != 0 ? SixDigitValue(record.bin_) : -1;
  if (v < 0) v = ReadBinValue(record.BinText());
  return static_cast<int32_t>(v);
}

void BinStore::EndBulkRecords(size_t end, int32_t lowest_slot, int32_t highest_slot) {
  if (end < records_.size()) {
    records_.resize(end);
    // The room of a load that gave up goes back, so that the one that follows has it.
    if (records_.capacity() > 4 * end + 4096) records_.shrink_to_fit();
  }
  lowest_slot_ = std::min(lowest_slot_, lowest_slot);
  highest_slot_ = std::max(highest_slot_, highest_slot);
}

void BinStore::AdoptTextBlock(std::unique_ptr<char[]> block) {
  blocks_.push_back(std::move(block));
}

void BinStore::FreeAllRecords() {
  // Slots outside the stretch that was filled are empty already.
  if (lowest_slot_ <= highest_slot_) {
    std::fill(slots_.get() + lowest_slot_, slots_.get() + highest_slot_ + 1, 0);
  }
  lowest_slot_ = kSlotCount;
  highest_slot_ = 0;
  // Swapping with an empty vector gives the memory back, which clear would not. last_text_ must be
  // reset along with the blocks, or the next commit would compare against freed texts.
  decltype(records_)().swap(records_);
  std::vector<std::unique_ptr<char[]>>().swap(blocks_);
  block_next_ = nullptr;
  block_left_ = 0;
  last_text_ = nullptr;
  record_count_ = 0;
}

void BinStore::ResetBoundsForLoad() {
  lowest_bin_ = kLowestBinBeforeLoad;
  highest_bin_ = kHighestBinOfEmptyStore;
}

void BinStore::ResetForLoad() {
  ResetBoundsForLoad();
  FreeAllRecords();
}

}  // namespace dravello
