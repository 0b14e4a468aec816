// Reading the command-line tool's text input.
#ifndef DRAVELLO_CLI_INPUT_H_
#define DRAVELLO_CLI_INPUT_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "base/positional_file.h"

namespace dravello::cli {

// Lines that a lookup reads only by their key (the first six characters after the blanks and
// control characters before them), taken in bit by bit: a line of any length becomes a short one
// of the same key. Lines end at CR; the caller ends the last one at a line feed or the input's end.
class KeyLines {
 public:
  // Takes in the next n bytes of the text, none of them a line feed or NUL.
  void Add(const char* p, size_t n);
  // The lines taken in, each cut to at most eight bytes with the same key, CRs kept between them,
  // appended to *out; the one taken in is then empty.
  void Finish(std::string* out);

 private:
  std::string done_;  // the lines before the last CR, cut
  char head_[6] = {};
  size_t head_size_ = 0;
  bool more_ = false;  // a character other than a blank or control follows the head
};

// Reads standard input into *text up to its end or its first NUL byte (a NUL ends the text, so
// an endless source of NULs ends too). Returns 0, or the errno of a failed read.
int ReadStandardInput(std::string* text);

// Reads the input named `name` into *text: standard input for "-", else the file, up to the
// first NUL either way. On a failure writes the message to err and returns false.
bool ReadInput(const std::string& name, std::string* text, std::FILE* err);

// Reads the input named `name` (standard input for "-") piece by piece, up to its end or its first
// NUL byte, holding little more than the pieces being handed out. A regular file named on the
// command line is read by offset: its pieces are only marked out in order (Take) and each is read
// by the thread that handles it (Read), several at once. Anything else (standard input, a pipe, a
// device) is read in order as the pieces are taken.
class InputReader {
 public:
  // One piece of the input: whole lines, in input order by index.
  struct Piece {
    size_t index = 0;        // 0, 1, 2, ... in the order of the takes
    std::string_view lines;  // its lines, once read; they lie in buffer
    std::string buffer;      // kept from piece to piece by whoever reuses the Piece
    // Read by offset: the lines that start in [first, last) of the file are the piece's.
    uint64_t first = 0;
    uint64_t last = 0;
  };

  InputReader() = default;
  InputReader(const InputReader&) = delete;
  InputReader& operator=(const InputReader&) = delete;
  ~InputReader();

  // Opens the input and reads its first bytes, so that an input that cannot be read is refused
  // before anything is written. On a failure writes the message (as ReadInput does) to err and
  // returns false.
  bool Open(const std::string& name, std::FILE* err);
  // Reads the whole rest of the input now and closes its file; the pieces are then handed out
  // from what was read.
  void ReadAll();
  // From now on a line of more than kLongLine bytes is handed out cut to a line of the same key
  // (KeyLines), for a caller that reads lines by their key alone: such a line then costs memory
  // only for its key. Not for an input read whole.
  static constexpr size_t kLongLine = size_t{64} << 10;
  void CutLongLines() { cut_long_lines_ = true; }
  // Takes the next piece of the input, of about `bytes` bytes (at least 1), into *piece: called
  // one piece at a time, in input order. A piece read by offset is only marked out (Read reads
  // it); any other is read here. Returns false when nothing is left, or when an earlier piece has
  // ended the input.
  bool Take(size_t bytes, Piece* piece);
  // Gives piece's buffer the room that pieces of about `bytes` bytes take, so that Take and Read
  // allocate nothing for lines of the usual lengths: called on the thread that hands the pieces
  // out, before the threads that read them run.
  static void GiveRoom(size_t bytes, Piece* piece);
  // Reads the lines of a piece that Take marked out: the lines that start in its stretch of the
  // file, whole, and up to the first NUL. May run on several threads at once, each on a piece of
  // its own. Does nothing to a piece that Take read. A piece that holds the input's end (its first
  // NUL, or a failed read) makes EndedAt its index, unless an earlier one did.
  void Read(Piece* piece);
  // The index of the first piece that ended the input early: that piece holds the last of its
  // lines (none after a failed read); what the pieces after it hold is no part of the input and is
  // to be dropped. SIZE_MAX while none has. Reliable for a piece once the work of every piece
  // before it has ended.
  size_t EndedAt() const { return ended_at_.load(std::memory_order_acquire); }
  // Once every piece is handled: true when the input ended by a failed read, whose message (as
  // ReadInput gives it) is then written to err.
  bool Failed(std::FILE* err) const;

 private:
  // The next piece of an input read in order: about `bytes` bytes that end just after a line feed,
  // or all that is left, into *chunk. False when nothing is left.
  bool Next(size_t bytes, std::string* chunk);
  // Reads up to n more bytes onto the end of held_; false at the end of the input.
  bool ReadMore(size_t n);
  // Reads up to n more bytes onto the end of *text; false at the end of the input.
  bool ReadOnto(std::string* text, size_t n);
  // Next when less than `bytes` is held: reads on into *chunk itself and keeps in held_ only the
  // start of the line that crosses the end of what was read.
  bool ReadInto(size_t bytes, std::string* chunk);
  // Appends the file's bytes from offset `from` on to *text until it holds `upto` - from bytes or
  // the file ends. Returns 0, or the errno of a failed read; *at_end tells whether the file ended.
  int ReadFileOnto(uint64_t from, uint64_t upto, std::string* text, bool* at_end) const;
  // The piece `index` ended the input early, with the errno of a failed read or 0 for a NUL.
  void EndAt(size_t index, int error);
  // For a piece read by offset: cuts the line at text[line_start...] (no line feed or NUL in it),
  // reading the rest of it from file offset `at` on, and appends the cut line and its line feed,
  // if any, to text[line_start]. Returns 0, or the errno of a failed read; *nul tells whether a NUL
  // ended the line.
  int CutLineByOffset(std::string* text, size_t line_start, uint64_t at, bool* nul) const;
  // For an input read in order: cuts the line at chunk[line_start...] (no line feed in it),
  // reading the rest of it from the input, and keeps what follows its line feed in held_.
  void CutLineInOrder(std::string* chunk, size_t line_start);

  std::string name_;
  std::FILE* file_ = nullptr;
  bool owned_ = false;  // file_ was opened here
  bool ended_ = false;  // the end, a NUL or a failed read was met
  bool cut_long_lines_ = false;
  int error_ = 0;     // errno of a failed read
  std::string held_;  // bytes read, not yet handed out from pos_ on
  size_t pos_ = 0;

  PositionalFile by_offset_;  // open while the input is read by offset
  uint64_t next_offset_ = 0;  // where the next piece marked out begins
  size_t next_index_ = 0;     // the next piece's index
  // Written only under end_mutex_, so EndAt's own load needs no ordering. Atomic so that it may
  // be read while a piece sets it: by Take and Read, which only skip pieces past an end already
  // known, and by the writer of a chunk. The release store and acquire load are more than these
  // need: a chunk is written only after the work of every piece before it, EndAt included, has
  // ended, which the runner's lock orders; end_error_ is read under the mutex.
  std::atomic<size_t> ended_at_{SIZE_MAX};
  mutable std::mutex end_mutex_;  // guards the error of the piece that ended the input
  int end_error_ = 0;
};

}  // namespace dravello::cli

#endif  // DRAVELLO_CLI_INPUT_H_
