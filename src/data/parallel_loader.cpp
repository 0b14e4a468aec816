#include "data/parallel_loader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "data/bin_loader.h"
#include "data/bin_value.h"
#include "data/errors.h"
#include "data/internal/file_descriptor.h"
#include "data/internal/platform.h"
#include "data/internal/run_on_threads.h"
#include "data/line_index.h"
#include "data/text.h"
#include "data/zeroed_buffer.h"

namespace dravello {

// The parallel loader builds a PlainDisplayList's buffer and line entries itself and hands them
// over whole.
struct PlainDisplayListAccess {
  static constexpr size_t kPadding = PlainDisplayList::kPadding;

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

using Lengths = std::array<uint8_t, BinRecord::kFieldCount>;

// Makes the pages of fresh memory present by writing to each. Several threads that touch their
// own parts of a buffer so take its page faults side by side, which here is much cheaper than
// asking the system to populate the parts.
void TouchPages(char* p, size_t n) {
  constexpr size_t kPage = 4096;
  for (size_t i = 0; i < n; i += kPage)
    p[i] = 0;
}

// Record texts start at multiples of this in their room: a staged record names its texts by
// their offset over 4 (BinStore::StageBulkRecord).
constexpr size_t kTextAlign = 4;

// Runs work(c, k) for every piece c in [0, count) on up to `threads` threads, k being the
// thread's number (0 to threads - 1), each thread taking the next piece not yet taken; a thread
// that starts only once every piece is done takes none (RunWithHelpers).
template <typename Work>
void ForEachPieceOnThread(size_t count, unsigned threads, Work&& work) {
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
  struct Context {
    size_t offset;
    Line* line;
  } context{piece.begin, &line};
  ScanLines(
      std::string_view(text + piece.begin, piece.end - piece.begin),
      [](void* c, const size_t* pairs, size_t count) {
        const Context& ctx = *static_cast<Context*>(c);
        for (size_t k = 0; k < count; ++k)
          (*ctx.line)(ctx.offset + pairs[2 * k], ctx.offset + pairs[2 * k + 1]);
      },
      &context);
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

// Of the records of one BIN the file's last is the one stored: for a text with more records than
// the store has slots, a table by BIN of the place of the last record line so far, filled on
// several threads at once, so that only those lines are stored. Places are counted from 1.
class LastRecords {
 public:
  LastRecords() : places_(size_t{BinStore::kSlotCount} * sizeof(uint64_t)) {}
  // Records a line at `place` of BIN v.
  void Add(int32_t v, uint64_t place) {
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

// A line, blanks and controls removed at both ends, cut in two: its first seven characters
// (the BIN text and the character after it) and the rest, which alone decides the record's
// texts. Lines of one BIN run often agree in the rest.
struct LineParts {
  std::string_view head;
  std::string_view rest;
};
LineParts SplitLine(std::string_view line) {
  size_t b = 0;
  size_t e = line.size();
  while (b != e && static_cast<unsigned char>(line[b]) <= 32)
    ++b;
  while (e != b && static_cast<unsigned char>(line[e - 1]) <= 32)
    --e;
  const size_t head = std::min<size_t>(e - b, 7);
  return {line.substr(b, head), line.substr(b + head, e - b - head)};
}

// The rests (see LineParts) of the last few records of a piece whose texts were new to it, and
// those texts, the latest used first: the lines of one issuer's run often take turns at a few
// card types, so a line's rest is most often one of these. The rests point into the piece's text.
class RecentRests {
 public:
  static constexpr size_t kSize = 4;

  // The texts of a record of the piece whose line had this rest, now the latest used; null if
  // none of the kept ones had it.
  const char* Find(std::string_view rest) {
    for (size_t i = 0; i < count_; ++i) {
      if (rests_[i] != rest) continue;
      const char* texts = texts_[i];
      for (; i > 0; --i) {
        rests_[i] = rests_[i - 1];
        texts_[i] = texts_[i - 1];
      }
      rests_[0] = rest;
      texts_[0] = texts;
      return texts;
    }
    return nullptr;
  }
  // Keeps rest and its texts as the latest used, in place of the one used longest ago.
  void Add(std::string_view rest, const char* texts) {
    count_ = std::min(count_ + 1, kSize);
    for (size_t i = count_ - 1; i > 0; --i) {
      rests_[i] = rests_[i - 1];
      texts_[i] = texts_[i - 1];
    }
    rests_[0] = rest;
    texts_[0] = texts;
  }
  // The texts latest used, or null.
  const char* Latest() const { return count_ == 0 ? nullptr : texts_[0]; }

 private:
  std::array<std::string_view, kSize> rests_;
  std::array<const char*, kSize> texts_{};
  size_t count_ = 0;
};

// A line cut by SplitLine, and its BIN value as RecordLineValue reads it (0: no record line).
struct RecordLineParts {
  LineParts parts;
  int64_t value;
  bool six_digits;  // the BIN text is six decimal digits
};
RecordLineParts SplitRecordLine(std::string_view line) {
  const LineParts parts = SplitLine(line);
  // SplitLine trims the line as RecordLineValue does, so six digits first, the usual BIN text,
  // are the value's text and are read at once.
  if (parts.head.size() >= 6) {
    const int64_t value = SixDigitValue(parts.head.data());
    if (value >= 0) return {parts, value, true};
  }
  return {parts, RecordLineValue(line), false};
}

// The BIN text of a record line cut by SplitRecordLine: at most its first six characters, in
// capitals. Returns its length.
size_t HeadBinText(const RecordLineParts& line, char* bin) {
  if (line.six_digits) {
    std::memcpy(bin, line.parts.head.data(), 6);
    return 6;
  }
  const size_t length = std::min<size_t>(line.parts.head.size(), 6);
  for (size_t k = 0; k < length; ++k)
    bin[k] = AsciiUpper(line.parts.head[k]);
  return length;
}

// Writes the texts of a record line at out (room for the header, the line and the slack, at a
// multiple of kTextAlign) and returns the texts the record is to point at: last_text when they
// equal the record's before, else out itself. *taken is what the texts then occupy at out (0
// unless they are out's); bin gets the BIN text and *bin_length its length. Texts are copied,
// not looked up among all the texts stored before: in files whose texts differ from line to
// line such a search cost more than half the load, and in files whose lines repeat their
// neighbours' texts (most real ones) the last few records' texts give nearly all there is to
// share (RecentRests).
const char* WriteOwnTexts(std::string_view line, char* out, const char* last_text, char* bin,
                          size_t* bin_length, size_t* taken) {
  Lengths lengths;
  const size_t used = WriteRecordTexts(line, true, out + kRecordTextsHeader, &lengths, bin);
  *bin_length = lengths[BinRecord::kBin];
  lengths[BinRecord::kBin] = 0;
  std::memcpy(out, lengths.data(), kRecordTextsHeader);
  const size_t bytes = kRecordTextsHeader + used;
  *taken = 0;
  if (SameRecordTexts(out, last_text, bytes)) return last_text;
  *taken = (bytes + kTextAlign - 1) & ~(kTextAlign - 1);
  return out;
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

// Sets the piece's lines as list entries (start << 2 | the length of the break before) through
// entries (unless null), the first with first_gap, and, when store_records, stores its record lines
// before its first bad line in the store's entries from first_record on, their texts at room (see
// RoomOf). With `last`, only the
// last line of each BIN is stored.
void StorePiece(const char* text, Piece* piece, PieceEntries* entries, uint64_t first_gap,
                bool store_records, size_t first_record, char* room, const LastRecords* last,
                BinStore* store) {
  Piece& p = *piece;
  const size_t stop = !store_records    ? 0
                      : p.bad_line >= 0 ? static_cast<size_t>(p.bad_line)
                                        : p.lines;
  size_t i = 0;
  size_t previous_end = p.begin - first_gap;
  char* out = room;
  RecentRests recent;
  size_t index = first_record;
  ForEachPieceLine(text, p, [&](size_t begin, size_t end) {
    if (entries != nullptr) entries->Add((uint64_t{begin} << 2) | (begin - previous_end));
    previous_end = end;
    if (i++ >= stop) return;
    const std::string_view line(text + begin, end - begin);
    const RecordLineParts record_line = SplitRecordLine(line);
    const int64_t value = record_line.value;
    if (value == 0) return;
    if (last != nullptr && !last->IsLast(static_cast<int32_t>(value), begin + 1)) return;
    char bin[6];
    size_t bin_length;
    const LineParts& parts = record_line.parts;
    const char* record_text = recent.Find(parts.rest);
    if (record_text != nullptr) {
      // A rest seen a few records before: the same texts, and only the BIN text to take.
      bin_length = HeadBinText(record_line, bin);
    } else {
      // Every line of a piece has the list's padding, or more text, after it.
      size_t taken;
      record_text = WriteOwnTexts(line, out, recent.Latest(), bin, &bin_length, &taken);
      out += taken;
      recent.Add(parts.rest, record_text);
    }
    store->FillBulkRecord(index, record_text, std::string_view(bin, bin_length));
    if (store->ClaimSlot(static_cast<int32_t>(value), index)) ++p.filled;
    ++index;
  });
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
constexpr size_t kRoomPerRecord = kRecordTextsHeader + kStoredSeparators + kTextAlign;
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
  const size_t at = piece.begin + totals.first_record[c] * kRoomPerRecord + c * kRoomSlack;
  return (at + kTextAlign - 1) & ~(kTextAlign - 1);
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

}  // namespace

void LoadBinFileParallel(const std::string& file_name, PlainDisplayList& list, BinStore& store,
                         unsigned threads) {
  ParallelLoadOptions options;
  options.threads = threads;
  LoadBinFileParallel(file_name, list, store, options);
}

namespace {

// A file's text, read whole: its bytes up to the first NUL, or to the end, in a buffer of
// capacity + the list's padding bytes.
struct WholeText {
  std::unique_ptr<char[]> bytes;
  size_t capacity = 0;
  size_t end = 0;
};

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
  // it meets, or as soon as one is known before the step it would read next.
  std::atomic<size_t> first_nul{size};
  char* const base = text->bytes.get();
  RunOnThreads(readers, [&](unsigned k) {
    constexpr size_t kStep = size_t{1} << 20;
    const size_t begin = size / readers * k;
    const size_t end = k + 1 == readers ? size : size / readers * (k + 1);
    for (size_t at = begin; at < end;) {
      if (first_nul.load(std::memory_order_relaxed) < at) return;
      const size_t step_end = std::min(end, at + kStep);
      TouchPages(base + at, step_end - at);
      for (size_t done = at; done < step_end;) {
        const ptrdiff_t n = platform::ReadAt(fd.get(), base + done, step_end - done, done);
        if (n < 0) {
          if (errno == EINTR) continue;
          read_error[k] = errno;
          return;
        }
        if (n == 0) {
          short_read[k] = 1;
          return;
        }
        done += static_cast<size_t>(n);
      }
      if (const void* nul = std::memchr(base + at, '\0', step_end - at)) {
        const size_t q = static_cast<size_t>(static_cast<const char*>(nul) - base);
        size_t seen = first_nul.load(std::memory_order_relaxed);
        while (q < seen && !first_nul.compare_exchange_weak(seen, q)) {
        }
        return;
      }
      at = step_end;
    }
  });
  for (const int error : read_error) {
    if (error != 0) throw FileOpenError(file_name, std::strerror(error));
  }
  char probe;
  ptrdiff_t more;
  do {
    more = platform::ReadAt(fd.get(), &probe, 1, size);
  } while (more < 0 && errno == EINTR);
  if (more < 0) throw FileOpenError(file_name, std::strerror(errno));
  // The file changed its size while it was read: it is read once more as a whole.
  if (more != 0 || std::find(short_read.begin(), short_read.end(), 1) != short_read.end()) {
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
  ForEachPiece(pieces.size(), threads, [&](size_t c) {
    Piece& piece = pieces[c];
    const uint64_t first_gap = c == 0 ? 0 : piece.begin - pieces[c - 1].last_end;
    const bool store_records = c < totals.stored_pieces && piece.records != 0;
    std::optional<PieceEntries> piece_entries;
    if (list != nullptr) piece_entries.emplace(&entries, &piece, totals.first_line[c]);
    StorePiece(base, &piece, piece_entries ? &*piece_entries : nullptr, first_gap, store_records,
               first_index + totals.first_record[c],
               store_records ? texts + RoomOf(piece, c, totals) : nullptr, last.get(), &store);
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

// LoadBinFileParallel, with no list kept when list is null. Returns the number of lines.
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

}  // namespace

void LoadBinFileParallel(const std::string& file_name, PlainDisplayList& list, BinStore& store,
                         const ParallelLoadOptions& options) {
  LoadWholeFile(file_name, &list, store, options);
}

namespace {

// Reads [begin, end) of the file to out. Returns false when the file ended early (it shrank while
// it was read); throws FileOpenError for a failed read.
bool ReadRange(int fd, const std::string& file_name, size_t begin, size_t end, char* out) {
  size_t at = 0;
  while (at < end - begin) {
    const ptrdiff_t n = platform::ReadAt(fd, out + at, end - begin - at, begin + at);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileOpenError(file_name, std::strerror(errno));
    }
    if (n == 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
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
    if (bytes + PlainDisplayListAccess::kPadding <= capacity_) return;
    const size_t capacity = std::max(bytes + PlainDisplayListAccess::kPadding, capacity_ * 2);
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

// The room of a one-pass load's record texts: one block sized from the file, handed to the
// threads a chunk at a time. The texts of records that are alike are written once, so a real
// file uses a small part of it, and pages never written are never touched.
class TextRoom {
 public:
  static constexpr size_t kChunk = size_t{64} << 10;
  static constexpr size_t kPadding = 64;  // readable bytes after the block's last text

  // The block starts on a 2 MB boundary for huge pages; it is not zeroed, and only what is
  // written is ever touched.
  explicit TextRoom(size_t bytes)
      : block_(std::make_unique_for_overwrite<char[]>(bytes + kPadding + kHugePage)),
        base_(reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(block_.get()) + kHugePage - 1) &
                                      ~(kHugePage - 1))),
        size_(bytes) {
    platform::AdviseHugePages(base_, bytes);
  }

  char* base() const { return base_; }
  size_t size() const { return size_; }
  // A new chunk of at least n bytes at a multiple of kTextAlign, its end at *limit; null
  // when the block is used up.
  char* TakeChunk(size_t n, char** limit) {
    const size_t bytes = (std::max(n, kChunk) + kTextAlign - 1) & ~(kTextAlign - 1);
    const size_t at = used_.fetch_add(bytes, std::memory_order_relaxed);
    if (at > size_ || size_ - at < bytes) return nullptr;
    *limit = base_ + at + bytes;
    return base_ + at;
  }
  std::unique_ptr<char[]> Release() { return std::move(block_); }

 private:
  static constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  std::unique_ptr<char[]> block_;
  char* base_;
  size_t size_;
  std::atomic<size_t> used_{0};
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
  std::atomic<size_t> next_;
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

// Parses the record lines of the piece's text, piece c at [begin, end) of the window, into the
// thread's chunks of entries, their texts in its chunks of room. Stops storing at the first bad
// line. Returns false when the room
// or the entries are used up.
bool ParsePieceText(const FileWindow& window, size_t begin, size_t end, size_t c, TextRoom* room,
                    EntryRoom* entries, PassThread* thread, BinStore* store, PassPiece* piece) {
  // Counted here and stored at the end: neighbouring pieces, parsed at the same time on other
  // threads, share cache lines.
  PassPiece p = *piece;
  const char* const text = window.At(window.first());
  Piece lines;
  lines.begin = begin - window.first();
  lines.end = end - window.first();
  RecentRests recent;
  bool room_left = true;
  size_t segment = static_cast<size_t>(-1);  // the piece's last segment in thread->segments
  int32_t last_v = 0;                        // the BIN of the piece's record before, and its entry
  size_t last_entry = 0;
  ForEachPieceLine(text, lines, [&](size_t line_begin, size_t line_end) {
    const size_t index = p.lines++;
    if (p.bad_line >= 0 || !room_left) return;
    const std::string_view line(text + line_begin, line_end - line_begin);
    const RecordLineParts record_line = SplitRecordLine(line);
    const int64_t value = record_line.value;
    if (value == 0) return;
    if (value < 1 || value >= BinStore::kSlotCount) {
      p.bad_line = static_cast<int64_t>(index);
      return;
    }
    const int32_t v = static_cast<int32_t>(value);
    // A line of the BIN of the record before it replaces that record in its entry: lines of one
    // BIN in a row take one entry.
    const bool replaces = v == last_v;
    if (!replaces && thread->entry == thread->entry_limit) {
      if (!entries->TakeChunk(&thread->entry, &thread->entry_limit)) {
        thread->entry = thread->entry_limit = 0;
        room_left = false;
        return;
      }
      segment = static_cast<size_t>(-1);
    }
    if (!replaces && segment == static_cast<size_t>(-1)) {
      segment = thread->segments.size();
      thread->segments.push_back({c, thread->entry, 0, p.records});
    }
    char bin[6];
    size_t bin_length;
    const LineParts& parts = record_line.parts;
    const char* record_text = recent.Find(parts.rest);
    if (record_text != nullptr) {
      // A rest seen a few records before: the same texts, and only the BIN text to take.
      bin_length = HeadBinText(record_line, bin);
    } else {
      const size_t need = kRecordTextsHeader + line.size() + kRecordTextSlack;
      if (static_cast<size_t>(thread->limit - thread->out) < need) {
        thread->out = room->TakeChunk(need, &thread->limit);
        if (thread->out == nullptr) {
          thread->limit = nullptr;
          room_left = false;
          return;
        }
      }
      // The window has the list's padding, or more text, after every line.
      size_t taken;
      record_text = WriteOwnTexts(line, thread->out, recent.Latest(), bin, &bin_length, &taken);
      thread->out += taken;
      recent.Add(parts.rest, record_text);
    }
    const uint64_t offset = static_cast<uint64_t>(record_text - room->base());
    if (replaces) {
      store->StageBulkRecord(last_entry, offset, v, std::string_view(bin, bin_length));
      return;
    }
    last_v = v;
    last_entry = thread->entry;
    store->StageBulkRecord(thread->entry++, offset, v, std::string_view(bin, bin_length));
    ++thread->segments[segment].count;
    ++p.records;
    p.lowest = std::min(p.lowest, v);
    p.highest = std::max(p.highest, v);
  });
  *piece = p;
  return room_left;
}

// Bytes read past a piece for the line that crosses its end; more when that line is longer.
constexpr size_t kLookAhead = size_t{1} << 10;

// Reads piece c (the file's bytes [c * chunk_bytes, (c + 1) * chunk_bytes), moved to line
// starts as PieceStarts::After moves them) and parses it. A NUL ends the piece's text there;
// the search for the piece's end stops at one too. Returns false when the file ended early or the
// room or the entries are used up.
bool ReadAndParsePiece(int fd, const std::string& file_name, size_t size, size_t chunk_bytes,
                       size_t c, TextRoom* room, EntryRoom* entries, PassThread* thread,
                       BinStore* store, PassPiece* piece) {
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
  return ParsePieceText(window, begin, end, c, room, entries, thread, store, piece);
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
// piece in one pass on every thread, without keeping the text; nothing when the file is no
// regular file of at least min_parallel_bytes, changes while it is read, or needs more room than
// is sized from its size (lines much shorter than a real file's); the caller then loads it
// otherwise, into the store as it was. Returns the number of lines.
//
// The threads take the pieces in order, and fill the store's entries as they go: no pass counts
// the records first. Which of two records for one BIN is the later, and which records lie before
// the first bad line or NUL, is known once every piece is parsed; only then are the slots claimed.
std::optional<size_t> LoadRecordsInOnePass(const std::string& file_name, BinStore& store,
                                           const ParallelLoadOptions& options, unsigned threads) {
  Fd fd(platform::OpenForReading(file_name));
  platform::FileStatus info;
  if (fd.get() < 0 || platform::StatusOf(fd.get(), &info) != 0 || !info.is_regular ||
      static_cast<size_t>(info.size) < options.min_parallel_bytes) {
    return std::nullopt;
  }
  const size_t size = static_cast<size_t>(info.size);

  // Pieces of about chunk_bytes each, or 64 KB: a piece read by one call stays in the processor's
  // cache while it is parsed.
  const size_t chunk_bytes =
      std::max<size_t>(options.chunk_bytes != 0 ? options.chunk_bytes : size_t{64} << 10, 1);
  // An empty file has one piece, with no line.
  const size_t count = size == 0 ? 1 : (size - 1) / chunk_bytes + 1;
  std::vector<PassPiece> pieces(count);
  const unsigned n = static_cast<unsigned>(std::clamp<size_t>(count, 1, threads));
  // Each thread's buffers are made here: a thread that allocates nothing starts and ends faster.
  std::vector<PassThread> state(n);
  for (PassThread& thread : state) {
    thread.window.Reserve(chunk_bytes + kLookAhead + 1);
    thread.segments.reserve(count / n + 64);
  }

  // Room from the file's size. A record line takes two bytes or more, a break included, and its
  // texts at most its bytes, a header and the separators (20 bytes in all for the shortest).
  // Small files get room for the worst case; larger ones for records of 40 bytes or more (lines
  // of one BIN in a row take one entry), or texts that are mostly alike, as in any real file:
  // entries and texts then take less than twice the file. A file that needs more is loaded
  // whole instead, its records bounded by the slots.
  constexpr size_t kSmallFile = size_t{4} << 20;
  const size_t slack = size_t{n + 1} * 2;
  const size_t entry_count =
      (size <= kSmallFile ? size / 2 + 1 : size / 40) + slack * EntryRoom::kChunk;
  const size_t room_bytes =
      (size <= kSmallFile ? size * 10 : size + size / 2) + slack * TextRoom::kChunk;
  // Texts are named by 32-bit offsets, records by 32-bit indexes.
  if (room_bytes / kTextAlign >= 0xffffffffu ||
      store.RecordEntries() + entry_count >= 0xffffffffu) {
    return std::nullopt;
  }
  TextRoom room(room_bytes);
  // In the files measured one line in two to five has texts of its own, in lines of 70 bytes or
  // more; a set fuller than this still works, sharing less.
  const size_t first_entry = store.AppendBulkRecords(entry_count, BinStore::kSlotCount, 0);
  EntryRoom entries(first_entry, entry_count);

  // Pieces after the first that holds a NUL or a bad line are not needed: they are not read.
  std::atomic<size_t> last_needed{count};
  std::atomic<bool> gave_up{false};  // the file ended early, or the room is used up
  std::exception_ptr error;          // the first error of a piece
  std::atomic<bool> error_set{false};
  std::atomic<size_t> next{0};
  std::atomic<size_t> pieces_done{0};

  // What the pass adds up to, worked out by the thread that ends it: the pieces up to the first
  // that ends the text or holds a bad line are stored, in order; their segments, sorted by entry,
  // each with its rank.
  size_t line_count = 0;
  size_t record_count = 0;
  int64_t bad_line = -1;
  int32_t lowest = BinStore::kSlotCount;
  int32_t highest = 0;
  std::vector<Segment> segments;
  std::vector<size_t> filled;  // per segment: records stored in slots that were empty
  bool claim = false;          // the pass is complete and its records are stored
  const auto add_up = [&] {
    // The file changed its size while it was read: the caller reads it once more.
    if (gave_up.load() || platform::StatusOf(fd.get(), &info) != 0 ||
        static_cast<size_t>(info.size) != size) {
      return;
    }
    const size_t stored = std::min(last_needed.load() + 1, count);
    std::vector<uint64_t> first_rank(stored);  // each piece's first record's rank
    for (size_t c = 0; c < stored; ++c) {
      const PassPiece& piece = pieces[c];
      first_rank[c] = 1 + record_count;  // rank 0: the records before the load
      record_count += piece.records;
      if (piece.records != 0) {
        lowest = std::min(lowest, piece.lowest);
        highest = std::max(highest, piece.highest);
      }
      if (piece.bad_line >= 0) bad_line = static_cast<int64_t>(line_count) + piece.bad_line;
      line_count += piece.lines;
    }
    for (const PassThread& thread : state) {
      for (const Segment& s : thread.segments) {
        if (s.piece < stored) segments.push_back(s);
      }
    }
    for (Segment& s : segments)
      s.rank = first_rank[s.piece] + s.first_in_piece;
    std::sort(segments.begin(), segments.end(),
              [](const Segment& a, const Segment& b) { return a.first_entry < b.first_entry; });
    filled.assign(segments.size(), 0);
    claim = true;
  };
  const auto rank_of = [&](size_t entry) -> uint64_t {
    if (entry < first_entry) return 0;
    const auto after =
        std::upper_bound(segments.begin(), segments.end(), entry,
                         [](size_t e, const Segment& s) { return e < s.first_entry; });
    const Segment& s = *(after - 1);
    return s.rank + (entry - s.first_entry);
  };
  const auto fail = [&](std::exception_ptr e) {
    if (!error_set.exchange(true)) error = e;
    gave_up.store(true, std::memory_order_relaxed);
  };

  // The threads start work once every thread is made (task 0 runs on this thread after that):
  // memory the first ones touch would otherwise hold up the making of the others. Each thread
  // parses pieces while there are any, then waits for the last piece to end, and then claims
  // the slots of segments while there are any. A thread that starts late finds no piece left,
  // and one that starts only after task 0 has ended does not run (RunWithHelpers): the pass
  // ends without them.
  Signal all_made;
  Signal added_up;
  std::atomic<size_t> next_segment{0};
  char* const base = room.base();
  RunWithHelpers(n, [&](unsigned k) {
    if (k == 0) {
      all_made.Raise();
    } else {
      all_made.Wait();
    }
    PassThread& thread = state[k];
    for (size_t c = next.fetch_add(1, std::memory_order_relaxed); c < count;
         c = next.fetch_add(1, std::memory_order_relaxed)) {
      if (c <= last_needed.load(std::memory_order_relaxed) &&
          !gave_up.load(std::memory_order_relaxed)) {
        PassPiece& piece = pieces[c];
        try {
          if (!ReadAndParsePiece(fd.get(), file_name, size, chunk_bytes, c, &room, &entries,
                                 &thread, &store, &piece)) {
            gave_up.store(true, std::memory_order_relaxed);
          } else if (piece.ends_text || piece.bad_line >= 0) {
            size_t seen = last_needed.load(std::memory_order_relaxed);
            while (c < seen && !last_needed.compare_exchange_weak(seen, c)) {
            }
          }
        } catch (...) {
          fail(std::current_exception());
        }
      }
      if (pieces_done.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
        try {
          add_up();
        } catch (...) {
          claim = false;
          fail(std::current_exception());
        }
        added_up.Raise();
      }
    }
    added_up.Wait();
    if (!claim) return;
    for (size_t i = next_segment.fetch_add(1, std::memory_order_relaxed); i < segments.size();
         i = next_segment.fetch_add(1, std::memory_order_relaxed)) {
      const Segment& s = segments[i];
      size_t claimed = 0;
      for (size_t r = 0; r < s.count; ++r) {
        const size_t entry = s.first_entry + r;
        const int32_t v = store.SettleBulkRecord(entry, base);
        if (store.ClaimSlotInOrder(v, entry, s.rank + r, rank_of)) ++claimed;
      }
      filled[i] = claimed;
    }
  });
  if (!claim) {
    store.EndBulkRecords(first_entry, BinStore::kSlotCount, 0);
    if (error) std::rethrow_exception(error);
    return std::nullopt;
  }

  if (record_count != 0) store.AdoptTextBlock(room.Release());
  store.EndBulkRecords(record_count == 0 ? first_entry : entries.UsedEnd(), lowest, highest);
  size_t filled_total = 0;
  for (const size_t f : filled)
    filled_total += f;
  store.FinishBulk(filled_total);
  const bool none = record_count == 0;
  store.SetLowestBin(none ? kLowestBinWhileLoading : lowest);
  store.SetHighestBin(none ? kHighestBinOfEmptyStore : highest);
  if (bad_line >= 0) throw RangeError(bad_line + 1);
  return line_count;
}

}  // namespace

size_t LoadBinRecordsParallel(const std::string& file_name, BinStore& store,
                              const ParallelLoadOptions& options) {
  const unsigned threads = std::max(1u, options.threads);
  if (threads > 1) {
    if (const std::optional<size_t> lines =
            LoadRecordsInOnePass(file_name, store, options, threads)) {
      return *lines;
    }
  }
  // The text whole, then, without the list's entries.
  return LoadWholeFile(file_name, nullptr, store, options);
}

}  // namespace dravello
