// The in-memory record store, indexed directly by BIN value.
#ifndef DRAVELLO_DATA_BIN_STORE_H_
#define DRAVELLO_DATA_BIN_STORE_H_

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "base/huge_page.h"
#include "base/zeroed_buffer.h"
#include "data/bin_record.h"

namespace dravello {

// std::allocator, except that an element made without a value (by resize) is left as the
// allocation gives it, so that growing a large array costs no pass over it. Whoever grows the
// array so writes every new element before it is read.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <typename U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) != 0)
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  // Arrays of a huge page or more start on a huge-page boundary, so that huge pages can back all
  // of them.
  T* allocate(size_t n) {
    if (n * sizeof(T) < kHugePageSize) return std::allocator<T>::allocate(n);
    return static_cast<T*>(::operator new (n * sizeof(T), std::align_val_t{kHugePageSize}));
  }
  void deallocate(T* p, size_t n) {
    if (n * sizeof(T) < kHugePageSize) return std::allocator<T>::deallocate(p, n);
    ::operator delete (p, n * sizeof(T), std::align_val_t{kHugePageSize});
  }
};

// The bounds of a store that holds no record yet: LowestBin above HighestBin, so that a scan from
// LowestBin to HighestBin visits nothing. Each stage that empties the store has its own value:
// a new store, the program's start-up load before it loads, and the loader before it stores.
inline constexpr int32_t kLowestBinOfNewStore = 100'000'000;
inline constexpr int32_t kLowestBinBeforeLoad = 1'000'000;
inline constexpr int32_t kLowestBinWhileLoading = 1'000'000'000;
inline constexpr int32_t kHighestBinOfEmptyStore = 0;

// 1,000,000 slots addressed by BIN value 0 to 999,999, each empty or owning one record, framed by
// LowestBin and HighestBin. Record texts live in large blocks owned by the store; there is no
// allocation per record. Not thread-safe; the program writes it only during the start-up load.
class BinStore {
 public:
  static constexpr int32_t kSlotCount = kBinSpaceSize;

  // All slots empty; LowestBin kLowestBinOfNewStore and HighestBin 0.
  BinStore();
  BinStore(const BinStore&) = delete;
  BinStore& operator=(const BinStore&) = delete;

  int32_t LowestBin() const { return lowest_bin_; }
  int32_t HighestBin() const { return highest_bin_; }
  void SetLowestBin(int32_t v) { lowest_bin_ = v; }
  void SetHighestBin(int32_t v) { highest_bin_ = v; }

  // The record owned by slot v, or nullptr when v lies outside 0 to 999,999 or the slot is
  // empty. One table access. The pointer stays valid until the store changes.
  const BinRecord* RecordAt(int64_t v) const {
    if (v < 0 || v >= kSlotCount) return nullptr;
    const uint32_t index = slots_.get()[static_cast<size_t>(v)];
    return index == 0 ? nullptr : &records_[index - 1];
  }

  // Calls visit(v, record) for every record owned by a slot v from first to last (values outside
  // 0 to 999,999 own none), in ascending order of v: RecordAt over a stretch, for scans.
  template <typename Visit>
  void ForEachRecordIn(int64_t first, int64_t last, Visit&& visit) const {
    const size_t begin = static_cast<size_t>(std::max<int64_t>(first, 0));
    const int64_t end = std::min<int64_t>(last, kSlotCount - 1);
    const uint32_t* const slot = slots_.get();
    const BinRecord* const records = records_.data();
    for (size_t v = begin; static_cast<int64_t>(v) <= end; ++v) {
      const uint32_t index = slot[v];
      if (index != 0) visit(static_cast<int64_t>(v), records[index - 1]);
    }
  }

  // Asks the processor to fetch what RecordAt(v) reads first, for loops that look up many
  // scattered BINs. A hint; does nothing for v outside 0 to 999,999.
  // Makes part `part` of `parts` of the slots' pages present, so that a bulk load takes their
  // page faults on threads of its choice, beside other work; the slots keep their values, and
  // other threads may claim slots meanwhile. Pages not made present so appear where first
  // written.
  void TouchSlots(size_t part, size_t parts) { slots_.TouchPart(part, parts); }

  void PrefetchSlot(int64_t v) const {
    if (v >= 0 && v < kSlotCount) __builtin_prefetch(slots_.get() + v);
  }

  // Stores a record at v, 1 <= v <= 999,999, from the field texts, each cut to its first 255
  // bytes; a record already in slot v is released and replaced. Does not touch the bounds.
  // Column3 to Column10 hold no ";", as no column of a line does (Column11, the rest, may).
  // Throws RangeError for v outside 1 to 999,999, std::invalid_argument for a ";" in Column3 to
  // Column10, std::bad_alloc when memory runs out.
  // The loaders store in bulk instead; tests and fuzz targets build their stores with this.
  void StoreRecord(int32_t v, const RecordFields& fields);

  // Empties every slot and releases every record. The bounds keep their values.
  void FreeAllRecords();
  // The bounds a load starts from: LowestBin kLowestBinBeforeLoad and HighestBin 0, an empty
  // range. The records stay.
  void ResetBoundsForLoad();
  // Prepares the store for a load: ResetBoundsForLoad, then FreeAllRecords.
  void ResetForLoad();

  // Makes room for n more records without reallocation; a hint, never required.
  void Reserve(size_t n);

  // The loader's fast path. RecordTextRoom gives room for n <= kMaxRoom bytes at which the caller
  // writes a record's texts in the store's form without its header, Bin left out
  // (WriteStoredTexts); CommitRecord then stores the record at v with those field lengths (each
  // <= 255, summing to at most n - kStoredSeparators without Bin's) and the Bin text bin
  // (lengths[kBin] == bin.size()), as StoreRecord does. The room is valid until the next call
  // that changes the store. Throw as StoreRecord does.
  static constexpr size_t kMaxRoom =
      BinRecord::kFieldCount * BinRecord::kMaxFieldLength + kStoredSeparators + 64;
  char* RecordTextRoom(size_t n) {
    const size_t need = n + kRecordTextsHeader;
    return (need <= block_left_ ? block_next_ : NewBlock(need)) + kRecordTextsHeader;
  }
  void CommitRecord(int32_t v, const std::array<uint8_t, BinRecord::kFieldCount>& lengths,
                    std::string_view bin);

  // Bulk loading on several threads (the parallel loader). AppendBulkRecords appends n entries
  // that no slot refers to yet, for slots lowest_slot to highest_slot, and returns the index of
  // the first; FillBulkRecord sets an entry to the record texts at text (in the store's form, Bin's
  // length 0, in a block given to AdoptTextBlock, 16 readable bytes after them) and the Bin text
  // bin (at most 6 bytes); ClaimSlot points slot v at an entry unless the slot already holds an
  // entry with a higher index, so that of several entries for one slot the highest index wins in
  // any order of calls, and returns true when the slot was empty. FillBulkRecord and ClaimSlot may
  // run on several threads at once for distinct entries, an entry filled before its slot is
  // claimed; FinishBulk then adds `filled`, the number of true results, to the record count.
  // Throws std::bad_alloc.
  size_t AppendBulkRecords(size_t n, int32_t lowest_slot, int32_t highest_slot);
  void FillBulkRecord(size_t index, const char* text, std::string_view bin);
  bool ClaimSlot(int32_t v, size_t index);
  void FinishBulk(size_t filled) { record_count_ += filled; }

  // Bulk loading in one pass, by a loader that learns the order of its records only after it has
  // parsed them all, and then claims their slots. StageBulkRecord sets an entry of
  // AppendBulkRecords to the record whose texts (as for FillBulkRecord) lie `offset` bytes into a
  // block of texts, offset below 2^48, and whose Bin text is bin (as for FillBulkRecord, its BIN
  // value from 1 to 999,999); SettleBulkRecord then points a staged entry at its texts in that
  // block, now at base, and returns its BIN value (ReadBinValue of its Bin). ClaimSlotInOrder is
  // ClaimSlot for entries whose order is not that of their indexes: of several entries for one slot
  // the one of the highest rank wins in any order of calls, where rank_of(i) gives the rank of an
  // entry i a slot holds (called only for such entries; the entries before the load rank lowest)
  // and `rank` is index's. All three may run on several threads at once for distinct entries.
  // EndBulkRecords drops the entries from `end` on (no slot may refer to them) and widens the
  // stretch of slots that FreeAllRecords clears to lowest_slot..highest_slot.
  static constexpr int kStagedOffsetBits = 8 * BinRecord::kAddressBytes;
  void StageBulkRecord(size_t index, uint64_t offset, std::string_view bin);
  int32_t SettleBulkRecord(size_t index, const char* base);
  template <typename RankOf>
  bool ClaimSlotInOrder(int32_t v, size_t index, uint64_t rank, RankOf&& rank_of);
  void EndBulkRecords(size_t end, int32_t lowest_slot, int32_t highest_slot);
  // Takes ownership of a block of record texts.
  void AdoptTextBlock(std::unique_ptr<char[]> block);

  // Number of occupied slots.
  size_t RecordCount() const { return record_count_; }
  // Number of record entries, those that replaced records no slot refers to any more included.
  size_t RecordEntries() const { return records_.size(); }

 private:
  char* NewBlock(size_t n);
  // The texts just written at the room, in the store's form with those lengths (Bin's among them
  // only when its text is in the room too), unless they equal the last record's, which are shared.
  const char* TakeRoomText(const std::array<uint8_t, BinRecord::kFieldCount>& lengths);

  // kSlotCount slots, 0: empty, else index + 1 into records_.
  ZeroedBuffer<uint32_t> slots_;
  // A replaced record's entry is reused by its successor. Entries are made with a value
  // (emplace_back(BinRecord())) or written whole by FillBulkRecord.
  std::vector<BinRecord, UninitializedAllocator<BinRecord>> records_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* block_next_ = nullptr;
  size_t block_left_ = 0;
  const char* last_text_ = nullptr;  // the texts of the record stored last
  size_t record_count_ = 0;
  int32_t lowest_slot_ = kSlotCount;  // the stretch of slots filled since the last emptying
  int32_t highest_slot_ = 0;
  int32_t lowest_bin_ = kLowestBinOfNewStore;
  int32_t highest_bin_ = kHighestBinOfEmptyStore;
};

inline void BinStore::StageBulkRecord(size_t index, uint64_t offset, std::string_view bin) {
  // Until it is settled the entry's address holds the texts' place in their block.
  BinRecord& record = records_[index];
  record.SetAddress(offset);
  record.SetBin(bin);
}

template <typename RankOf>
bool BinStore::ClaimSlotInOrder(int32_t v, size_t index, uint64_t rank, RankOf&& rank_of) {
  // Relaxed is enough, as in ClaimSlot: the claims decide only the slot's value, whose changes
  // every thread sees in one order, and rank_of reads what was settled before the claims began.
  std::atomic_ref<uint32_t> slot(slots_.get()[static_cast<size_t>(v)]);
  const uint32_t mine = static_cast<uint32_t>(index + 1);
  uint32_t seen = slot.load(std::memory_order_relaxed);
  for (;;) {
    if (seen != 0 && rank_of(size_t{seen} - 1) > rank) return false;
    if (slot.compare_exchange_weak(seen, mine, std::memory_order_relaxed)) return seen == 0;
  }
}

}  // namespace dravello

#endif  // DRAVELLO_DATA_BIN_STORE_H_
