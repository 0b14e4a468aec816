#include "data/internal/one_pass_load.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/internal/file_descriptor.h"
#include "base/internal/platform.h"
#include "base/threads.h"
#include "data/internal/piece_parser.h"
#include "data/internal/shared_texts.h"
#include "data/internal/text_room.h"

namespace dravello {

namespace {

// Reads [begin, end) of the file to out. Returns false when the file ended early (it shrank while
// it was read); throws FileOpenError for a failed read.
bool ReadRange(int fd, const std::string& file_name, size_t begin, size_t end, char* out) {
  const ptrdiff_t n = platform::ReadFullyAt(fd, out, end - begin, begin);
  if (n < 0) throw FileOpenError(file_name, ErrorText(errno));
  return static_cast<size_t>(n) == end - begin;
}

// A thread's view of a stretch of the file, reused piece after piece: the bytes from file offset
// first() to end(), with the list's padding after them for the splitter.
class FileWindow {
 public:
  // Reads [begin, end) of the file. Returns false when the file ended early; throws as ReadRange.
  bool Read(int fd, const std::string& file_name, size_t begin, size_t end) {
    first_ = begin;
    size_ = 0;
    return ReadOnTo(fd, file_name, end);
  }
  // Makes room for `bytes` bytes, keeping what was read.
  void Reserve(size_t bytes) {
    if (bytes + kReadablePastLine <= capacity_) return;
    const size_t capacity = std::max(bytes + kReadablePastLine, capacity_ * 2);
    auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ != 0) std::memcpy(bigger.get(), bytes_.get(), size_);
    bytes_ = std::move(bigger);
    capacity_ = capacity;
  }
  // Reads on from end() to file offset end, keeping what was read.
  bool ReadOnTo(int fd, const std::string& file_name, size_t end) {
    const size_t need = end - first_;
    Reserve(need);
    if (!ReadRange(fd, file_name, first_ + size_, end, bytes_.get() + size_)) return false;
    size_ = need;
    return true;
  }
  size_t first() const { return first_; }
  size_t end() const { return first_ + size_; }
  // The byte at file offset `offset`, first() <= offset < end() (or up to the padding's end).
  const char* At(size_t offset) const { return bytes_.get() + (offset - first_); }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t capacity_ = 0;
  size_t first_ = 0;
  size_t size_ = 0;
};

// A stretch of a one-pass load's entries in the store that one thread filled with records of
// one piece, in order: `count` entries from first_entry on, the first being the piece's record
// number first_in_piece (counted from 0).
struct Segment {
  size_t piece;
  size_t first_entry;
  size_t count;
  size_t first_in_piece;
  uint64_t rank = 0;  // once the pass is done: the first entry's place among the loaded records
};

// The store's entries of a one-pass load: a stretch appended before the pass, sized from the
// file, handed to the threads a chunk at a time.
class EntryRoom {
 public:
  static constexpr size_t kChunk = 4096;

  EntryRoom(size_t first, size_t count) : end_(first + count), next_(first) {}
  // A chunk of kChunk entries, its first at *at and its end at *limit; false when none is left.
  bool TakeChunk(size_t* at, size_t* limit) {
    const size_t taken = next_.fetch_add(kChunk, std::memory_order_relaxed);
    if (taken >= end_ || end_ - taken < kChunk) return false;
    *at = taken;
    *limit = taken + kChunk;
    return true;
  }
  // Where the entries handed out end.
  size_t UsedEnd() const { return std::min(next_.load(), end_); }

 private:
  size_t end_;
  // Relaxed: it only hands out chunks of entries that never overlap; UsedEnd reads it after the
  // threads have ended.
  std::atomic<size_t> next_;
};

// Where a one-pass load puts its records: the texts' room, the store's entries and the set of
// the texts.
struct PassRooms {
  TextRoom* texts;
  EntryRoom* entries;
  SharedTexts* shared;
};

// What one thread of a one-pass load keeps from piece to piece, on cache lines of its own.
struct alignas(128) PassThread {
  FileWindow window;
  char* out = nullptr;  // the thread's chunk of the text room: next byte and end
  char* limit = nullptr;
  size_t entry = 0;  // the thread's chunk of the entries: next entry and end
  size_t entry_limit = 0;
  std::vector<Segment> segments;  // the stretches of entries it filled
};

// One piece of a one-pass load: a stretch of about chunk_bytes of the file, from the first line
// that starts in it to the end of the line that crosses its end.
struct PassPiece {
  size_t lines = 0;
  // Records before the first line whose BIN lies outside 1 to 999,999, that line's index in the
  // piece (or -1), and the lowest and highest BIN of those records.
  size_t records = 0;
  int64_t bad_line = -1;
  int32_t lowest = BinStore::kSlotCount;
  int32_t highest = 0;
  bool ends_text = false;  // a NUL in the piece ends the text
};

// The first CR or LF (or, with stop_at_nul, NUL) in [from, to) of the window, or to.
size_t FindBreak(const FileWindow& window, size_t from, size_t to, bool stop_at_nul) {
  const char* p = window.At(from);
  for (size_t at = from; at < to; ++at, ++p) {
    const char c = *p;
    if (c == '\n' || c == '\r' || (stop_at_nul && c == '\0')) return at;
  }
  return to;
}

// What ParsePieceText has the parser do with a piece's lines (see ParsePieceLines): count
// them, and stage the records before the first bad line in the thread's chunks of entries, their
// texts in its chunks of room. A line of the BIN of the record before it in the piece replaces
// that record in its entry: lines of one BIN in a row take one entry.
class PassSink {
 public:
  PassSink(size_t c, const PassRooms& rooms, PassThread* thread, BinStore* store,
           const PassPiece& piece)
      : c_(c),
        room_(rooms.texts),
        entries_(rooms.entries),
        shared_(rooms.shared),
        thread_(thread),
        store_(store),
        p_(piece) {}

  void Line(size_t, size_t) { ++p_.lines; }
  bool Storing() const { return p_.bad_line < 0 && room_left_; }
  void BadLine(size_t index) { p_.bad_line = static_cast<int64_t>(index); }
  bool Wanted(int32_t v, size_t) {
    replaces_ = v == last_v_;
    if (replaces_) return true;
    if (thread_->entry == thread_->entry_limit) {
      if (!entries_->TakeChunk(&thread_->entry, &thread_->entry_limit)) {
        thread_->entry = thread_->entry_limit = 0;
        room_left_ = false;
        return false;
      }
      segment_ = kNoSegment;
    }
    if (segment_ == kNoSegment) {
      segment_ = thread_->segments.size();
      thread_->segments.push_back({c_, thread_->entry, 0, p_.records});
    }
    return true;
  }
  char* Room(size_t n) {
    if (static_cast<size_t>(thread_->limit - thread_->out) < n) {
      thread_->out = room_->TakeChunk(n, &thread_->limit);
      if (thread_->out == nullptr) {
        thread_->limit = nullptr;
        room_left_ = false;
      }
    }
    return thread_->out;
  }
  void Took(size_t n) { thread_->out += n; }
  void Record(int32_t v, const char* texts, std::string_view bin) {
    const uint64_t offset = static_cast<uint64_t>(texts - room_->base());
    if (replaces_) {
      store_->StageBulkRecord(last_entry_, offset, bin);
      return;
    }
    last_v_ = v;
    last_entry_ = thread_->entry;
    store_->StageBulkRecord(thread_->entry++, offset, bin);
    ++thread_->segments[segment_].count;
    ++p_.records;
    p_.lowest = std::min(p_.lowest, v);
    p_.highest = std::max(p_.highest, v);
  }

  SharedTexts* Shared() const { return shared_; }

  const PassPiece& piece() const { return p_; }
  bool room_left() const { return room_left_; }

 private:
  static constexpr size_t kNoSegment = static_cast<size_t>(-1);
  size_t c_;
  TextRoom* room_;
  EntryRoom* entries_;
  SharedTexts* shared_;
  PassThread* thread_;
  BinStore* store_;
  // Counted here and stored at the end: neighbouring pieces, parsed at the same time on other
  // threads, share cache lines.
  PassPiece p_;
  bool room_left_ = true;
  size_t segment_ = kNoSegment;  // the piece's last segment in thread->segments
  int32_t last_v_ = 0;           // the BIN of the piece's record before, and its entry
  size_t last_entry_ = 0;
  bool replaces_ = false;  // the record being parsed replaces the one before
};

// Parses the record lines of piece c at [begin, end) of the window (see PassSink). Returns false
// when the room or the entries are used up.
bool ParsePieceText(const FileWindow& window, size_t begin, size_t end, size_t c,
                    const PassRooms& rooms, PassThread* thread, BinStore* store, PassPiece* piece) {
  PassSink sink(c, rooms, thread, store, *piece);
  ParsePieceLines(window.At(window.first()), begin - window.first(), end - window.first(), sink);
  *piece = sink.piece();
  return sink.room_left();
}

// Bytes read past a piece for the line that crosses its end; more when that line is longer.
constexpr size_t kLookAhead = size_t{1} << 10;

// Reads piece c (the file's bytes [c * chunk_bytes, (c + 1) * chunk_bytes), moved to line
// starts as PieceStarts::After moves them) and parses it. A NUL ends the piece's text there;
// the search for the piece's end stops at one too. Returns false when the file ended early or the
// room or the entries are used up.
bool ReadAndParsePiece(int fd, const std::string& file_name, size_t size, size_t chunk_bytes,
                       size_t c, const PassRooms& rooms, PassThread* thread, BinStore* store,
                       PassPiece* piece) {
  const size_t nominal_begin = c * chunk_bytes;
  const size_t nominal_end = std::min(size, nominal_begin + chunk_bytes);
  FileWindow& window = thread->window;
  const size_t first = nominal_begin == 0 ? 0 : nominal_begin - 1;
  if (!window.Read(fd, file_name, first, std::min(size, nominal_end + kLookAhead))) return false;

  // Where the piece begins: just after the first break at or after nominal_begin - 1. Without
  // one before nominal_end - 1, the piece ends where it would begin: it is empty.
  size_t begin = 0;
  if (nominal_begin != 0) {
    const size_t r = FindBreak(window, first, nominal_end - 1, false);
    if (r >= nominal_end - 1) return true;
    begin = r + 1;
    if (*window.At(r) == '\r' && r + 1 < size && *window.At(r + 1) == '\n') ++begin;
  }
  // Where it ends: where the next piece begins, or at the first NUL before that.
  size_t end = size;
  if (nominal_end != size) {
    size_t from = nominal_end - 1;
    for (;;) {
      const size_t r = FindBreak(window, from, window.end(), true);
      if (r < window.end()) {
        if (*window.At(r) == '\0') {
          end = r;
          piece->ends_text = true;
        } else if (*window.At(r) == '\r' && r + 1 < size) {
          if (r + 1 == window.end() && !window.ReadOnTo(fd, file_name, r + 2)) return false;
          end = *window.At(r + 1) == '\n' ? r + 2 : r + 1;
        } else {
          end = r + 1;
        }
        break;
      }
      if (window.end() == size) break;
      from = window.end();
      const size_t more = std::max(kLookAhead, window.end() - window.first());
      if (!window.ReadOnTo(fd, file_name, std::min(size, window.end() + more))) return false;
    }
  }
  if (const void* nul = std::memchr(window.At(begin), '\0', end - begin)) {
    end = begin + static_cast<size_t>(static_cast<const char*>(nul) - window.At(begin));
    piece->ends_text = true;
  }
  return ParsePieceText(window, begin, end, c, rooms, thread, store, piece);
}

// A one-time signal between threads: Wait returns once Raise has been called.
class Signal {
 public:
  void Raise() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      raised_ = true;
    }
    raised_cv_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    raised_cv_.wait(lock, [this] { return raised_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable raised_cv_;
  bool raised_ = false;
};

// The records of the file at file_name as LoadBinFile stores them, read and parsed piece by
// piece in one pass on every thread, without keeping the text (LoadRecordsInOnePass).
//
// The threads take the pieces in order, and fill the store's entries as they go: no pass counts
// the records first. Which of two records for one BIN is the later, and which records lie before
// the first bad line or NUL, is known once every piece is parsed (AddUp); only then are the
// slots claimed (ClaimSlots).
class OnePassLoad {
 public:
  OnePassLoad(const std::string& file_name, BinStore& store, size_t size, size_t chunk_bytes,
              unsigned threads, int fd);
  OnePassLoad(const OnePassLoad&) = delete;
  OnePassLoad& operator=(const OnePassLoad&) = delete;

  // False when the file is too large for the room's offsets and the entries' indexes.
  bool Fits() const { return fits_; }
  // Runs the pass; the number of lines, or nothing when the caller is to load otherwise.
  std::optional<size_t> Run();

 private:
  // A thread's part: parses pieces while there are any, waits for the last to end, then claims
  // the slots of segments while there are any.
  void Work(unsigned k);
  void ParsePiece(size_t c, PassThread* thread);
  // Once every piece is parsed: sums the pieces up to the first that ends the text or holds a
  // bad line, and orders the segments of their records by entry, each with its rank.
  void AddUp();
  void ClaimSlots();
  // The rank of an entry a slot holds (AddUp's segments; 0 for records before the load).
  uint64_t RankOf(size_t entry) const;
  void Fail(std::exception_ptr e);
  // Ends the load of a pass that claimed its slots.
  size_t Finish();

  const std::string& file_name_;
  BinStore& store_;
  int fd_;
  size_t size_;
  size_t chunk_bytes_;
  size_t count_;  // pieces
  unsigned threads_;
  bool fits_ = false;
  std::vector<PassPiece> pieces_;
  std::vector<PassThread> state_;
  std::optional<TextRoom> room_;
  size_t first_entry_ = 0;
  std::optional<EntryRoom> entries_;

  // Pieces after the first that holds a NUL or a bad line are not needed: they are not read.
  // last_needed_ and gave_up_ are relaxed in the threads: they only spare work whose result
  // would be dropped, and a thread that sees them late only parses a piece more. AddUp reads
  // them after pieces_done_ has ordered every piece's work before it.
  std::atomic<size_t> last_needed_;
  std::atomic<bool> gave_up_{false};  // the file ended early, or the room is used up
  std::exception_ptr error_;          // the first error of a piece
  // Which thread keeps its error (exchange: one does); error_ is read after the threads end.
  std::atomic<bool> error_set_{false};
  // The next piece and the next segment to take: relaxed, as they only hand each to one thread.
  std::atomic<size_t> next_{0};
  // Each thread's increment releases what it wrote for its pieces (pieces_, its segments, the
  // entries and texts); the last increment, which acquires every earlier one, runs AddUp on
  // all of it. added_up_ then publishes AddUp's results to the claiming threads.
  std::atomic<size_t> pieces_done_{0};
  std::atomic<size_t> next_segment_{0};
  Signal all_made_;
  Signal added_up_;

  // What the pass adds up to, worked out by the thread that ends it.
  size_t line_count_ = 0;
  size_t record_count_ = 0;
  int64_t bad_line_ = -1;
  int32_t lowest_ = BinStore::kSlotCount;
  int32_t highest_ = 0;
  std::vector<Segment> segments_;
  std::vector<size_t> filled_;  // per segment: records stored in slots that were empty
  bool claim_ = false;          // the pass is complete and its records are stored
};

OnePassLoad::OnePassLoad(const std::string& file_name, BinStore& store, size_t size,
                         size_t chunk_bytes, unsigned threads, int fd)
    : file_name_(file_name),
      store_(store),
      fd_(fd),
      size_(size),
      chunk_bytes_(chunk_bytes),
      // An empty file has one piece, with no line.
      count_(size == 0 ? 1 : (size - 1) / chunk_bytes + 1),
      threads_(static_cast<unsigned>(std::clamp<size_t>(count_, 1, threads))),
      pieces_(count_),
      state_(threads_),
      last_needed_(count_) {
  // Each thread's buffers are made here: a thread that allocates nothing starts and ends faster.
  for (PassThread& thread : state_) {
    thread.window.Reserve(chunk_bytes + kLookAhead + 1);
    thread.segments.reserve(count_ / threads_ + 64);
  }
  // Room from the file's size. A record line takes two bytes or more, a break included, and its
  // texts at most its bytes, a header and the separators (20 bytes in all for the shortest).
  // Small files get room for the worst case; larger ones for records of 40 bytes or more (lines
  // of one BIN in a row take one entry), or texts that are mostly alike, as in any real file:
  // entries and texts then take less than twice the file. A file that needs more is loaded
  // whole instead, its records bounded by the slots.
  constexpr size_t kSmallFile = size_t{4} << 20;
  const size_t slack = size_t{threads_ + 1} * 2;
  const size_t entry_count =
      (size <= kSmallFile ? size / 2 + 1 : size / 40) + slack * EntryRoom::kChunk;
  const size_t room_bytes =
      (size <= kSmallFile ? size * 10 : size + size / 2) + slack * TextRoom::kChunk;
  // Staged texts are named by 48-bit offsets, records by 32-bit indexes.
  fits_ = room_bytes < (uint64_t{1} << BinStore::kStagedOffsetBits) &&
          store.RecordEntries() + entry_count < 0xffffffffu;
  if (!fits_) return;
  room_.emplace(room_bytes);
  first_entry_ = store.AppendBulkRecords(entry_count, BinStore::kSlotCount, 0);
  entries_.emplace(first_entry_, entry_count);
}

std::optional<size_t> OnePassLoad::Run() {
  // The threads start work once every thread is made (task 0 runs on this thread after that):
  // memory the first ones touch would otherwise hold up the making of the others. A thread that
  // starts late finds no piece left, and one that starts only after task 0 has ended does not
  // run (RunWithHelpers): the pass ends without them.
  RunWithHelpers(threads_, [this](unsigned k) { Work(k); });
  if (!claim_) {
    store_.EndBulkRecords(first_entry_, BinStore::kSlotCount, 0);
    if (error_) std::rethrow_exception(error_);
    return std::nullopt;
  }
  return Finish();
}

void OnePassLoad::Work(unsigned k) {
  if (k == 0) {
    all_made_.Raise();
  } else {
    all_made_.Wait();
  }
  // The slots are first needed once every piece is parsed: two threads make their pages present
  // first, side by side with the others' parsing, instead of this thread before the pass.
  if (threads_ >= 3 && k + 2 >= threads_) store_.TouchSlots(threads_ - 1 - k, 2);
  PassThread& thread = state_[k];
  for (size_t c = next_.fetch_add(1, std::memory_order_relaxed); c < count_;
       c = next_.fetch_add(1, std::memory_order_relaxed)) {
    if (c <= last_needed_.load(std::memory_order_relaxed) &&
        !gave_up_.load(std::memory_order_relaxed)) {
      ParsePiece(c, &thread);
    }
    if (pieces_done_.fetch_add(1, std::memory_order_acq_rel) + 1 == count_) {
      try {
        AddUp();
      } catch (...) {
        claim_ = false;
        Fail(std::current_exception());
      }
      added_up_.Raise();
    }
  }
  added_up_.Wait();
  if (claim_) ClaimSlots();
}

void OnePassLoad::ParsePiece(size_t c, PassThread* thread) {
  PassPiece& piece = pieces_[c];
  try {
    // The record texts are copied, not looked up in a set of all the texts (SharedTexts): the
    // set saved a fifth of the real data's size in memory but made its load half as long
    // again, and nothing where texts differ from line to line.
    const PassRooms rooms{&*room_, &*entries_, nullptr};
    if (!ReadAndParsePiece(fd_, file_name_, size_, chunk_bytes_, c, rooms, thread, &store_,
                           &piece)) {
      gave_up_.store(true, std::memory_order_relaxed);
    } else if (piece.ends_text || piece.bad_line >= 0) {
      size_t seen = last_needed_.load(std::memory_order_relaxed);
      while (c < seen && !last_needed_.compare_exchange_weak(seen, c)) {
      }
    }
  } catch (...) {
    Fail(std::current_exception());
  }
}

void OnePassLoad::AddUp() {
  // The file changed its size while it was read: the caller reads it once more.
  platform::FileStatus info;
  if (gave_up_.load() || platform::StatusOf(fd_, &info) != 0 ||
      static_cast<size_t>(info.size) != size_) {
    return;
  }
  const size_t stored = std::min(last_needed_.load() + 1, count_);
  std::vector<uint64_t> first_rank(stored);  // each piece's first record's rank
  for (size_t c = 0; c < stored; ++c) {
    const PassPiece& piece = pieces_[c];
    first_rank[c] = 1 + record_count_;  // rank 0: the records before the load
    record_count_ += piece.records;
    if (piece.records != 0) {
      lowest_ = std::min(lowest_, piece.lowest);
      highest_ = std::max(highest_, piece.highest);
    }
    if (piece.bad_line >= 0) bad_line_ = static_cast<int64_t>(line_count_) + piece.bad_line;
    line_count_ += piece.lines;
  }
  for (const PassThread& thread : state_) {
    for (const Segment& s : thread.segments) {
      if (s.piece < stored) segments_.push_back(s);
    }
  }
  for (Segment& s : segments_)
    s.rank = first_rank[s.piece] + s.first_in_piece;
  std::sort(segments_.begin(), segments_.end(),
            [](const Segment& a, const Segment& b) { return a.first_entry < b.first_entry; });
  filled_.assign(segments_.size(), 0);
  claim_ = true;
}

uint64_t OnePassLoad::RankOf(size_t entry) const {
  if (entry < first_entry_) return 0;
  const auto after = std::upper_bound(segments_.begin(), segments_.end(), entry,
                                      [](size_t e, const Segment& s) { return e < s.first_entry; });
  const Segment& s = *(after - 1);
  return s.rank + (entry - s.first_entry);
}

void OnePassLoad::ClaimSlots() {
  const char* const base = room_->base();
  const auto rank_of = [this](size_t entry) { return RankOf(entry); };
  for (size_t i = next_segment_.fetch_add(1, std::memory_order_relaxed); i < segments_.size();
       i = next_segment_.fetch_add(1, std::memory_order_relaxed)) {
    const Segment& s = segments_[i];
    size_t claimed = 0;
    for (size_t r = 0; r < s.count; ++r) {
      const size_t entry = s.first_entry + r;
      const int32_t v = store_.SettleBulkRecord(entry, base);
      if (store_.ClaimSlotInOrder(v, entry, s.rank + r, rank_of)) ++claimed;
    }
    filled_[i] = claimed;
  }
}

void OnePassLoad::Fail(std::exception_ptr e) {
  if (!error_set_.exchange(true)) error_ = e;
  gave_up_.store(true, std::memory_order_relaxed);
}

size_t OnePassLoad::Finish() {
  if (record_count_ != 0) store_.AdoptTextBlock(room_->Release());
  store_.EndBulkRecords(record_count_ == 0 ? first_entry_ : entries_->UsedEnd(), lowest_, highest_);
  size_t filled_total = 0;
  for (const size_t f : filled_)
    filled_total += f;
  store_.FinishBulk(filled_total);
  const bool none = record_count_ == 0;
  store_.SetLowestBin(none ? kLowestBinWhileLoading : lowest_);
  store_.SetHighestBin(none ? kHighestBinOfEmptyStore : highest_);
  if (bad_line_ >= 0) throw RangeError(bad_line_ + 1);
  return line_count_;
}

}  // namespace

std::optional<size_t> LoadRecordsInOnePass(const std::string& file_name, BinStore& store,
                                           const ParallelLoadOptions& options) {
  Fd fd(platform::OpenForReading(file_name));
  platform::FileStatus info;
  if (fd.get() < 0 || platform::StatusOf(fd.get(), &info) != 0 || !info.is_regular ||
      static_cast<size_t>(info.size) < options.min_parallel_bytes) {
    return std::nullopt;
  }
  // Pieces of about chunk_bytes each, or 64 KB: a piece read by one call stays in the processor's
  // cache while it is parsed.
  const size_t chunk_bytes =
      std::max<size_t>(options.chunk_bytes != 0 ? options.chunk_bytes : size_t{64} << 10, 1);
  OnePassLoad load(file_name, store, static_cast<size_t>(info.size), chunk_bytes,
                   std::max(1u, options.threads), fd.get());
  if (!load.Fits()) return std::nullopt;
  return load.Run();
}

}  // namespace dravello
