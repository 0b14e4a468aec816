/*
 * Fills the index along two paths. Appending goes through push_back and Set, which tries the short
 * form and, on a misfit, has Widen move the group to wide_. Bulk building calls Allocate first,
 * then SetGroup, with SetWideGroup for groups it refuses. Both record the group's form in its
 * groups_ head, which tells readers which array to use.
 */
#include "data/line_index.h"

#include <algorithm>
#include <cstring>

namespace dravello {

namespace {

// Copies the first n elements of *array into a new array of `capacity` elements.
template <typename T>
void Regrow(std::unique_ptr<T[]>* array, size_t n, size_t capacity) {
  auto bigger = std::make_unique_for_overwrite<T[]>(capacity);
  if (n != 0) std::memcpy(bigger.get(), array->get(), n * sizeof(T));
  *array = std::move(bigger);
}

size_t GroupsFor(size_t entries) {
  return (entries + LineIndex::kGroup - 1) / LineIndex::kGroup;
}

}  // namespace

void LineIndex::reserve(size_t n) {
  if (n <= capacity_) return;
  Regrow(&small_, size_, n);
  Regrow(&groups_, GroupsFor(size_), GroupsFor(n));
  capacity_ = n;
}

void LineIndex::Allocate(size_t n) {
  clear();
  reserve(n);
  size_ = n;
}

void LineIndex::GrowWide() {
  if (wide_size_ + kGroup > wide_capacity_) {
    const size_t capacity = std::max(wide_capacity_ * 2, 16 * kGroup);
    Regrow(&wide_, wide_size_, capacity);
    wide_capacity_ = capacity;
  }
}

void LineIndex::Widen(size_t g) {
  const size_t first = g * kGroup;
  GrowWide();
  uint64_t* out = wide_.get() + wide_size_;
  for (size_t i = first; i < size_; ++i)
    out[i - first] = (*this)[i];
  // The head changes only after the copy, because operator[] decodes the short entries through the
  // old one.
  groups_[g] = kWide | wide_size_;
  wide_size_ += kGroup;
}

void LineIndex::Set(size_t i, uint64_t entry) {
  const size_t g = i / kGroup;
  if ((groups_[g] & kWide) == 0) {
    // set_back may replace a group's first entry, which is then its only one, so the base moves
    // with it.
    if (i % kGroup == 0) groups_[g] = entry >> 2;
    if (SetShort(i, entry)) return;
    Widen(g);
  }
  wide_[(groups_[g] & ~kWide) + i % kGroup] = entry;
}

void LineIndex::push_back(uint64_t entry) {
  if (size_ == capacity_) reserve(std::max<size_t>(capacity_ * 2, 1024));
  const size_t i = size_++;
  // Regrow leaves new heads uninitialized, and Set tests kWide in this one before writing it.
  if (i % kGroup == 0) groups_[i / kGroup] = entry >> 2;
  Set(i, entry);
}

void LineIndex::set_back(uint64_t entry) {
  Set(size_ - 1, entry);
}

bool LineIndex::SetGroup(size_t g, const uint64_t* entries, size_t count) {
  const uint64_t base = entries[0] >> 2;
  // Offsets increase, so checking the last entry covers the group: a distance of 16383 still fits
  // beside the two low bits, 16384 does not.
  if ((entries[count - 1] >> 2) - base > kMaxDelta) return false;
  groups_[g] = base;
  uint16_t* out = small_.get() + g * kGroup;
  for (size_t k = 0; k < count; ++k)
    out[k] = static_cast<uint16_t>((((entries[k] >> 2) - base) << 2) | (entries[k] & 3));
  return true;
}

void LineIndex::SetWideGroup(size_t g, const uint64_t* entries, size_t count) {
  GrowWide();
  std::memcpy(wide_.get() + wide_size_, entries, count * sizeof(uint64_t));
  groups_[g] = kWide | wide_size_;
  wide_size_ += kGroup;
}

}  // namespace dravello
