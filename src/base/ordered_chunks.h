// Work cut into chunks on several threads whose output is written in chunk order.
#ifndef DRAVELLO_BASE_ORDERED_CHUNKS_H_
#define DRAVELLO_BASE_ORDERED_CHUNKS_H_

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace dravello {

// One text of a chunk's output. Its bytes lie in a room that the runner lends it once and that it
// keeps from chunk to chunk; a text that outgrows its room moves to memory of its own, as a string
// does. Unlike a string it writes no byte it is not given: Resize leaves the new bytes as they
// were, so a page of the room is first written by what the chunk puts there.
class ChunkText {
 public:
  ChunkText() = default;
  // For the vector that holds an output's texts; the one moved from is left empty.
  ChunkText(ChunkText&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)),
        own_(std::move(other.own_)) {}

  char* data() { return data_; }
  const char* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The bytes it holds without moving.
  size_t capacity() const { return capacity_; }
  std::string_view view() const { return std::string_view(data_, size_); }

  void Clear() { size_ = 0; }
  // Makes the text n bytes long: the first of its bytes, up to n, are kept; any after them are
  // unspecified until written. Throws std::bad_alloc.
  void Resize(size_t n) {
    if (n > capacity_) Grow(n);
    size_ = n;
  }
  void Append(std::string_view text) {
    const size_t at = size_;
    Resize(at + text.size());
    if (!text.empty()) std::memcpy(data_ + at, text.data(), text.size());
  }
  void Append(char c) {
    Resize(size_ + 1);
    data_[size_ - 1] = c;
  }

 private:
  friend class OrderedChunks;
  void Lend(char* room, size_t bytes) {
    data_ = room;
    capacity_ = bytes;
  }
  void Grow(size_t n);

  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  std::unique_ptr<char[]> own_;  // the memory of a text that outgrew its room
};

// The output of one chunk: one text per output stream (a lookup has two, the found and the
// not-found lines).
using ChunkOutput = std::vector<ChunkText>;

class OrderedChunks;

// What a chunk's work may do besides filling its output.
class ChunkTurn {
 public:
  // Writes the output so far and empties it, once every earlier chunk's output is written: for a
  // chunk whose output grows large before it ends. Blocks until then.
  void Flush();

 private:
  friend class OrderedChunks;
  ChunkTurn(OrderedChunks* runner, size_t chunk, unsigned thread, ChunkOutput* output)
      : runner_(runner), chunk_(chunk), thread_(thread), output_(output) {}

  OrderedChunks* runner_;
  size_t chunk_;
  unsigned thread_;
  ChunkOutput* output_;
  bool held_ = false;  // every earlier chunk's output is written
};

// Runs the chunks 0, 1, 2, ... on up to `threads` threads (1 or fewer: the calling thread alone),
// each thread taking the next chunk until none is left. take(k) prepares the next chunk for thread
// k (0 to threads - 1) and returns false when there is none; it is called for one chunk at a time,
// in chunk order, so it may read a shared input in sequence. work(k, output, turn) then does the
// chunk on thread k without a lock, appending to the texts of output (one per entry of rooms,
// empty at the start). Each text is given rooms[i] bytes of capacity once, here on the calling
// thread, before any chunk runs, and the runner allocates nothing on the threads, so work that
// stays within the rooms need allocate nothing there (with glibc a thread's first allocation makes
// the thread a heap of its own, which costs more than many chunks). The rooms' memory is kept for
// the next call rather than given back, up to a bound well above what the usual rooms take:
// giving back pages that were written costs every thread of the process a flush of its address
// cache.
//
// write(chunk, output) writes the output of chunk number `chunk` (0, 1, 2, ... in the order of the
// takes); it is called for every chunk in chunk order (more than once for a chunk that flushes),
// one call at a time, on any of the threads, and only after every earlier chunk's work has ended.
// A thread whose chunk ends before the earlier ones leaves its output to be written and goes on
// with the next chunk, up to `outputs` outputs (at least 1) ahead of the writing that hold
// something; so at most that many outputs per thread are held at once. More let a thread run on
// past a chunk that is slow to end, at the cost of the memory its outputs fill. An empty output is
// left as a mark that holds no room, for chunks up to a few thousand ahead of the writing, so that
// a thread is not held up by the chunks that found nothing. The first exception thrown by take,
// work or write reaches the caller after every thread has ended; nothing after the chunk that
// failed is written.
void ForEachChunkInOrder(unsigned threads, const std::vector<size_t>& rooms,
                         const std::function<bool(unsigned)>& take,
                         const std::function<void(unsigned, ChunkOutput&, ChunkTurn&)>& work,
                         const std::function<void(size_t, const ChunkOutput&)>& write,
                         size_t outputs = 2);

}  // namespace dravello

#endif  // DRAVELLO_BASE_ORDERED_CHUNKS_H_
