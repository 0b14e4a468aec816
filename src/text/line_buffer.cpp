#include "text/line_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "data/display_list.h"

namespace dravello {
namespace {

// Small allocations share edit blocks of this size; larger ones get a block of their own.
constexpr size_t kBlockSize = size_t{1} << 20;
// Blocks are compacted when more than this many bytes, and more than the text itself, are dead.
constexpr uint64_t kCompactWaste = uint64_t{32} << 20;

// Where empty lines point: never written, never at a block's tail.
char kNoBytes[1];

bool IsBreak(char c) {
  return c == '\r' || c == '\n';
}

uint32_t CheckedSize(size_t n) {
  if (n > std::numeric_limits<uint32_t>::max())
    throw std::length_error("Text exceeds memo capacity");
  return static_cast<uint32_t>(n);
}

}  // namespace

LineBuffer::LineBuffer() {
  Reset();
}

LineBuffer::~LineBuffer() = default;

void LineBuffer::Reset() {
  shown_ = nullptr;
  shown_begin_ = shown_end_ = nullptr;
  std::vector<Entry> one;
  one.reserve(1024);
  one.push_back(Entry{kNoBytes, 0});
  lines_.Adopt(std::move(one));
  blocks_.clear();
  tail_ = nullptr;
  live_bytes_ = 0;
  used_bytes_ = 0;
}

void LineBuffer::Show(const PlainDisplayList& list) {
  Reset();
  shown_ = &list;
  shown_extra_ = list.Count() == 0 || list.EndsWithBreak();
  if (list.Count() != 0) {
    shown_begin_ = list.Line(0).data();
    const std::string_view last = list.Line(list.Count() - 1);
    shown_end_ = last.data() + last.size() + 1;
  }
}

void LineBuffer::TakeOverShownLines() {
  if (shown_ == nullptr) return;
  const size_t count = shown_->Count();
  const size_t n = count + (shown_extra_ ? 1 : 0);
  std::vector<Entry> entries;
  entries.reserve(n + n / 16 + 1024);
  uint64_t live = 0;
  for (size_t i = 0; i < count; ++i) {
    const std::string_view line = shown_->Line(i);
    // The entries point at the list's bytes; Writable() keeps every change off them.
    entries.push_back(line.empty()
                          ? Entry{kNoBytes, 0}
                          : Entry{const_cast<char*>(line.data()), CheckedSize(line.size())});
    live += line.size();
  }
  if (shown_extra_) entries.push_back(Entry{kNoBytes, 0});
  lines_.Adopt(std::move(entries));
  live_bytes_ = live;
  used_bytes_ = static_cast<uint64_t>(shown_end_ - shown_begin_);
  shown_ = nullptr;
}

void LineBuffer::Assign(std::string text) {
  shown_ = nullptr;
  shown_begin_ = shown_end_ = nullptr;
  auto block = std::make_unique<Block>();
  block->text = std::move(text);
  block->data = block->text.data();
  block->capacity = block->used = block->text.size();

  // Room for lines of 64 bytes on average; a text of shorter lines grows the vector as it goes.
  std::vector<Entry> entries;
  entries.reserve(block->text.size() / 64 + 1024);
  uint64_t live = 0;
  size_t last_end = 0;
  char* const base = block->data;
  ForEachLine(block->text, [&](size_t begin, size_t end) {
    entries.push_back(Entry{base + begin, CheckedSize(end - begin)});
    live += end - begin;
    last_end = end;
  });
  const std::string_view all = block->text;
  if (entries.empty() || (last_end < all.size() && IsBreak(all[last_end]))) {
    entries.push_back(Entry{kNoBytes, 0});
  }
  // Longer lines than guessed leave much room unused: keep a gap of 1/16 for edits.
  const size_t keep = entries.size() + entries.size() / 16 + 1024;
  if (entries.capacity() > keep + entries.size() / 8) {
    std::vector<Entry> trimmed;
    trimmed.reserve(keep);
    trimmed.assign(entries.begin(), entries.end());
    entries.swap(trimmed);
  }

  lines_.Adopt(std::move(entries));
  blocks_.clear();
  used_bytes_ = block->used;
  blocks_.push_back(std::move(block));
  tail_ = nullptr;
  live_bytes_ = live;
  CompactIfWasteful();
}

char* LineBuffer::Allocate(size_t n) {
  if (tail_ != nullptr && tail_->capacity - tail_->used >= n) {
    char* p = tail_->data + tail_->used;
    tail_->used += n;
    used_bytes_ += n;
    return p;
  }
  auto block = std::make_unique<Block>();
  const bool own_block = n > kBlockSize / 4;
  block->capacity = own_block ? n : kBlockSize;
  block->owned = std::make_unique_for_overwrite<char[]>(block->capacity);
  block->data = block->owned.get();
  block->used = n;
  blocks_.reserve(blocks_.size() + 1);
  Block* raw = block.get();
  blocks_.push_back(std::move(block));
  if (!own_block) tail_ = raw;
  used_bytes_ += n;
  return raw->data;
}

LineBuffer::Entry LineBuffer::Splice(Entry e, size_t keep, std::string_view insert, size_t resume) {
  const size_t rest = e.size - resume;
  const size_t new_size = keep + insert.size() + rest;
  const bool at_tail = AtTail(e);
  const bool writes = !insert.empty() || (rest != 0 && keep != resume);
  if (insert.size() <= resume - keep && (Writable(e) || !writes)) {
    // Shrinks or keeps its size: the line's own bytes take it.
    if (new_size != e.size || !insert.empty()) {
      std::memmove(e.data + keep + insert.size(), e.data + resume, rest);
      if (!insert.empty()) std::memcpy(e.data + keep, insert.data(), insert.size());
    }
    if (at_tail) {
      tail_->used -= e.size - new_size;
      used_bytes_ -= e.size - new_size;
    }
    return Entry{e.data, static_cast<uint32_t>(new_size)};
  }
  const size_t grow = new_size > e.size ? new_size - e.size : 0;
  const uint32_t checked = CheckedSize(new_size);
  if (at_tail && new_size > e.size && tail_->capacity - tail_->used >= grow) {
    // The last line of the edit block grows in place: repeated typing in one line copies nothing.
    std::memmove(e.data + keep + insert.size(), e.data + resume, rest);
    std::memcpy(e.data + keep, insert.data(), insert.size());
    tail_->used += grow;
    used_bytes_ += grow;
    return Entry{e.data, checked};
  }
  if (new_size > kBlockSize / 4 && (tail_ == nullptr || tail_->capacity - tail_->used < new_size)) {
    // A long line that grows gets an edit block of its own with room to grow further.
    auto block = std::make_unique<Block>();
    block->capacity = new_size + new_size / 4 + 4096;
    block->owned = std::make_unique_for_overwrite<char[]>(block->capacity);
    block->data = block->owned.get();
    blocks_.reserve(blocks_.size() + 1);
    tail_ = block.get();
    blocks_.push_back(std::move(block));
  }
  char* p = Allocate(new_size);
  std::memcpy(p, e.data, keep);
  std::memcpy(p + keep, insert.data(), insert.size());
  std::memcpy(p + keep + insert.size(), e.data + resume, rest);
  return Entry{p, checked};
}

LineBuffer::Entry LineBuffer::Concat3(std::string_view a, std::string_view b, std::string_view c) {
  const size_t n = a.size() + b.size() + c.size();
  if (n == 0) return Entry{kNoBytes, 0};
  const uint32_t checked = CheckedSize(n);
  char* p = Allocate(n);
  for (const std::string_view part : {a, b, c}) {
    if (!part.empty()) std::memcpy(p, part.data(), part.size());
    p += part.size();
  }
  return Entry{p - n, checked};
}

bool LineBuffer::InBlocks(const char* p) const {
  for (const auto& block : blocks_) {
    if (p >= block->data && p < block->data + block->capacity) return true;
  }
  return false;
}

uint64_t LineBuffer::LineBytes(size_t first, size_t last) const {
  uint64_t bytes = 0;
  for (size_t i = first; i <= last; ++i)
    bytes += lines_[i].size;
  return bytes;
}

TextPosition LineBuffer::Replace(TextPosition from, TextPosition to, std::string_view text) {
  TakeOverShownLines();
  text = text.substr(0, text.find('\0'));
  if (!text.empty() && InBlocks(text.data())) {
    const std::string copy(text);  // text views our own bytes, which the change may move
    return Replace(from, to, copy);
  }
  if (text.find_first_of("\r\n") == std::string_view::npos)
    return ReplaceWithOneLine(from, to, text);
  return ReplaceWithLines(from, to, text);
}

TextPosition LineBuffer::ReplaceWithOneLine(TextPosition from, TextPosition to,
                                            std::string_view text) {
  // One line results: first[0, from) + text + last[to, end).
  const Entry first = lines_[from.line];
  const Entry last = lines_[to.line];
  const uint64_t removed = LineBytes(from.line, to.line);
  Entry joined;
  if (from.line == to.line) {
    joined = Splice(first, from.column, text, to.column);
  } else if (to.line == from.line + 1 && first.data + first.size == last.data) {
    // The two lines lie side by side (one was split off the other): they join in place.
    joined = Splice(Entry{first.data, CheckedSize(size_t{first.size} + last.size)}, from.column,
                    text, first.size + to.column);
  } else {
    joined = Concat3(std::string_view(first.data, from.column), text,
                     std::string_view(last.data + to.column, last.size - to.column));
  }
  lines_.Replace(from.line, to.line - from.line + 1, &joined, 1);
  live_bytes_ = live_bytes_ - removed + joined.size;
  CompactIfWasteful();
  return TextPosition{from.line, from.column + text.size()};
}

namespace {

// A text with a break in it, cut at its first and its last break.
struct BrokenText {
  std::string_view head;    // before the first break
  std::string_view middle;  // the whole lines between, each with its break; may be empty
  std::string_view tail;    // after the last break
};

BrokenText CutAtBreaks(std::string_view text) {
  const size_t first_break = text.find_first_of("\r\n");
  const size_t last_break = text.find_last_of("\r\n");
  const bool crlf =
      text[first_break] == '\r' && first_break + 1 < text.size() && text[first_break + 1] == '\n';
  const size_t middle_begin = first_break + (crlf ? 2 : 1);
  BrokenText cut;
  cut.head = text.substr(0, first_break);
  if (middle_begin <= last_break + 1)
    cut.middle = text.substr(middle_begin, last_break + 1 - middle_begin);
  cut.tail = text.substr(last_break + 1);
  return cut;
}

}  // namespace

uint64_t LineBuffer::AddCopiedLines(std::string_view text, std::vector<Entry>* entries) {
  if (text.empty()) return 0;
  char* copy = Allocate(text.size());
  std::memcpy(copy, text.data(), text.size());
  uint64_t added = 0;
  ForEachLine(std::string_view(copy, text.size()), [&](size_t begin, size_t end) {
    entries->push_back(Entry{copy + begin, CheckedSize(end - begin)});
    added += end - begin;
  });
  return added;
}

TextPosition LineBuffer::ReplaceWithLines(TextPosition from, TextPosition to,
                                          std::string_view text) {
  // Several lines result: first[0, from) + head, the middle lines, tail + last[to, end).
  const Entry first = lines_[from.line];
  const Entry last = lines_[to.line];
  const uint64_t removed = LineBytes(from.line, to.line);
  const BrokenText cut = CutAtBreaks(text);

  // Every allocation comes before the first change of a line, so a failure changes nothing.
  std::vector<Entry> fresh;
  fresh.reserve(2 + (cut.middle.empty() ? 0 : 16));
  fresh.push_back(Entry{});  // the first line, filled below
  const uint64_t added = AddCopiedLines(cut.middle, &fresh);
  const std::string_view suffix(last.data + to.column, last.size - to.column);
  Entry tail_line;
  if (cut.tail.empty()) {
    // The line's own bytes after the break point become the new line: Enter copies nothing.
    tail_line = suffix.empty() ? Entry{kNoBytes, 0}
                               : Entry{last.data + to.column, static_cast<uint32_t>(suffix.size())};
  } else {
    tail_line = Concat3(cut.tail, suffix, {});
  }
  fresh.push_back(tail_line);
  lines_.Reserve(fresh.size());
  fresh.front() = Splice(Entry{first.data, static_cast<uint32_t>(from.column)}, from.column,
                         cut.head, from.column);
  lines_.Replace(from.line, to.line - from.line + 1, fresh.data(), fresh.size());
  live_bytes_ = live_bytes_ - removed + added + fresh.front().size + tail_line.size;
  CompactIfWasteful();
  return TextPosition{from.line + fresh.size() - 1, cut.tail.size()};
}

void LineBuffer::AppendLine(std::string_view line) {
  TakeOverShownLines();
  const size_t n = lines_.size();
  const bool last_empty = lines_[n - 1].size == 0;
  lines_.Reserve(2);
  const Entry two[2] = {Concat3(line, {}, {}), Entry{kNoBytes, 0}};
  // An empty last line takes the text; otherwise the text ends without a break and gets one.
  lines_.Replace(last_empty ? n - 1 : n, last_empty ? 1 : 0, two, 2);
  live_bytes_ += two[0].size;
}

std::string LineBuffer::Copy(TextPosition from, TextPosition to, std::string_view separator) const {
  if (from.line == to.line)
    return std::string((*this)[from.line].substr(from.column, to.column - from.column));
  size_t total = (*this)[from.line].size() - from.column + to.column;
  for (size_t i = from.line + 1; i < to.line; ++i)
    total += (*this)[i].size();
  total += (to.line - from.line) * separator.size();
  std::string out;
  out.reserve(total);
  out.append((*this)[from.line].substr(from.column));
  for (size_t i = from.line + 1; i < to.line; ++i) {
    out.append(separator);
    out.append((*this)[i]);
  }
  out.append(separator);
  out.append((*this)[to.line].substr(0, to.column));
  return out;
}

TextPosition LineBuffer::Clamp(TextPosition p) const {
  const size_t line = std::min(p.line, size() - 1);
  return TextPosition{line, std::min(p.column, (*this)[line].size())};
}

void LineBuffer::CompactIfWasteful() {
  const uint64_t dead = used_bytes_ - live_bytes_;
  if (dead <= kCompactWaste || dead <= live_bytes_) return;
  auto block = std::make_unique<Block>();
  block->capacity = static_cast<size_t>(live_bytes_) + kBlockSize;
  try {
    block->owned = std::make_unique_for_overwrite<char[]>(block->capacity);
  } catch (const std::bad_alloc&) {
    return;  // compaction only saves memory; the lines are whole without it
  }
  block->data = block->owned.get();
  char* out = block->data;
  for (size_t i = 0; i < lines_.size(); ++i) {
    Entry& e = lines_[i];
    if (e.size == 0) {
      e.data = kNoBytes;
      continue;
    }
    std::memcpy(out, e.data, e.size);
    e.data = out;
    out += e.size;
  }
  block->used = static_cast<size_t>(out - block->data);
  blocks_.clear();
  shown_begin_ = shown_end_ = nullptr;  // no line points at a shown list's bytes any more
  used_bytes_ = block->used;
  tail_ = block.get();
  blocks_.push_back(std::move(block));
}

}  // namespace dravello
