#include "data/internal/whole_text_load.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/internal/file_descriptor.h"
#include "base/internal/platform.h"
#include "base/threads.h"
#include "base/zeroed_buffer.h"
#include "data/bin_loader.h"
#include "data/internal/last_records.h"
#include "data/internal/piece_parser.h"
#include "data/line_index.h"

namespace dravello {

// The parallel loader builds a PlainDisplayList's buffer and line entries itself and hands them
// over whole.
struct PlainDisplayListAccess {
  static constexpr size_t kPadding = PlainDisplayList::kPadding;
  static_assert(kPadding >= kReadablePastLine, "the parser reads lines in place");

  // text: capacity + kPadding bytes, the lines' bytes in [0, size); entries as the list keeps
  // them (empty for no line).
  static void Adopt(PlainDisplayList& list, std::unique_ptr<char[]> text, size_t size,
                    size_t capacity, LineIndex entries) {
    list.text_ = std::move(text);
    list.size_ = size;
    list.capacity_ = capacity;
    list.entries_ = std::move(entries);
  }
};

namespace {

// Makes the pages of fresh memory present by writing to each. Several threads that touch their
// own parts of a buffer so take its page faults side by side, which here is much cheaper than
// asking the system to populate the parts.
void TouchPages(char* p, size_t n) {
  constexpr size_t kPage = 4096;
  for (size_t i = 0; i < n; i += kPage)
    p[i] = 0;
}

// Runs work(c, k) for every piece c in [0, count) on up to `threads` threads, k being the
// thread's number (0 to threads - 1), each thread taking the next piece not yet taken; a thread
// that starts only once every piece is done takes none (RunWithHelpers).
template <typename Work>
void ForEachPieceOnThread(size_t count, unsigned threads, Work&& work) {
  // Relaxed: the counter only hands each piece to one thread; what the pieces hold is published
  // by the runner's start and end.
  std::atomic<size_t> next{0};
  const unsigned n = static_cast<unsigned>(std::min<size_t>(threads, count));
  RunWithHelpers(n, [&](unsigned k) {
    for (size_t c = next.fetch_add(1, std::memory_order_relaxed); c < count;
         c = next.fetch_add(1, std::memory_order_relaxed)) {
      work(c, k);
    }
  });
}

// Runs work(c) for every piece c in [0, count) on up to `threads` threads.
template <typename Work>
void ForEachPiece(size_t count, unsigned threads, Work&& work) {
  ForEachPieceOnThread(count, threads, [&work](size_t c, unsigned) { work(c); });
}

// One piece of the text: whole lines, from a line start to just after a break or to the end of
// the text.
struct Piece {
  size_t begin = 0;
  size_t end = 0;
  size_t lines = 0;
  size_t last_end = 0;  // where the last line ends, before its break
  // Record lines before the first line whose BIN lies outside 1 to 999,999, that line's index in
  // the piece (or -1), and the lowest and highest BIN of those records.
  size_t records = 0;
  int64_t bad_line = -1;
  int32_t lowest = BinStore::kSlotCount;
  int32_t highest = 0;
  size_t filled = 0;  // records stored in slots that were empty
  // The piece's line entries in groups of the line index that the piece does not hold whole,
  // with their indexes, in order; and the groups it holds whole that are too wide for the short
  // form, kGroup entries each. Both are set in the index once every piece is stored.
  std::array<std::pair<size_t, uint64_t>, 2 * LineIndex::kGroup> edge;
  size_t edge_count = 0;
  std::vector<size_t> wide_groups;
  std::vector<uint64_t> wide;
};

// Calls line(begin, end) with the offsets of each line of the piece in the text, in order.
template <typename Line>
void ForEachPieceLine(const char* text, const Piece& piece, Line&& line) {
  ForEachLineIn(text, piece.begin, piece.end, line);
}

// Sets the line entries of one piece in the line index, a group at a time.
class PieceEntries {
 public:
  static constexpr size_t kGroup = LineIndex::kGroup;

  // For a piece whose first line is the list's line first_line.
  PieceEntries(LineIndex* index, Piece* piece, size_t first_line)
      : index_(index),
        piece_(piece),
        next_(first_line),
        inside_begin_((first_line + kGroup - 1) / kGroup * kGroup),
        inside_end_((first_line + piece->lines) / kGroup * kGroup) {}

  // Sets the piece's next entry.
  void Add(uint64_t entry) {
    const size_t i = next_++;
    if (i < inside_begin_ || i >= inside_end_) {
      piece_->edge[piece_->edge_count++] = {i, entry};
      return;
    }
    group_[i % kGroup] = entry;
    if (i % kGroup == kGroup - 1 && !index_->SetGroup(i / kGroup, group_, kGroup)) {
      piece_->wide_groups.push_back(i / kGroup);
      piece_->wide.insert(piece_->wide.end(), group_, group_ + kGroup);
    }
  }

 private:
  LineIndex* index_;
  Piece* piece_;
  size_t next_;
  size_t inside_begin_;  // the groups that lie wholly in the piece
  size_t inside_end_;
  uint64_t group_[kGroup];
};

// Sets the entries that the pieces left (Piece::edge, Piece::wide) and the last one, the end of
// the last line, in the index of line_count + 1 entries.
void SetLeftEntries(const std::vector<Piece>& pieces, size_t line_count, uint64_t last,
                    LineIndex* index) {
  constexpr size_t kGroup = LineIndex::kGroup;
  uint64_t group[kGroup];
  const auto put = [&](size_t i, uint64_t entry) {
    group[i % kGroup] = entry;
    if (i % kGroup != kGroup - 1 && i != line_count) return;
    if (!index->SetGroup(i / kGroup, group, i % kGroup + 1)) {
      index->SetWideGroup(i / kGroup, group, i % kGroup + 1);
    }
  };
  for (const Piece& piece : pieces) {
    for (size_t k = 0; k < piece.edge_count; ++k)
      put(piece.edge[k].first, piece.edge[k].second);
    for (size_t k = 0; k < piece.wide_groups.size(); ++k)
      index->SetWideGroup(piece.wide_groups[k], piece.wide.data() + k * kGroup, kGroup);
  }
  put(line_count, last);
}

// Calls record(begin, v) for each record line of the piece before its first bad line, begin
// being where the line starts in the text and v its BIN value.
template <typename Record>
void ForEachStoredRecord(const char* text, const Piece& piece, Record&& record) {
  const size_t stop = piece.bad_line >= 0 ? static_cast<size_t>(piece.bad_line) : piece.lines;
  size_t i = 0;
  ForEachPieceLine(text, piece, [&](size_t begin, size_t end) {
    if (i++ >= stop) return;
    const int64_t value = RecordLineValue(std::string_view(text + begin, end - begin));
    if (value != 0) record(begin, static_cast<int32_t>(value));
  });
}

// Counts the piece's lines and record lines and finds its first bad line.
void ScanPiece(const char* text, Piece* piece) {
  Piece& p = *piece;
  ForEachPieceLine(text, p, [&](size_t begin, size_t end) {
    const size_t index = p.lines++;
    p.last_end = end;
    if (p.bad_line >= 0) return;
    const RecordLineParts record_line =
        SplitRecordLine(std::string_view(text + begin, end - begin));
    const int64_t value = record_line.value;
    if (value == 0) return;
    if (value < 1 || value >= BinStore::kSlotCount) {
      p.bad_line = static_cast<int64_t>(index);
      return;
    }
    const int32_t v = static_cast<int32_t>(value);
    ++p.records;
    p.lowest = std::min(p.lowest, v);
    p.highest = std::max(p.highest, v);
  });
}

// What StorePiece has the parser do with a piece's lines (see ParsePieceLines): set them as
// list entries (start << 2 | the length of the break before) through entries (unless null), the
// first with first_gap, and store the record lines before line `stop` in the store's entries from
// first_record on, their texts at room (see RoomOf); with `last`, only the last line of each BIN.
class StoreSink {
 public:
  StoreSink(Piece* piece, PieceEntries* entries, uint64_t first_gap, size_t stop,
            size_t first_record, char* room, SharedTexts* shared, const LastRecords* last,
            BinStore* store)
      : piece_(piece),
        entries_(entries),
        previous_end_(piece->begin - first_gap),
        stop_(stop),
        index_(first_record),
        out_(room),
        shared_(shared),
        last_(last),
        store_(store) {}

  void Line(size_t begin, size_t end) {
    if (entries_ != nullptr) entries_->Add((uint64_t{begin} << 2) | (begin - previous_end_));
    previous_end_ = end;
    ++lines_;
  }
  bool Storing() const { return lines_ <= stop_; }
  void BadLine(size_t) {}  // lines from the first bad one on are not stored
  bool Wanted(int32_t v, size_t begin) const {
    return last_ == nullptr || last_->IsLast(v, begin + 1);
  }
  // Every line of a piece has the list's padding, or more text, after it, and the piece's room
  // is enough for its records.
  char* Room(size_t) const { return out_; }
  void Took(size_t n) { out_ += n; }
  SharedTexts* Shared() const { return shared_; }
  void Record(int32_t v, const char* texts, std::string_view bin) {
    store_->FillBulkRecord(index_, texts, bin);
    if (store_->ClaimSlot(v, index_)) ++piece_->filled;
    ++index_;
  }

 private:
  Piece* piece_;
  PieceEntries* entries_;
  size_t previous_end_;
  size_t lines_ = 0;
  size_t stop_;
  size_t index_;
  char* out_;
  SharedTexts* shared_;
  const LastRecords* last_;
  BinStore* store_;
};

// Sets the piece's lines as list entries through entries (unless null), the first with
// first_gap, and, when store_records, stores its record lines before its first bad line in the
// store's entries from first_record on, their texts at room (see RoomOf). With `last`, only the
// last line of each BIN is stored.
void StorePiece(const char* text, Piece* piece, PieceEntries* entries, uint64_t first_gap,
                bool store_records, size_t first_record, char* room, SharedTexts* shared,
                const LastRecords* last, BinStore* store) {
  const size_t stop = !store_records         ? 0
                      : piece->bad_line >= 0 ? static_cast<size_t>(piece->bad_line)
                                             : piece->lines;
  StoreSink sink(piece, entries, first_gap, stop, first_record, room, shared, last, store);
  ParsePieceLines(text, piece->begin, piece->end, sink);
}

// What the pieces add up to once each has been scanned.
struct PieceTotals {
  size_t line_count = 0;
  size_t record_count = 0;   // records of the stored pieces
  size_t stored_pieces = 0;  // pieces whose records are stored: up to the first bad line
  int64_t bad_line = -1;     // index of the first bad line in the text, or -1
  int32_t lowest = BinStore::kSlotCount;  // the stored records' lowest and highest BIN
  int32_t highest = 0;
  std::vector<size_t> first_line;    // lines before each piece
  std::vector<size_t> first_record;  // stored records before each piece
};

PieceTotals SumPieces(const std::vector<Piece>& pieces) {
  PieceTotals t;
  t.stored_pieces = pieces.size();
  t.first_line.resize(pieces.size());
  t.first_record.resize(pieces.size());
  for (size_t c = 0; c < pieces.size(); ++c) {
    t.first_line[c] = t.line_count;
    t.first_record[c] = t.record_count;
    t.line_count += pieces[c].lines;
    if (c >= t.stored_pieces) continue;
    t.record_count += pieces[c].records;
    if (pieces[c].records != 0) {
      t.lowest = std::min(t.lowest, pieces[c].lowest);
      t.highest = std::max(t.highest, pieces[c].highest);
    }
    if (pieces[c].bad_line >= 0) {
      t.stored_pieces = c + 1;
      t.bad_line = static_cast<int64_t>(t.first_line[c]) + pieces[c].bad_line;
    }
  }
  return t;
}

// Ends a bulk load of the stored pieces: the record count and the bounds.
void FinishPieces(const std::vector<Piece>& pieces, const PieceTotals& totals, BinStore* store) {
  size_t filled = 0;
  for (size_t c = 0; c < totals.stored_pieces; ++c)
    filled += pieces[c].filled;
  store->FinishBulk(filled);
  const bool none = totals.record_count == 0;
  store->SetLowestBin(none ? kLowestBinWhileLoading : totals.lowest);
  store->SetHighestBin(none ? kHighestBinOfEmptyStore : totals.highest);
}

// Room for the texts of the stored pieces' records, owned by the store from the start: piece c's
// room starts at RoomOf(piece c, c, totals). The texts of a record are no longer than its line
// and the stored form's separators, so each piece's bytes and a header and the separators per
// record are room enough; pages never written are never touched. Null without records.
constexpr size_t kRoomSlack = kRecordTextSlack + 16;
constexpr size_t kRoomPerRecord = kRecordTextsHeader + kStoredSeparators;
char* RoomForTexts(const std::vector<Piece>& pieces, const PieceTotals& totals, BinStore* store) {
  if (totals.record_count == 0) return nullptr;
  auto block = std::make_unique_for_overwrite<char[]>(pieces[totals.stored_pieces - 1].end +
                                                      totals.record_count * kRoomPerRecord +
                                                      totals.stored_pieces * kRoomSlack);
  char* const texts = block.get();
  store->AdoptTextBlock(std::move(block));
  return texts;
}
inline size_t RoomOf(const Piece& piece, size_t c, const PieceTotals& totals) {
  return piece.begin + totals.first_record[c] * kRoomPerRecord + c * kRoomSlack;
}

// Where the piece that starts at or after `from` begins: just after the first line break at or
// after from - 1 (from >= 1), or `end` when no line starts there. Searches for LF and CR remember
// their last result, as `from` only grows.
class PieceStarts {
 public:
  PieceStarts(const char* text, size_t end) : text_(text), end_(end) {}

  size_t After(size_t from) {
    const size_t r = std::min(Next('\n', from - 1, &lf_), Next('\r', from - 1, &cr_));
    if (r >= end_) return end_;
    if (text_[r] == '\r' && r + 1 < end_ && text_[r + 1] == '\n') return r + 2;
    return r + 1;
  }

 private:
  static constexpr size_t kUnknown = static_cast<size_t>(-1);
  size_t Next(char c, size_t from, size_t* cache) {
    if (*cache != kUnknown && *cache >= from) return *cache;
    const void* hit = std::memchr(text_ + from, c, end_ - from);
    *cache = hit == nullptr ? end_ : static_cast<size_t>(static_cast<const char*>(hit) - text_);
    return *cache;
  }

  const char* text_;
  size_t end_;
  size_t lf_ = kUnknown;
  size_t cr_ = kUnknown;
};

// A file's text, read whole: its bytes up to the first NUL, or to the end, in a buffer of
// capacity + the list's padding bytes.
struct WholeText {
  std::unique_ptr<char[]> bytes;
  size_t capacity = 0;
  size_t end = 0;
};

// Reads the stretch [begin, end) of the file into text at the same offsets, step by step, and
// stops at the first NUL it meets (lowering *first_nul to it), or as soon as one is known before
// the step it would read next. Returns 0, or the errno of a failed read; *short_read is set when
// the file ended before `end`. first_nul is read and lowered relaxed (see ReadWholeText).
int ReadStretch(int fd, char* text, size_t begin, size_t end, std::atomic<size_t>* first_nul,
                char* short_read) {
  constexpr size_t kStep = size_t{1} << 20;
  for (size_t at = begin; at < end;) {
    if (first_nul->load(std::memory_order_relaxed) < at) return 0;
    const size_t step_end = std::min(end, at + kStep);
    TouchPages(text + at, step_end - at);
    const ptrdiff_t n = platform::ReadFullyAt(fd, text + at, step_end - at, at);
    if (n < 0) return errno;
    if (static_cast<size_t>(n) < step_end - at) {
      *short_read = 1;
      return 0;
    }
    if (const void* nul = std::memchr(text + at, '\0', step_end - at)) {
      const size_t q = static_cast<size_t>(static_cast<const char*>(nul) - text);
      size_t seen = first_nul->load(std::memory_order_relaxed);
      while (q < seen && !first_nul->compare_exchange_weak(seen, q)) {
      }
      return 0;
    }
    at = step_end;
  }
  return 0;
}

// True when the file has no byte at offset `size`; throws FileOpenError for a failed read.
bool EndsAt(int fd, size_t size, const std::string& file_name) {
  char probe;
  const ptrdiff_t more = platform::ReadAt(fd, &probe, 1, size);
  if (more < 0) throw FileOpenError(file_name, ErrorText(errno));
  return more == 0;
}

// Reads the file on up to `threads` threads into *text. Returns false when LoadBinFile is to
// read it instead: what cannot be read here in one go (errors of opening included), a file
// smaller than options.min_parallel_bytes, or one that changed its size while it was read.
// Throws FileOpenError for a failed read.
bool ReadWholeText(const std::string& file_name, const ParallelLoadOptions& options,
                   unsigned threads, WholeText* text) {
  Fd fd(platform::OpenForReading(file_name));
  platform::FileStatus info;
  if (fd.get() < 0 || platform::StatusOf(fd.get(), &info) != 0 || !info.is_regular ||
      static_cast<size_t>(info.size) < options.min_parallel_bytes) {
    return false;
  }
  const size_t size = static_cast<size_t>(info.size);
  // The list's buffer as its own reading makes it: one byte more than the file, and padding.
  text->capacity = std::max<size_t>(size + 1, 1 << 16);
  text->bytes =
      std::make_unique_for_overwrite<char[]>(text->capacity + PlainDisplayListAccess::kPadding);
  platform::AdviseHugePages(text->bytes.get(), text->capacity);

  // Each thread reads one stretch of the file: a megabyte or more, or, with small pieces
  // asked for, as much as a piece.
  const size_t stretch = options.chunk_bytes != 0 ? options.chunk_bytes : size_t{1} << 20;
  const unsigned readers = static_cast<unsigned>(std::clamp<size_t>(size / stretch, 1, threads));
  std::vector<int> read_error(readers, 0);
  std::vector<char> short_read(readers, 0);
  // A NUL ends the text: each reader reads its stretch step by step and stops at the first NUL
  // it meets, or as soon as one is known before the step it would read next. Relaxed in the
  // readers: the value only lowers, the lowest wins in any order, and a reader that sees it late
  // only reads more than it needs; the final value is read after the readers have ended.
  std::atomic<size_t> first_nul{size};
  RunOnThreads(readers, [&](unsigned k) {
    const size_t begin = size / readers * k;
    const size_t end = k + 1 == readers ? size : size / readers * (k + 1);
    read_error[k] =
        ReadStretch(fd.get(), text->bytes.get(), begin, end, &first_nul, &short_read[k]);
  });
  for (const int error : read_error) {
    if (error != 0) throw FileOpenError(file_name, ErrorText(error));
  }
  // The file changed its size while it was read: it is read once more as a whole.
  if (!EndsAt(fd.get(), size, file_name) ||
      std::find(short_read.begin(), short_read.end(), 1) != short_read.end()) {
    text->bytes.reset();
    return false;
  }
  text->end = first_nul.load();
  return true;
}

// Pieces of about chunk_bytes each (0: a few per thread) of the text's first `end` bytes, every
// one starting where a line starts.
std::vector<Piece> MarkPieces(const char* text, size_t end, size_t chunk_bytes, unsigned threads) {
  if (chunk_bytes == 0) chunk_bytes = std::max<size_t>(end / (size_t{threads} * 4) + 1, 4096);
  std::vector<Piece> pieces;
  PieceStarts starts(text, end);
  size_t begin = 0;
  while (begin < end) {
    const size_t wanted = std::max(begin + chunk_bytes, begin + 1);
    const size_t piece_end = wanted >= end ? end : starts.After(wanted);
    Piece& piece = pieces.emplace_back();
    piece.begin = begin;
    piece.end = piece_end;
    begin = piece_end;
  }
  return pieces;
}

// With more records than the store has slots, some lines are followed by a later one of their
// BIN: only the last of each BIN is to be stored. Finds them, sets each stored piece's records
// to those it will store, and returns them; null when every record is to be stored.
std::unique_ptr<LastRecords> FindLastRecords(const char* text, std::vector<Piece>* pieces,
                                             PieceTotals* totals, unsigned threads) {
  if (totals->record_count <= static_cast<size_t>(BinStore::kSlotCount)) return nullptr;
  auto last = std::make_unique<LastRecords>();
  const size_t stored = totals->stored_pieces;
  ForEachPiece(stored, threads, [&](size_t c) {
    ForEachStoredRecord(text, (*pieces)[c],
                        [&](size_t begin, int32_t v) { last->Add(v, begin + 1); });
  });
  ForEachPiece(stored, threads, [&](size_t c) {
    Piece& piece = (*pieces)[c];
    size_t records = 0;
    ForEachStoredRecord(text, piece, [&](size_t begin, int32_t v) {
      if (last->IsLast(v, begin + 1)) ++records;
    });
    piece.records = records;
  });
  *totals = SumPieces(*pieces);
  return last;
}

// The list's line entries for line_count lines, their pages made present on all threads first.
LineIndex MakeLineIndex(size_t line_count, unsigned threads) {
  LineIndex index;
  if (line_count == 0) return index;
  index.Allocate(line_count + 1);
  char* const raw = index.ShortBytes();
  const size_t bytes = index.ShortByteCount();
  platform::AdviseHugePages(raw, bytes);
  const size_t slices = std::min<size_t>(threads, bytes >> 16) + 1;
  ForEachPiece(slices, threads,
               [&](size_t k) { TouchPages(raw + bytes / slices * k, bytes / slices); });
  return index;
}

// Loads a text read whole into the store and, unless list is null, the list. Returns the number
// of lines.
size_t LoadText(WholeText text, PlainDisplayList* list, BinStore& store, size_t chunk_bytes,
                unsigned threads) {
  const char* const base = text.bytes.get();
  std::vector<Piece> pieces = MarkPieces(base, text.end, chunk_bytes, threads);
  ForEachPiece(pieces.size(), threads, [&](size_t c) { ScanPiece(base, &pieces[c]); });
  PieceTotals totals = SumPieces(pieces);
  const std::unique_ptr<LastRecords> last = FindLastRecords(base, &pieces, &totals, threads);
  const size_t line_count = totals.line_count;

  LineIndex entries = list != nullptr ? MakeLineIndex(line_count, threads) : LineIndex();
  const size_t first_index =
      store.AppendBulkRecords(totals.record_count, totals.lowest, totals.highest);
  char* const texts = RoomForTexts(pieces, totals, &store);
  std::optional<SharedTexts> shared;
  if (texts != nullptr) {
    // Most records take the texts of one of the last few records (RecentRests), and the set
    // holds those of the others.
    shared.emplace(texts, totals.record_count / 4);
    ForEachPiece(threads, threads, [&](size_t k) { shared->TouchPart(k, threads); });
  }
  ForEachPiece(pieces.size(), threads, [&](size_t c) {
    Piece& piece = pieces[c];
    const uint64_t first_gap = c == 0 ? 0 : piece.begin - pieces[c - 1].last_end;
    const bool store_records = c < totals.stored_pieces && piece.records != 0;
    std::optional<PieceEntries> piece_entries;
    if (list != nullptr) piece_entries.emplace(&entries, &piece, totals.first_line[c]);
    StorePiece(base, &piece, piece_entries ? &*piece_entries : nullptr, first_gap, store_records,
               first_index + totals.first_record[c],
               store_records ? texts + RoomOf(piece, c, totals) : nullptr,
               shared ? &*shared : nullptr, last.get(), &store);
  });
  FinishPieces(pieces, totals, &store);
  if (list != nullptr) {
    if (line_count != 0) {
      SetLeftEntries(pieces, line_count, uint64_t{pieces.back().last_end} << 2, &entries);
    }
    PlainDisplayListAccess::Adopt(*list, std::move(text.bytes), text.end, text.capacity,
                                  std::move(entries));
  }
  if (totals.bad_line >= 0) throw RangeError(totals.bad_line + 1);
  return line_count;
}

// LoadBinFile into list, or into a list of its own that is dropped at the end when list is null.
// Returns the number of lines.
size_t LoadSerially(const std::string& file_name, PlainDisplayList* list, BinStore& store) {
  PlainDisplayList own;
  PlainDisplayList& lines = list != nullptr ? *list : own;
  LoadBinFile(file_name, lines, store);
  return lines.Count();
}

}  // namespace

size_t LoadWholeFile(const std::string& file_name, PlainDisplayList* list, BinStore& store,
                     const ParallelLoadOptions& options) {
  const unsigned threads = std::max(1u, options.threads);
  if (threads == 1) return LoadSerially(file_name, list, store);
  // The list's old lines go first; LoadBinFile, which may read the file instead, clears it too.
  if (list != nullptr) list->Clear();
  WholeText text;
  if (!ReadWholeText(file_name, options, threads, &text)) {
    return LoadSerially(file_name, list, store);
  }
  return LoadText(std::move(text), list, store, options.chunk_bytes, threads);
}

}  // namespace dravello
