#include "base/ordered_chunks.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>

#include "base/internal/room_memory.h"
#include "base/threads.h"

namespace dravello {

void ChunkText::Grow(size_t n) {
  const size_t capacity = std::max(n, 2 * capacity_);
  auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ != 0) std::memcpy(bigger.get(), data_, size_);
  own_ = std::move(bigger);
  data_ = own_.get();
  capacity_ = capacity;
}

class OrderedChunks {
 public:
  OrderedChunks(unsigned threads, const std::vector<size_t>& rooms,
                const std::function<bool(unsigned)>& take,
                const std::function<void(unsigned, ChunkOutput&, ChunkTurn&)>& work,
                const std::function<void(size_t, const ChunkOutput&)>& write, size_t outputs)
      : threads_(std::max(1u, threads)),
        outputs_per_thread_(std::max<size_t>(outputs, 1)),
        take_(take),
        work_(work),
        write_(write) {
    slots_.resize(size_t{threads_} * outputs_per_thread_);
    // Every room starts on a page of its own: two threads never write the same page first.
    std::vector<size_t> room_bytes(rooms.size());
    size_t slot_bytes = 0;
    for (size_t i = 0; i < rooms.size(); ++i) {
      room_bytes[i] = (rooms[i] + kPage - 1) & ~(kPage - 1);
      slot_bytes += room_bytes[i];
    }
    memory_ = RoomMemory::Take(slots_.size() * slot_bytes + kPage);
    char* room = reinterpret_cast<char*>(
        (reinterpret_cast<uintptr_t>(memory_.block.get()) + kPage - 1) & ~(kPage - 1));
    empty_output_.resize(rooms.size());
    for (Slot& slot : slots_) {
      slot.output.resize(rooms.size());
      for (size_t i = 0; i < rooms.size(); ++i) {
        slot.output[i].Lend(room, rooms[i]);
        room += room_bytes[i];
      }
    }
  }
  ~OrderedChunks() { RoomMemory::Keep(std::move(memory_)); }

  void Run() {
    RunWithHelpers(threads_, [this](unsigned k) { Loop(k); });
    if (error_) std::rethrow_exception(error_);
  }

  // ChunkTurn::Flush.
  void Flush(ChunkTurn* turn) {
    bool write;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return turn_ == turn->chunk_; });
      write = turn->chunk_ < failed_at_;
    }
    turn->held_ = true;
    if (write) Write(turn->chunk_, *turn->output_);
    for (ChunkText& text : *turn->output_)
      text.Clear();
  }

 private:
  // Chunks after the one whose turn it is that may wait as marks of an empty output; one further
  // on waits in its slot.
  static constexpr size_t kEndedMarks = 4096;
  static constexpr uintptr_t kPage = 4096;

  struct Slot {
    ChunkOutput output;
    bool busy = false;     // filled by a chunk and not yet written
    bool waiting = false;  // its chunk has ended before its turn
    size_t chunk = 0;      // the chunk that filled it, while waiting
  };

  void Loop(unsigned k) {
    for (;;) {
      Slot* slot = FreeSlot(k);
      size_t chunk;
      {
        std::lock_guard<std::mutex> lock(taking_);
        bool more = false;
        if (!taken_all_) {
          try {
            more = take_(k);
          } catch (...) {
            Fail(next_, std::current_exception());
          }
        }
        if (!more) {
          taken_all_ = true;
          Release(slot);
          return;
        }
        chunk = next_++;
      }
      ChunkTurn turn(this, chunk, k, &slot->output);
      try {
        work_(k, slot->output, turn);
      } catch (...) {
        Fail(chunk, std::current_exception());
      }
      End(chunk, slot, turn.held_);
    }
  }

  // One of thread k's slots that is not busy, emptied and marked busy; waits for one.
  Slot* FreeSlot(unsigned k) {
    std::unique_lock<std::mutex> lock(mutex_);
    Slot* const first = &slots_[size_t{k} * outputs_per_thread_];
    Slot* free = nullptr;
    changed_.wait(lock, [&] {
      for (size_t i = 0; i < outputs_per_thread_ && free == nullptr; ++i) {
        if (!first[i].busy) free = &first[i];
      }
      return free != nullptr;
    });
    free->busy = true;
    lock.unlock();
    for (ChunkText& text : free->output)
      text.Clear();
    return free;
  }

  void Release(Slot* slot) {
    std::lock_guard<std::mutex> lock(mutex_);
    slot->busy = false;
    changed_.notify_all();
  }

  void Fail(size_t chunk, std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (chunk < failed_at_) {
      failed_at_ = chunk;
      error_ = std::move(error);
    }
  }

  // Writes a chunk's output; a failure stops the writing from that chunk on.
  void Write(size_t chunk, const ChunkOutput& output) {
    try {
      write_(chunk, output);
    } catch (...) {
      Fail(chunk, std::current_exception());
    }
  }

  // A chunk has ended: its output is written now if its turn has come, else left waiting. An
  // empty output waits without its slot, as a mark, so that a thread is held up only by outputs
  // that hold something. Whoever writes a chunk's output also writes the outputs of the chunks
  // after it that are waiting.
  void End(size_t chunk, Slot* slot, bool held) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!held && turn_ != chunk) {
      if (IsEmpty(slot->output) && chunk - turn_ < kEndedMarks) {
        ended_empty_[chunk % kEndedMarks] = true;
        slot->busy = false;  // only this thread waits for its own slots
      } else {
        slot->waiting = true;
        slot->chunk = chunk;
      }
      return;
    }
    const ChunkOutput* output = &slot->output;
    for (;;) {
      const bool write = chunk < failed_at_;
      lock.unlock();
      if (write) Write(chunk, *output);
      lock.lock();
      if (slot != nullptr) slot->busy = false;
      turn_ = chunk + 1;
      chunk = turn_;
      if (ended_empty_[chunk % kEndedMarks]) {
        ended_empty_[chunk % kEndedMarks] = false;
        slot = nullptr;
        output = &empty_output_;
        continue;
      }
      slot = WaitingSlot(chunk);
      if (slot == nullptr) break;
      slot->waiting = false;
      output = &slot->output;
    }
    changed_.notify_all();
  }

  static bool IsEmpty(const ChunkOutput& output) {
    return std::all_of(output.begin(), output.end(), [](const ChunkText& t) { return t.empty(); });
  }

  // The slot whose chunk `chunk` has ended and waits for its turn, or nullptr. Holds mutex_.
  // Every slot is looked at: there are a few per thread, and a map of the waiting chunks would
  // allocate its nodes on the threads.
  Slot* WaitingSlot(size_t chunk) {
    for (Slot& slot : slots_) {
      if (slot.waiting && slot.chunk == chunk) return &slot;
    }
    return nullptr;
  }

  const unsigned threads_;
  // Outputs per thread: the one its chunk fills, and those that wait to be written.
  const size_t outputs_per_thread_;
  const std::function<bool(unsigned)>& take_;
  const std::function<void(unsigned, ChunkOutput&, ChunkTurn&)>& work_;
  const std::function<void(size_t, const ChunkOutput&)>& write_;

  std::mutex taking_;  // guards the two below; take_ runs under it
  size_t next_ = 0;    // the chunk that the next take prepares
  bool taken_all_ = false;

  RoomMemory::Block memory_;  // the rooms of the slots' texts

  std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  std::vector<Slot> slots_;  // outputs_per_thread_ per thread
  // By chunk number modulo kEndedMarks: the chunk has ended with an empty output before its turn.
  std::vector<bool> ended_empty_ = std::vector<bool>(kEndedMarks);
  ChunkOutput empty_output_;                    // what such a chunk writes
  size_t turn_ = 0;                             // the chunk whose output is written next
  size_t failed_at_ = static_cast<size_t>(-1);  // the first chunk that failed
  std::exception_ptr error_;
};

void ChunkTurn::Flush() {
  runner_->Flush(this);
}

void ForEachChunkInOrder(unsigned threads, const std::vector<size_t>& rooms,
                         const std::function<bool(unsigned)>& take,
                         const std::function<void(unsigned, ChunkOutput&, ChunkTurn&)>& work,
                         const std::function<void(size_t, const ChunkOutput&)>& write,
                         size_t outputs) {
  OrderedChunks runner(threads, rooms, take, work, write, outputs);
  runner.Run();
}

}  // namespace dravello
