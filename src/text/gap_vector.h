// A sequence of trivially copyable items with a movable gap, as the line buffer keeps its lines.
#ifndef DRAVELLO_TEXT_GAP_VECTOR_H_
#define DRAVELLO_TEXT_GAP_VECTOR_H_

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

namespace dravello {

// A sequence of trivially copyable items with a movable gap: inserting or removing items at the
// gap is O(1) per item; moving the gap costs one memmove of the items it passes.
template <typename T>
class GapVector {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  size_t size() const { return size_; }
  const T& operator[](size_t i) const { return items_[i < gap_begin_ ? i : i + gap_size()]; }
  T& operator[](size_t i) { return items_[i < gap_begin_ ? i : i + gap_size()]; }

  // Takes v's items; the gap starts behind them.
  void Adopt(std::vector<T>&& v) {
    size_ = v.size();
    v.resize(v.capacity());
    items_ = std::move(v);
    gap_begin_ = size_;
  }

  // Makes room for n more items, so that the next Replace adding at most n cannot throw.
  void Reserve(size_t n) {
    if (n > gap_size()) Regrow(gap_begin_, 0, nullptr, 0, n);
  }

  // Replaces the `remove` items at pos with `count` items from `items`. Strong guarantee.
  void Replace(size_t pos, size_t remove, const T* items, size_t count) {
    if (count == remove) {
      for (size_t i = 0; i < count; ++i)
        (*this)[pos + i] = items[i];
      return;
    }
    if (count > remove + gap_size()) {
      Regrow(pos, remove, items, count, 0);
      return;
    }
    MoveGap(pos + remove);
    gap_begin_ = pos;  // the removed items join the gap
    if (count != 0) std::memcpy(items_.data() + pos, items, count * sizeof(T));
    gap_begin_ = pos + count;
    size_ = size_ - remove + count;
  }

 private:
  size_t gap_size() const { return items_.size() - size_; }

  void MoveGap(size_t pos) {
    T* data = items_.data();
    const size_t gap = gap_size();
    if (pos < gap_begin_) {
      std::memmove(data + pos + gap, data + pos, (gap_begin_ - pos) * sizeof(T));
    } else if (pos > gap_begin_) {
      std::memmove(data + gap_begin_, data + gap_begin_ + gap, (pos - gap_begin_) * sizeof(T));
    }
    gap_begin_ = pos;
  }

  void Regrow(size_t pos, size_t remove, const T* items, size_t count, size_t room) {
    const size_t new_size = size_ - remove + count;
    const size_t capacity = std::max(new_size + new_size / 4, new_size + 1024) + room;
    std::vector<T> grown(capacity);
    T* out = grown.data();
    for (size_t i = 0; i < pos; ++i)
      *out++ = (*this)[i];
    if (count != 0) std::memcpy(out, items, count * sizeof(T));
    const size_t tail_begin = grown.size() - (size_ - pos - remove);
    out = grown.data() + tail_begin;
    for (size_t i = pos + remove; i < size_; ++i)
      *out++ = (*this)[i];
    items_ = std::move(grown);
    size_ = new_size;
    gap_begin_ = pos + count;
  }

  std::vector<T> items_;  // size() items plus the gap, which starts at gap_begin_
  size_t size_ = 0;
  size_t gap_begin_ = 0;
};

}  // namespace dravello

#endif  // DRAVELLO_TEXT_GAP_VECTOR_H_
