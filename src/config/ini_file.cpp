#include "config/ini_file.h"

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
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
  // no more than its bytes.
  std::vector<Line>().swap(lines_);
  const size_t n = text_.size();
  size_t pos = 0;
  while (pos < n) {
    Line line;
    size_t end = text_.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = n;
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
      const size_t close = text_.find(']', b + 1);
      if (close != std::string::npos && close < end) {
        line.kind = Line::Kind::kSection;
        trimmed(b + 1, close, line.name_begin, line.name_end);
        lines_.push_back(line);
      }
    } else if (b < end && text_[b] != ';') {
      const size_t eq = text_.find('=', b);
      if (eq != std::string::npos && eq < end) {
        line.kind = Line::Kind::kKey;
        trimmed(b, eq, line.name_begin, line.name_end);
        trimmed(eq + 1, end, line.value_begin, line.value_end);
        lines_.push_back(line);
      }
    }
    pos = next;
  }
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

std::vector<std::string> IniFile::ReadList(const ListKeys& keys) const {
  const int64_t count = ReadCount(keys.section, keys.count_key);
  std::vector<std::string> entries;
  for (int64_t i = 1; i <= count; ++i)  // 64 bits: a count of INT32_MAX must not wrap
    entries.push_back(ReadString(keys.section, ListEntryKey(keys, i), kMissingListEntry));
  return entries;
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
