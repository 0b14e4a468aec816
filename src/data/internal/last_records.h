// Which line of each BIN is the last, for a load of more record lines than the store has slots.
#ifndef DRAVELLO_DATA_INTERNAL_LAST_RECORDS_H_
#define DRAVELLO_DATA_INTERNAL_LAST_RECORDS_H_

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/zeroed_buffer.h"
#include "data/bin_store.h"

namespace dravello {

// Of the records of one BIN the file's last is the one stored: for a text with more records than
// the store has slots, a table by BIN of the place of the last record line so far, filled on
// several threads at once, so that only those lines are stored. Places are counted from 1.
class LastRecords {
 public:
  LastRecords() : places_(size_t{BinStore::kSlotCount} * sizeof(uint64_t)) {}
  // Records a line at `place` of BIN v.
  void Add(int32_t v, uint64_t place) {
    // Relaxed: the places decide only the entry's own value, whose changes every thread sees in
    // one order, so the highest place ends there whatever the order; IsLast reads it after the
    // threads have ended.
    std::atomic_ref<uint64_t> last(places_[static_cast<size_t>(v)]);
    uint64_t seen = last.load(std::memory_order_relaxed);
    while (seen < place && !last.compare_exchange_weak(seen, place, std::memory_order_relaxed)) {
    }
  }
  // True when the line at `place` is the last of BIN v; once every Add has ended.
  bool IsLast(int32_t v, uint64_t place) const { return places_[static_cast<size_t>(v)] == place; }

 private:
  ZeroedBuffer<uint64_t> places_;
};

}  // namespace dravello

#endif  // DRAVELLO_DATA_INTERNAL_LAST_RECORDS_H_
