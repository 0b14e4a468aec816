// The line entries of a PlainDisplayList, kept in about two bytes a line.
#ifndef DRAVELLO_DATA_LINE_INDEX_H_
#define DRAVELLO_DATA_LINE_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <memory>

namespace dravello {

// An array of 64-bit line entries (a text offset shifted left by two, and two low bits) that
// increase in their offsets. Entries lie in groups of kGroup: a group holds the offset of its
// first entry once and each entry as 16 bits, its offset from the group's first and its low
// bits; a group whose entries lie farther apart than 16 bits can tell (lines of 256 bytes and
// more on average) keeps them whole. A file of very short lines so costs about two bytes a
// line, where whole entries cost eight.
class LineIndex {
 public:
  static constexpr size_t kGroup = 64;

  LineIndex() = default;
  LineIndex(LineIndex&&) noexcept = default;
  LineIndex& operator=(LineIndex&&) noexcept = default;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return capacity_; }
  // Entry i, 0 <= i < size().
  uint64_t operator[](size_t i) const {
    const uint64_t head = groups_[i / kGroup];
    if ((head & kWide) != 0) return wide_[(head & ~kWide) + i % kGroup];
    const uint16_t small = small_[i];
    return ((head + (small >> 2)) << 2) | (small & 3);
  }
  uint64_t back() const { return (*this)[size_ - 1]; }

  // Removes every entry and gives back the memory.
  void clear() { *this = LineIndex(); }
  // Makes room for n entries in all without reallocation.
  void reserve(size_t n);
  // Appends an entry whose offset is at least the last one's.
  void push_back(uint64_t entry);
  // Replaces the last entry with one whose offset is at least the one's before it.
  void set_back(uint64_t entry);

  // Building on several threads: Allocate gives the index n entries, none yet set; SetGroup then
  // sets the `count` entries of group g (kGroup of them, fewer only for the last group) and
  // returns false, setting nothing, when they lie too far apart for the group's short form.
  // SetGroup may run on several threads at once for distinct groups. SetWideGroup, on one thread
  // at a time, sets a group in the long form.
  void Allocate(size_t n);
  bool SetGroup(size_t g, const uint64_t* entries, size_t count);
  void SetWideGroup(size_t g, const uint64_t* entries, size_t count);
  // Where the short entries start and their bytes, for a loader that makes their pages present
  // side by side before they are set.
  char* ShortBytes() { return reinterpret_cast<char*>(small_.get()); }
  size_t ShortByteCount() const { return size_ * sizeof(uint16_t); }

 private:
  static constexpr uint64_t kWide = uint64_t{1} << 63;
  static constexpr uint64_t kMaxDelta = (1u << 14) - 1;

  // Makes room for one more long group.
  void GrowWide();
  // Turns group g's entries so far (those before size_) into the long form.
  void Widen(size_t g);
  // Sets entry i of a group in the short form; false when it does not fit.
  bool SetShort(size_t i, uint64_t entry) {
    const uint64_t delta = (entry >> 2) - groups_[i / kGroup];
    if (delta > kMaxDelta) return false;
    small_[i] = static_cast<uint16_t>((delta << 2) | (entry & 3));
    return true;
  }
  void Set(size_t i, uint64_t entry);

  std::unique_ptr<uint64_t[]>
      groups_;                         // per group: its first offset, or kWide | its place in wide_
  std::unique_ptr<uint16_t[]> small_;  // per entry, unused in a long group
  std::unique_ptr<uint64_t[]> wide_;   // kGroup entries per long group
  size_t size_ = 0;
  size_t capacity_ = 0;  // entries that small_ has room for; groups_ has room for their groups
  size_t wide_size_ = 0;
  size_t wide_capacity_ = 0;
};

}  // namespace dravello

#endif  // DRAVELLO_DATA_LINE_INDEX_H_
