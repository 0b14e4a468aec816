#include "cli/input.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/errors.h"
#include "base/file_streams.h"
#include "cli/output.h"
#include "data/display_list.h"

namespace dravello::cli {

void KeyLines::Add(const char* p, size_t n) {
  const char* const end = p + n;
  while (p != end) {
    if (more_) {
      // Nothing more of this line counts: on to its end.
      const void* cr = std::memchr(p, '\r', static_cast<size_t>(end - p));
      if (cr == nullptr) return;
      p = static_cast<const char*>(cr);
    }
    const char c = *p++;
    if (c == '\r') {
      Finish(&done_);
      done_ += '\r';
    } else if (head_size_ < sizeof head_) {
      if (head_size_ != 0 || static_cast<unsigned char>(c) > 32) head_[head_size_++] = c;
    } else if (static_cast<unsigned char>(c) > 32) {
      more_ = true;
    }
  }
}

void KeyLines::Finish(std::string* out) {
  if (out != &done_) {
    out->append(done_);
    done_.clear();
  }
  // With more after them, the head's six characters are the key whatever they are; without,
  // the line ends with the head, less its trailing blanks and controls.
  size_t n = head_size_;
  if (!more_) {
    while (n != 0 && static_cast<unsigned char>(head_[n - 1]) <= 32)
      --n;
  }
  out->append(head_, n);
  if (more_) *out += 'X';
  head_size_ = 0;
  more_ = false;
}

int ReadStandardInput(std::string* text) {
  constexpr size_t kChunk = size_t{1} << 20;
  size_t used = 0;
  for (;;) {
    text->resize(used + kChunk);
    const size_t n = std::fread(text->data() + used, 1, kChunk, stdin);
    if (const void* nul = std::memchr(text->data() + used, '\0', n)) {
      used = static_cast<size_t>(static_cast<const char*>(nul) - text->data());
      break;
    }
    used += n;
    if (n < kChunk) break;
  }
  text->resize(used);
  return std::ferror(stdin) ? (errno != 0 ? errno : EIO) : 0;
}

bool ReadInput(const std::string& name, std::string* text, std::FILE* err) {
  if (name == "-") {
    if (const int error = ReadStandardInput(text); error != 0) {
      PrintError(err, std::string("Cannot read standard input. ") + ErrorText(error));
      return false;
    }
    return true;
  }
  try {
    *text = ReadFileBytes(name);
  } catch (const FileOpenError& e) {
    PrintError(err, e.what());
    return false;
  }
  return true;
}

InputReader::~InputReader() {
  if (owned_) std::fclose(file_);
}

namespace {

// The message of a failed read of the input named `name`, as ReadInput gives it.
std::string ReadErrorText(const std::string& name, int error) {
  if (name == "-") return std::string("Cannot read standard input. ") + ErrorText(error);
  return FileOpenError(name, ErrorText(error)).what();
}

constexpr size_t kReadBytes = size_t{64} << 10;
// What a piece read by offset first reads past its stretch for the line that crosses its end:
// more than the usual line, and little beside a piece's own bytes.
constexpr size_t kCrossingBytes = size_t{1} << 10;

}  // namespace

bool InputReader::Open(const std::string& name, std::FILE* err) {
  name_ = name;
  if (name == "-") {
    file_ = stdin;
  } else {
    // The file is opened once; a regular one is read by offset, anything else as a stream.
    if (const int error = by_offset_.Open(name); error != 0) {
      PrintError(err, ReadErrorText(name, error));
      return false;
    }
    if (by_offset_.is_regular()) {
      // Its first byte, so that a file that cannot be read is refused here.
      char first;
      if (by_offset_.size() != 0 && by_offset_.ReadAt(&first, 1, 0) < 0) {
        PrintError(err, ReadErrorText(name, errno));
        return false;
      }
      return true;
    }
    file_ = by_offset_.ReleaseAsStream();
    if (file_ == nullptr) {
      PrintError(err, ReadErrorText(name, errno));
      return false;
    }
    owned_ = true;
  }
  ReadMore(kReadBytes);
  if (error_ != 0) {
    PrintError(err, ReadErrorText(name, error_));
    return false;
  }
  return true;
}

bool InputReader::ReadMore(size_t n) {
  if (ended_) return false;
  if (pos_ != 0) {  // what was handed out goes first
    held_.erase(0, pos_);
    pos_ = 0;
  }
  return ReadOnto(&held_, n);
}

bool InputReader::ReadOnto(std::string* text, size_t n) {
  if (ended_) return false;
  const size_t old = text->size();
  text->resize(old + n);
  errno = 0;
  const size_t got = std::fread(text->data() + old, 1, n, file_);
  size_t keep = got;
  if (const void* nul = std::memchr(text->data() + old, '\0', got)) {
    keep = static_cast<size_t>(static_cast<const char*>(nul) - (text->data() + old));
    ended_ = true;
  }
  text->resize(old + keep);
  if (got < n) {
    ended_ = true;
    if (std::ferror(file_)) error_ = errno != 0 ? errno : EIO;
  }
  return keep != 0 || !ended_;
}

void InputReader::ReadAll() {
  if (by_offset_.is_open()) {
    // The file whole, then handed out as a stream's bytes would be.
    bool at_end = false;
    error_ = ReadFileOnto(0, UINT64_MAX, &held_, &at_end);
    if (const void* nul = std::memchr(held_.data(), '\0', held_.size())) {
      held_.resize(static_cast<size_t>(static_cast<const char*>(nul) - held_.data()));
    }
    ended_ = true;
    by_offset_.Close();
    return;
  }
  while (ReadMore(std::max(held_.size(), size_t{1} << 20))) {
  }
  // All is held now: the file is closed, so that it may be replaced (Windows replaces no file
  // that is open).
  if (owned_) {
    std::fclose(file_);
    file_ = nullptr;
    owned_ = false;
  }
}

bool InputReader::Take(size_t bytes, Piece* piece) {
  bytes = std::max<size_t>(bytes, 1);
  if (EndedAt() < next_index_) return false;
  if (by_offset_.is_open()) {
    if (next_offset_ >= by_offset_.size()) return false;
    piece->first = next_offset_;
    piece->last = std::min<uint64_t>(by_offset_.size(), next_offset_ + bytes);
    next_offset_ = piece->last;
    piece->lines = {};
  } else {
    if (!Next(bytes, &piece->buffer)) return false;
    piece->lines = piece->buffer;
  }
  piece->index = next_index_++;
  return true;
}

void InputReader::GiveRoom(size_t bytes, Piece* piece) {
  // A piece read by offset holds the byte before its stretch and the stretch, then reads on by as
  // much again (at least kReadBytes) for the line that crosses its end.
  bytes = std::max<size_t>(bytes, 1) + 1;
  piece->buffer.reserve(bytes + std::max(bytes, kReadBytes));
}

int InputReader::ReadFileOnto(uint64_t from, uint64_t upto, std::string* text, bool* at_end) const {
  *at_end = false;
  while (from + text->size() < upto) {
    const size_t old = text->size();
    const size_t n =
        static_cast<size_t>(std::min<uint64_t>(upto - from - old, std::max(old, kReadBytes)));
    text->resize(old + n);
    const ptrdiff_t got = by_offset_.ReadAt(text->data() + old, n, from + old);
    text->resize(old + static_cast<size_t>(std::max<ptrdiff_t>(got, 0)));
    if (got < 0) return errno != 0 ? errno : EIO;
    if (got == 0) {
      *at_end = true;
      break;
    }
  }
  return 0;
}

void InputReader::EndAt(size_t index, int error) {
  std::lock_guard<std::mutex> lock(end_mutex_);  // the orderings below: see ended_at_
  if (index >= ended_at_.load(std::memory_order_relaxed)) return;
  end_error_ = error;
  ended_at_.store(index, std::memory_order_release);
}

void InputReader::Read(Piece* piece) {
  if (!by_offset_.is_open() || piece->index > EndedAt()) return;
  // The lines that start in [first, last): at first when it is 0, else just after a line feed
  // at first - 1 or later. They run to just after the first line feed at last - 1 or later, or to
  // the end of the file, or to a NUL before that.
  std::string& text = piece->buffer;
  text.clear();
  piece->lines = {};
  const uint64_t from = piece->first == 0 ? 0 : piece->first - 1;  // text[0] is this offset
  bool at_end = false;
  int error = ReadFileOnto(from, piece->last, &text, &at_end);
  if (error != 0) return EndAt(piece->index, error);
  size_t begin = 0;
  if (piece->first != 0) {
    // A line feed at last - 1 starts the next piece's first line, not one of this piece.
    const size_t before_last = std::min<size_t>(text.size(), piece->last - 1 - from);
    const void* lf = std::memchr(text.data(), '\n', before_last);
    if (lf == nullptr) return;  // no line starts here
    begin = static_cast<size_t>(static_cast<const char*>(lf) - text.data()) + 1;
  }
  // The line that crosses last is read on in growing steps, as far as its line feed: first
  // kCrossingBytes, then as much again as is held each time.
  size_t end = std::max<size_t>(begin, std::min<size_t>(text.size(), piece->last - 1 - from));
  const size_t crossing = end;  // where the search for the crossing line's end starts
  size_t step = kCrossingBytes;
  for (;;) {
    const void* lf = std::memchr(text.data() + end, '\n', text.size() - end);
    const size_t stop = lf != nullptr
                            ? static_cast<size_t>(static_cast<const char*>(lf) - text.data())
                            : text.size();
    const void* nul = std::memchr(text.data() + end, '\0', stop - end);
    end = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text.data()) : stop;
    if (end < text.size() || at_end) break;
    if (cut_long_lines_ && text.size() - crossing > kLongLine &&
        std::memchr(text.data() + begin, '\0', text.size() - begin) == nullptr) {
      // A long line: only its key is kept, read on in steps of one size.
      const size_t lf = std::string_view(text).substr(0, crossing).rfind('\n');
      const size_t line_start = lf == std::string_view::npos || lf < begin ? begin : lf + 1;
      bool nul = false;
      error = CutLineByOffset(&text, line_start, from + text.size(), &nul);
      if (error != 0) return EndAt(piece->index, error);
      piece->lines = std::string_view(text).substr(begin);
      if (nul) EndAt(piece->index, 0);
      return;
    }
    error = ReadFileOnto(from, from + text.size() + step, &text, &at_end);
    if (error != 0) return EndAt(piece->index, error);
    step = std::max(text.size(), kReadBytes);
  }
  if (end < text.size()) ++end;  // the line feed or NUL that stopped the search
  // A NUL ends the input: the piece's lines stop there, and what follows is dropped.
  const void* nul = std::memchr(text.data() + begin, '\0', end - begin);
  if (nul != nullptr) end = static_cast<size_t>(static_cast<const char*>(nul) - text.data());
  piece->lines = std::string_view(text).substr(begin, end - begin);
  if (nul != nullptr) EndAt(piece->index, 0);
}

int InputReader::CutLineByOffset(std::string* text, size_t line_start, uint64_t at,
                                 bool* nul) const {
  KeyLines line;
  line.Add(text->data() + line_start, text->size() - line_start);
  bool line_feed = false;
  for (;;) {
    text->resize(line_start + kReadBytes);
    const ptrdiff_t got = by_offset_.ReadAt(text->data() + line_start, kReadBytes, at);
    if (got < 0) return errno != 0 ? errno : EIO;
    const std::string_view read(text->data() + line_start, static_cast<size_t>(got));
    const size_t stop = read.find_first_of(std::string_view("\n\0", 2));
    line.Add(read.data(), std::min(stop, read.size()));
    if (stop != std::string_view::npos) {
      line_feed = read[stop] == '\n';
      *nul = !line_feed;
      break;
    }
    if (got == 0) break;
    at += static_cast<uint64_t>(got);
  }
  text->resize(line_start);
  line.Finish(text);
  if (line_feed) *text += '\n';
  return 0;
}

void InputReader::CutLineInOrder(std::string* chunk, size_t line_start) {
  KeyLines line;
  line.Add(chunk->data() + line_start, chunk->size() - line_start);
  chunk->resize(line_start);
  held_.clear();
  pos_ = 0;
  bool line_feed = false;
  while (!line_feed && ReadOnto(&held_, kReadBytes)) {
    // ReadOnto stops at a NUL, which ends the input.
    const void* lf = std::memchr(held_.data(), '\n', held_.size());
    const size_t stop = lf != nullptr
                            ? static_cast<size_t>(static_cast<const char*>(lf) - held_.data())
                            : held_.size();
    line.Add(held_.data(), stop);
    line_feed = lf != nullptr;
    held_.erase(0, line_feed ? stop + 1 : stop);
  }
  line.Finish(chunk);
  if (line_feed) *chunk += '\n';
}

bool InputReader::Next(size_t bytes, std::string* chunk) {
  bytes = std::max<size_t>(bytes, 1);
  if (!ended_ && held_.size() - pos_ < bytes) return ReadInto(bytes, chunk);
  size_t searched = bytes;  // from pos_: where the search for the ending line feed goes on
  size_t end;
  for (;;) {
    const size_t held = held_.size() - pos_;
    if (held > searched) {
      const void* lf = std::memchr(held_.data() + pos_ + searched, '\n', held - searched);
      if (lf != nullptr) {
        end = static_cast<size_t>(static_cast<const char*>(lf) - (held_.data() + pos_)) + 1;
        break;
      }
      searched = held;
    }
    if (cut_long_lines_ && held > bytes + kLongLine) {
      // A long line crosses the piece's end: only its key is kept.
      const std::string_view before(held_.data() + pos_, bytes);
      const size_t lf = before.rfind('\n');
      const size_t line_start = lf == std::string_view::npos ? 0 : lf + 1;
      chunk->assign(held_.data() + pos_, held);
      CutLineInOrder(chunk, line_start);
      return !chunk->empty();
    }
    // A long line is read in growing steps, so that it costs time in proportion to its length.
    if (!ReadMore(std::max({bytes, kReadBytes, held}))) {
      end = held_.size() - pos_;
      break;
    }
  }
  if (end == 0) return false;
  chunk->assign(held_.data() + pos_, end);
  pos_ += end;
  return true;
}

bool InputReader::ReadInto(size_t bytes, std::string* chunk) {
  // The start of a line left from the last read, then the input read straight into *chunk: the
  // bytes are copied once, and *chunk keeps its room from piece to piece.
  chunk->assign(held_.data() + pos_, held_.size() - pos_);
  held_.clear();
  pos_ = 0;
  size_t searched = 0;  // no line feed before it
  for (;;) {
    const size_t old = chunk->size();
    // A long line is read in growing steps, so that it costs time in proportion to its length.
    const bool more = ReadOnto(chunk, std::max(bytes, old));
    const std::string_view read(chunk->data() + searched, chunk->size() - searched);
    const size_t lf = read.rfind('\n');
    if (lf != std::string_view::npos) {
      const size_t end = searched + lf + 1;
      held_.assign(chunk->data() + end, chunk->size() - end);
      chunk->resize(end);
      return true;
    }
    searched = chunk->size();
    if (!more) return !chunk->empty();
    if (cut_long_lines_ && chunk->size() > bytes + kLongLine) {
      // A long line, with no line feed before it in the chunk: only its key is kept.
      CutLineInOrder(chunk, 0);
      return !chunk->empty();
    }
  }
}

bool InputReader::Failed(std::FILE* err) const {
  int error = error_;
  if (error == 0) {
    std::lock_guard<std::mutex> lock(end_mutex_);
    error = end_error_;
  }
  if (error == 0) return false;
  PrintError(err, ReadErrorText(name_, error));
  return true;
}

}  // namespace dravello::cli
