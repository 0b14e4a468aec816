// The set of the distinct record texts of a bulk load.
#ifndef DRAVELLO_DATA_INTERNAL_SHARED_TEXTS_H_
#define DRAVELLO_DATA_INTERNAL_SHARED_TEXTS_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/zeroed_buffer.h"
#include "data/bin_record.h"
#include "data/internal/text_room.h"

namespace dravello {

// The record texts of a bulk load, shared by every record whose texts are the same wherever in
// the file it lies: a set of the distinct texts, filled on several threads at once without locks.
// The texts live in one block (the loader's room); the set holds their offsets in it.
class SharedTexts {
 public:
  // Probes before a text is taken as new: a set fuller than it was sized for stays fast, sharing
  // less.
  static constexpr size_t kMaxProbes = 64;

  // For up to `records` calls of Share (more are not shared) with texts in the block at base.
  SharedTexts(const char* base, size_t records) : base_(base) {
    size_t size = 64;
    while (size < records * 2)
      size *= 2;
    mask_ = size - 1;
    entries_ = ZeroedBuffer<uint32_t>(size * sizeof(uint32_t));
  }

  // Makes part `part` of `parts` of the set's pages present by writing them. An entry is read
  // before it is written, and a page first read and then written costs a flush of every thread's
  // address cache; the threads touch the set's parts side by side first.
  void TouchPart(size_t part, size_t parts) { entries_.TouchPart(part, parts); }

  // The texts equal to the `bytes` bytes of record texts at text (in the block, never changed
  // afterwards): those of an earlier call, or text itself, now in the set.
  const char* Share(const char* text, size_t bytes) {
    const size_t offset = static_cast<size_t>(text - base_);
    if (offset >= 0xffffffffu) return text;  // beyond what an entry can name: not shared
    const uint32_t mine = static_cast<uint32_t>(offset + 1);
    size_t i = Hash(text, bytes) & mask_;
    for (size_t probes = 0; probes <= mask_ && probes < kMaxProbes; ++probes, i = (i + 1) & mask_) {
      // The successful exchange releases the texts written at text before it; the acquire loads
      // make them visible to a thread that finds the entry and compares its texts with them.
      std::atomic_ref<uint32_t> entry(entries_[i]);
      uint32_t seen = entry.load(std::memory_order_acquire);
      if (seen == 0) {
        if (entry.compare_exchange_strong(seen, mine, std::memory_order_acq_rel,
                                          std::memory_order_acquire)) {
          return text;
        }
      }
      const char* other = base_ + size_t{seen - 1};
      if (SameRecordTexts(text, other, bytes)) return other;
    }
    return text;  // the set is full here
  }

  // False once Share has been found not to pay (see Report).
  // Relaxed, as in Report: the flag only steers a choice that is correct either way.
  bool Worthwhile() const { return worthwhile_.load(std::memory_order_relaxed); }
  // Adds what a piece's calls of Share found: `calls` calls, `found` of them giving texts stored
  // before. Once the calls find little, on texts that differ from line to line, Share gives
  // each text back at once: its probes would cost more than they save.
  void Report(size_t calls, size_t found) {
    // Relaxed: the counts only steer a choice that is correct either way.
    const size_t all = calls_.fetch_add(calls, std::memory_order_relaxed) + calls;
    const size_t hits = found_.fetch_add(found, std::memory_order_relaxed) + found;
    if (all >= kTrialCalls && hits * 20 < all) worthwhile_.store(false, std::memory_order_relaxed);
  }

 private:
  static constexpr size_t kTrialCalls = 8192;

  static uint64_t Hash(const char* p, size_t n) {
    uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      h = (h ^ w) * 0xbf58476d1ce4e5b9ull;
      h ^= h >> 29;
    }
    if (i < n) {
      uint64_t w = 0;
      std::memcpy(&w, p + i, n - i);
      h = (h ^ w) * 0x94d049bb133111ebull;
    }
    h ^= h >> 32;
    return h * 0xd6e8feb86659fd93ull >> 20;
  }

  const char* base_;
  size_t mask_;
  ZeroedBuffer<uint32_t> entries_;
  std::atomic<size_t> calls_{0};
  std::atomic<size_t> found_{0};
  std::atomic<bool> worthwhile_{true};
};

}  // namespace dravello

#endif  // DRAVELLO_DATA_INTERNAL_SHARED_TEXTS_H_
