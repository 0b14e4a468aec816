#include "config/ini_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "data/file_writer.h"
#include "data/text.h"

namespace dravello {
namespace {

namespace fs = std::filesystem;
constexpr size_t kNone = static_cast<size_t>(-1);

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

// A value enclosed in a matching pair of quotes loses them.
std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

// The first c in text[from, to), or kNone.
size_t FindIn(const std::string& text, char c, size_t from, size_t to) {
  const void* at = from < to ? std::memchr(text.data() + from, c, to - from) : nullptr;
  return at == nullptr ? kNone : static_cast<size_t>(static_cast<const char*>(at) - text.data());
}

// The line break the file already uses (the first one in it); CR LF for a file without one.
std::string LineBreakOf(const std::string& text) {
  const size_t at = text.find_first_of("\r\n");
  if (at == std::string::npos) return "\r\n";
  if (text[at] == '\n') return "\n";
  return (at + 1 < text.size() && text[at + 1] == '\n') ? "\r\n" : "\r";
}

// "0x"/"0X" followed by at least one hex digit: up to 32 bits, taken as a signed 32-bit pattern
// (0xFFFFFFFF is -1). Otherwise decimal with an optional sign within the signed 32-bit range.
// Anything else, and any value beyond those ranges, gives def.
int32_t ParseWholeNumber(std::string_view s, int32_t def) {
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    uint64_t v = 0;
    for (char c : s.substr(2)) {
      const int d = HexDigit(c);
      if (d < 0) return def;
      v = v * 16 + static_cast<uint64_t>(d);
      if (v > 0xFFFFFFFFull) return def;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(v));
  }
  size_t i = 0;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) return def;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return def;
    v = v * 10 + (s[i] - '0');
    if (v > int64_t{INT32_MAX} + 1) return def;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return def;
  return static_cast<int32_t>(v);
}

// Names and values that would break the line structure of the file are refused.
void CheckWritable(std::string_view section, std::string_view key, std::string_view value) {
  auto breaks_line = [](std::string_view s) { return s.find_first_of("\r\n") != s.npos; };
  if (section.empty() || breaks_line(section) || section.find(']') != section.npos) {
    throw std::invalid_argument("IniFile: invalid section name \"" + std::string(section) + "\"");
  }
  if (key.empty() || breaks_line(key) || key.find('=') != key.npos || key.front() == ';' ||
      key.front() == '[') {
    throw std::invalid_argument("IniFile: invalid key name \"" + std::string(key) + "\"");
  }
  if (breaks_line(value)) {
    throw std::invalid_argument("IniFile: a value may not hold a line break");
  }
}

}  // namespace

IniWriteError::IniWriteError(const std::string& path, const std::string& reason)
    : std::runtime_error("Unable to write to " + path + ". " + reason) {}

IniCountError::IniCountError(std::string_view section, std::string_view key, std::string_view value,
                             const std::string& path)
    : std::runtime_error(std::string(key) + "=" + std::string(value) + " in section [" +
                         std::string(section) + "] of \"" + path + "\" is more than the " +
                         std::to_string(kMaxListCount) + " entries a list may hold") {}

std::string IniValueFor(std::string_view text) {
  const bool changed_by_reader = !text.empty() && (IsBlank(text.front()) || IsBlank(text.back()) ||
                                                   Unquote(text).size() != text.size());
  if (!changed_by_reader) return std::string(text);
  return "\"" + std::string(text) + "\"";
}

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::string_view IniFile::Name(const Line& line) const {
  return std::string_view(text_).substr(line.name_begin, line.name_end - line.name_begin);
}

bool IniFile::Refresh() const {
  std::error_code ec;
  const fs::file_status st = fs::status(path_, ec);
  if (st.type() == fs::file_type::not_found) {
    cached_ = true;
    exists_ = false;
    text_.clear();
    lines_.clear();
    return true;
  }
  auto fail = [this](std::string reason) {
    unreadable_ = std::move(reason);
    return false;
  };
  if (ec) return fail(ec.message());
  if (st.type() == fs::file_type::directory) {
    return fail(std::make_error_code(std::errc::is_a_directory).message());
  }
  if (st.type() != fs::file_type::regular) return fail("Not a regular file");

  const std::uintmax_t size = fs::file_size(path_, ec);
  if (ec) return fail(ec.message());
  const fs::file_time_type time = fs::last_write_time(path_, ec);
  if (ec) return fail(ec.message());
  if (cached_ && exists_ && size == size_ && time == time_) return true;

  errno = 0;
  std::ifstream in(path_, std::ios::binary);
  if (!in) return fail(std::strerror(errno != 0 ? errno : EIO));
  // In large pieces: the file may be tens of megabytes (lists of a million entries).
  std::string text;
  text.reserve(static_cast<size_t>(size));
  std::vector<char> piece(size_t{1} << 16);
  while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0)
    text.append(piece.data(), static_cast<size_t>(in.gcount()));
  if (in.bad()) return fail(std::strerror(errno != 0 ? errno : EIO));

  text_ = std::move(text);
  Reindex();
  cached_ = true;
  exists_ = true;
  size_ = size;
  time_ = time;
  return true;
}

void IniFile::Reindex() const {
  // Only section and key lines are indexed: a file of millions of blank or comment lines needs
  // no more than its bytes. Room for the index is made once, so it never holds twice its size
  // while it grows.
  std::vector<Line>().swap(lines_);
  const size_t n = text_.size();
  const auto walk = [this, n](const auto& take) {
    size_t pos = 0;
    while (pos < n) {
      Line line;
      size_t end = pos;
      while (end < n && text_[end] != '\r' && text_[end] != '\n')
        ++end;
      size_t next = end;
      if (end < n) next += (text_[end] == '\r' && end + 1 < n && text_[end + 1] == '\n') ? 2 : 1;
      line.end = end;
      line.next = next;

      size_t b = pos;
      while (b < end && IsBlank(text_[b]))
        ++b;
      auto trimmed = [&](size_t from, size_t to, size_t& out_begin, size_t& out_end) {
        while (from < to && IsBlank(text_[from]))
          ++from;
        while (to > from && IsBlank(text_[to - 1]))
          --to;
        out_begin = from;
        out_end = to;
      };
      if (b < end && text_[b] == '[') {
        const size_t close = FindIn(text_, ']', b + 1, end);
        if (close != kNone) {
          line.kind = Line::Kind::kSection;
          trimmed(b + 1, close, line.name_begin, line.name_end);
          take(line);
        }
      } else if (b < end && text_[b] != ';') {
        const size_t eq = FindIn(text_, '=', b, end);
        if (eq != kNone) {
          line.kind = Line::Kind::kKey;
          trimmed(b, eq, line.name_begin, line.name_end);
          trimmed(eq + 1, end, line.value_begin, line.value_end);
          take(line);
        }
      }
      pos = next;
    }
  };
  // Every indexed line holds a "[" or an "=": their number bounds the index, and a file of
  // blank lines or comments without them needs no room.
  lines_.reserve(static_cast<size_t>(std::count(text_.begin(), text_.end(), '=') +
                                     std::count(text_.begin(), text_.end(), '[')));
  walk([this](const Line& line) { lines_.push_back(line); });
}

size_t IniFile::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Line::Kind::kSection && SameTextIgnoringCase(Name(lines_[i]), section))
      return i;
  }
  return kNone;
}

size_t IniFile::FindKey(size_t section, std::string_view key) const {
  for (size_t i = section + 1; i < lines_.size(); ++i) {
    if (lines_[i].kind == Line::Kind::kSection) break;
    if (lines_[i].kind == Line::Kind::kKey && SameTextIgnoringCase(Name(lines_[i]), key)) return i;
  }
  return kNone;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view def) const {
  if (!Refresh() || !exists_) return std::string(def);
  const size_t s = FindSection(Trim(section));
  if (s == kNone) return std::string(def);
  const size_t k = FindKey(s, Trim(key));
  if (k == kNone) return std::string(def);
  const Line& line = lines_[k];
  return std::string(
      Unquote(std::string_view(text_).substr(line.value_begin, line.value_end - line.value_begin)));
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
  if (!Refresh() || !exists_) return def;
  const size_t s = FindSection(Trim(section));
  if (s == kNone) return def;
  const size_t k = FindKey(s, Trim(key));
  if (k == kNone) return def;
  const Line& line = lines_[k];
  return ParseWholeNumber(
      Unquote(std::string_view(text_).substr(line.value_begin, line.value_end - line.value_begin)),
      def);
}

int32_t IniFile::ReadCount(std::string_view section, std::string_view key) const {
  const int32_t count = ReadInteger(section, key, 0);
  if (count > kMaxListCount) {
    throw IniCountError(Trim(section), Trim(key), ReadString(section, key, ""), path_);
  }
  return count;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  CheckWritable(section, key, value);
  // A file that is there but cannot be read is never replaced: its content would be lost.
  if (!Refresh()) throw IniWriteError(path_, unreadable_);
  std::string out;
  if (Edited(section, key, value, &out)) Save(out);
}

void IniFile::WriteList(const ListKeys& keys, const std::vector<std::string>& entries) {
  WriteLists({{keys, entries}});
}

void IniFile::WriteLists(std::initializer_list<ListEntries> lists) {
  struct Write {
    std::string_view section;
    std::string key;
    std::string_view value;
  };
  std::vector<std::string> counts;
  counts.reserve(lists.size());
  std::vector<Write> writes;
  for (const ListEntries& list : lists) {
    const std::string_view section = Trim(list.keys.section);
    counts.push_back(std::to_string(list.entries.size()));
    writes.push_back({section, list.keys.count_key, counts.back()});
    for (size_t i = 0; i < list.entries.size(); ++i) {
      writes.push_back(
          {section, ListEntryKey(list.keys, static_cast<int64_t>(i) + 1), list.entries[i]});
    }
  }
  for (const Write& w : writes)
    CheckWritable(w.section, w.key, w.value);
  if (!Refresh()) throw IniWriteError(path_, unreadable_);

  // The edits are made to the cached copy one after another, then the file is replaced once.
  bool changed = false;
  std::string out;
  for (const Write& w : writes) {
    if (!Edited(w.section, w.key, w.value, &out)) continue;
    text_ = std::move(out);
    Reindex();
    changed = true;
  }
  if (changed) Save(text_);
}

std::string_view IniFile::Value(const Line& line) const {
  return Unquote(
      std::string_view(text_).substr(line.value_begin, line.value_end - line.value_begin));
}

std::vector<std::pair<int64_t, std::string>> IniFile::NumberedEntries(const ListKeys& keys,
                                                                      int64_t count) const {
  // One walk over the section's key lines instead of a search for each number: a key is the
  // prefix (in any letter case) and the number in plain decimal, as ListEntryKey writes it. The
  // values are copied on the way, in the file's order, which is what the memory holds nearby.
  std::vector<std::pair<int64_t, std::string>> found;
  if (count <= 0 || !Refresh() || !exists_) return found;
  const size_t s = FindSection(Trim(keys.section));
  if (s == kNone) return found;
  const std::string_view prefix = Trim(keys.prefix);
  // Of the lines of one name the first counts; one bit per number tells which came already.
  std::vector<uint64_t> seen(static_cast<size_t>(count) / 64 + 1);
  bool in_order = true;
  for (size_t i = s + 1; i < lines_.size() && lines_[i].kind != Line::Kind::kSection; ++i) {
    const std::string_view name = Name(lines_[i]);
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 10 ||
        !SameTextIgnoringCase(name.substr(0, prefix.size()), prefix)) {
      continue;
    }
    const std::string_view digits = name.substr(prefix.size());
    if (digits.front() == '0') continue;
    int64_t number = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') {
        number = 0;
        break;
      }
      number = number * 10 + (c - '0');
    }
    if (number < 1 || number > count) continue;
    uint64_t& word = seen[static_cast<size_t>(number) / 64];
    const uint64_t bit = uint64_t{1} << (number % 64);
    if ((word & bit) != 0) continue;
    word |= bit;
    if (!found.empty() && number < found.back().first) in_order = false;
    found.emplace_back(number, Value(lines_[i]));
  }
  if (in_order) return found;
  // Into number order without a sort: an entry's place is the number of entries with a lower
  // number, counted from the bits.
  std::vector<uint32_t> before(seen.size());
  uint32_t total = 0;
  for (size_t w = 0; w < seen.size(); ++w) {
    before[w] = total;
    total += static_cast<uint32_t>(std::popcount(seen[w]));
  }
  std::vector<std::pair<int64_t, std::string>> ordered(found.size());
  for (auto& entry : found) {
    const size_t w = static_cast<size_t>(entry.first) / 64;
    const uint64_t lower = seen[w] & ((uint64_t{1} << (entry.first % 64)) - 1);
    ordered[before[w] + static_cast<uint32_t>(std::popcount(lower))] = std::move(entry);
  }
  return ordered;
}

std::vector<std::string> IniFile::ReadList(const ListKeys& keys) const {
  const int64_t count = ReadCount(keys.section, keys.count_key);
  std::vector<std::string> entries(static_cast<size_t>(std::max<int64_t>(count, 0)),
                                   kMissingListEntry);
  for (auto& [number, value] : NumberedEntries(keys, count))
    entries[static_cast<size_t>(number - 1)] = std::move(value);
  return entries;
}

SparseList IniFile::ReadSparseList(const ListKeys& keys) const {
  const int64_t count = ReadCount(keys.section, keys.count_key);
  std::vector<std::pair<int64_t, std::string>> found = NumberedEntries(keys, count);
  SparseList list;
  list.present.reserve(found.size());
  for (auto& [number, value] : found)
    list.present.push_back(std::move(value));
  list.missing = std::max<int64_t>(count, 0) - static_cast<int64_t>(list.present.size());
  return list;
}

bool IniFile::Edited(std::string_view section, std::string_view key, std::string_view value,
                     std::string* out) const {
  const std::string eol = LineBreakOf(text_);
  std::string entry = std::string(key) + "=" + std::string(value);
  const size_t s = FindSection(section);
  if (s == kNone) {
    // A new section goes at the end of the file.
    *out = text_;
    if (!text_.empty() && text_.back() != '\n' && text_.back() != '\r') *out += eol;
    *out += "[" + std::string(section) + "]" + eol + entry + eol;
  } else if (const size_t k = FindKey(s, key); k != kNone) {
    // Only the value changes; the name, the blanks around the value and the line break stay.
    const Line& line = lines_[k];
    if (std::string_view(text_).substr(line.value_begin, line.value_end - line.value_begin) ==
        value) {
      return false;
    }
    *out = text_.substr(0, line.value_begin);
    *out += value;
    *out += text_.substr(line.value_end);
  } else {
    // A new key goes after the last key line of its section (after the header if it has none).
    size_t after = s;
    for (size_t i = s + 1; i < lines_.size() && lines_[i].kind != Line::Kind::kSection; ++i) {
      if (lines_[i].kind == Line::Kind::kKey) after = i;
    }
    const Line& line = lines_[after];
    if (line.next == line.end) {  // the last line of the file, without a line break
      *out = text_.substr(0, line.end) + eol + entry + text_.substr(line.end);
    } else {
      *out = text_.substr(0, line.next) + entry + eol + text_.substr(line.next);
    }
  }
  return true;
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::UpdateFile() {
  // Every write has already been put on disk by Save.
}

void IniFile::Save(const std::string& text) {
  FileWriter file;
  if (!file.Open(path_) || !file.Append(text) || !file.Commit()) {
    cached_ = false;  // the cache may hold edits the file did not get
    throw IniWriteError(path_, file.reason());
  }
  // The cache now holds what was written.
  cached_ = false;
  Refresh();
}

}  // namespace dravello
