#include "config/ini_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>

#include "data/errors.h"
#include "data/file_writer.h"
#include "data/own_file.h"
#include "data/tasks_at_once.h"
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

// The number of a list's entry key: name is prefix (in any letter case) and a number from 1 to
// last in plain decimal, as ListEntryKey writes it; 0 for any other name.
int64_t EntryNumber(std::string_view name, std::string_view prefix, int64_t last) {
  // Eighteen digits cannot overflow, and are more than any list holds.
  if (name.size() <= prefix.size() || name.size() > prefix.size() + 18 ||
      !SameTextIgnoringCase(name.substr(0, prefix.size()), prefix)) {
    return 0;
  }
  const std::string_view digits = name.substr(prefix.size());
  if (digits.front() == '0') return 0;
  int64_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number <= last ? number : 0;
}

// Lists this long or longer are read on several threads.
constexpr size_t kBytesPerPiece = size_t{2} << 20;
constexpr size_t kEntriesPerPiece = 64 * 1024;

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

IniFile::IniFile(std::string path, Place place) : path_(std::move(path)), place_(place) {}

std::string_view IniFile::Name(const Line& line) const {
  return std::string_view(text_).substr(line.name_begin, line.name_end - line.name_begin);
}

std::string_view IniFile::Value(const Line& line) const {
  return Unquote(
      std::string_view(text_).substr(line.value_begin, line.value_end - line.value_begin));
}

bool IniFile::Refresh() const {
  if (held_) return held_result_;
  if (place_ == Place::kDataFolder) {
    std::string refusal = OwnFileRefusal(path_);
    if (!refusal.empty()) {
      cached_ = false;
      unreadable_ = std::move(refusal);
      return false;
    }
  }
  std::error_code ec;
  const fs::file_status st = fs::status(path_, ec);
  if (st.type() == fs::file_type::not_found) {
    cached_ = true;
    exists_ = false;
    text_.clear();
    sections_.clear();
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
  if (!in) return fail(ErrorText(errno != 0 ? errno : EIO));
  // In large pieces: the file may be tens of megabytes (lists of a million entries).
  std::string text;
  text.reserve(static_cast<size_t>(size));
  std::vector<char> piece(size_t{1} << 16);
  while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0)
    text.append(piece.data(), static_cast<size_t>(in.gcount()));
  if (in.bad()) return fail(ErrorText(errno != 0 ? errno : EIO));

  text_ = std::move(text);
  Reindex();
  cached_ = true;
  exists_ = true;
  size_ = size;
  time_ = time;
  return true;
}

IniFile::Line IniFile::ParseLine(size_t pos) const {
  const char* text = text_.data();
  const size_t n = text_.size();
  Line line;
  size_t end = pos;
  while (end < n && text[end] != '\r' && text[end] != '\n')
    ++end;
  size_t next = end;
  if (end < n) next += (text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') ? 2 : 1;
  line.end = end;
  line.next = next;

  auto trimmed = [text](size_t from, size_t to, size_t& out_begin, size_t& out_end) {
    while (from < to && IsBlank(text[from]))
      ++from;
    while (to > from && IsBlank(text[to - 1]))
      --to;
    out_begin = from;
    out_end = to;
  };
  size_t b = pos;
  while (b < end && IsBlank(text[b]))
    ++b;
  if (b < end && text[b] == '[') {
    const size_t close = FindIn(text_, ']', b + 1, end);
    if (close != kNone) {
      line.kind = Line::Kind::kSection;
      trimmed(b + 1, close, line.name_begin, line.name_end);
    }
  } else if (b < end && text[b] != ';') {
    const size_t eq = FindIn(text_, '=', b, end);
    if (eq != kNone) {
      line.kind = Line::Kind::kKey;
      trimmed(b, eq, line.name_begin, line.name_end);
      trimmed(eq + 1, end, line.value_begin, line.value_end);
    }
  }
  return line;
}

void IniFile::Reindex() const {
  // Only section lines are indexed, found through their "[": a file of millions of keys, blank
  // lines or comments needs no more than its bytes, and indexing it costs one search for "[".
  // A "[" opens a section line when only blanks come between it and the start of its line.
  std::vector<Section>().swap(sections_);
  const char* text = text_.data();
  const size_t n = text_.size();
  size_t from = 0;
  while (from < n) {
    const void* hit = std::memchr(text + from, '[', n - from);
    if (hit == nullptr) break;
    const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - text);
    size_t begin = at;
    while (begin > 0 && IsBlank(text[begin - 1]))
      --begin;
    if (begin > 0 && text[begin - 1] != '\n' && text[begin - 1] != '\r') {
      from = at + 1;
      continue;
    }
    const Line line = ParseLine(begin);
    if (line.kind == Line::Kind::kSection) {
      if (!sections_.empty()) sections_.back().lines_end = begin;
      sections_.push_back(Section{line, n});
    }
    from = line.next;
  }
}

template <typename Take>
void IniFile::ForEachKey(size_t section, Take&& take) const {
  // No section line lies between a section and the next one in the index.
  ForEachKeyIn(sections_[section].header.next, sections_[section].lines_end,
               std::forward<Take>(take));
}

template <typename Take>
void IniFile::ForEachKeyIn(size_t begin, size_t end, Take&& take) const {
  for (size_t pos = begin; pos < end;) {
    const Line line = ParseLine(pos);
    if (line.kind == Line::Kind::kKey && !take(line)) return;
    pos = line.next;
  }
}

size_t IniFile::FindSection(std::string_view section) const {
  for (size_t i = 0; i < sections_.size(); ++i) {
    if (SameTextIgnoringCase(Name(sections_[i].header), section)) return i;
  }
  return kNone;
}

bool IniFile::FindKey(size_t section, std::string_view key, Line* found) const {
  bool any = false;
  ForEachKey(section, [&](const Line& line) {
    if (!SameTextIgnoringCase(Name(line), key)) return true;
    *found = line;
    any = true;
    return false;
  });
  return any;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view def) const {
  if (!Refresh() || !exists_) return std::string(def);
  const size_t s = FindSection(Trim(section));
  Line line;
  if (s == kNone || !FindKey(s, Trim(key), &line)) return std::string(def);
  return std::string(Value(line));
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
  if (!Refresh() || !exists_) return def;
  const size_t s = FindSection(Trim(section));
  Line line;
  if (s == kNone || !FindKey(s, Trim(key), &line)) return def;
  return ParseWholeNumber(Value(line), def);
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

void IniFile::WriteLists(std::span<const ListEntries> lists) {
  WriteListsThen(lists, nullptr);
}

void IniFile::WriteListsAndString(std::span<const ListEntries> lists, std::string_view section,
                                  std::string_view key, std::string_view value) {
  const KeyValue then{Trim(section), Trim(key), value};
  WriteListsThen(lists, &then);
}

void IniFile::WriteListsThen(std::span<const ListEntries> lists, const KeyValue* then) {
  if (then != nullptr) CheckWritable(then->section, then->key, then->value);
  for (const ListEntries& list : lists) {
    const std::string_view section = Trim(list.keys.section);
    CheckWritable(section, list.keys.count_key, "");
    // The entry keys differ in their digits only, which never make a key unwritable: the first
    // is checked whole, the others' values alone.
    if (list.entries.empty()) continue;
    CheckWritable(section, ListEntryKey(list.keys, 1), list.entries[0]);
    for (size_t i = 1; i < list.entries.size(); ++i) {
      for (const char c : list.entries[i]) {
        if (c == '\r' || c == '\n') {
          CheckWritable(section, ListEntryKey(list.keys, static_cast<int64_t>(i) + 1),
                        list.entries[i]);
        }
      }
    }
  }
  if (!Refresh()) throw IniWriteError(path_, unreadable_);

  std::string out;
  const std::optional<bool> edited = EditedLists(lists, &out);
  if (edited && then == nullptr) {
    if (*edited) Save(out);
    return;
  }
  bool changed = false;
  if (edited) {
    if (*edited) {
      // The key is set in the edited text, which the cache holds until the file is replaced.
      text_ = std::move(out);
      Reindex();
      changed = true;
    }
  } else {
    // Lists that share a section, or whose keys may meet, are written key by key, each write
    // seeing the ones before it.
    for (const ListEntries& list : lists) {
      const std::string_view section = Trim(list.keys.section);
      const std::string count = std::to_string(list.entries.size());
      for (size_t i = 0; i <= list.entries.size(); ++i) {
        const bool is_count = i == 0;
        if (!Edited(section, is_count ? list.keys.count_key : ListEntryKey(list.keys, i),
                    is_count ? std::string_view(count) : list.entries[i - 1], &out)) {
          continue;
        }
        text_ = std::move(out);
        Reindex();
        changed = true;
      }
    }
  }
  if (then != nullptr && Edited(then->section, then->key, then->value, &out)) {
    text_ = std::move(out);
    Reindex();
    changed = true;
  }
  if (changed) {
    // The cache holds edits the file does not have yet: read again whatever Save does.
    cached_ = false;
    Save(text_);
  }
}

struct IniFile::ListPlan {
  // A numbered line the list replaces: index 0 for the count, i for entry i.
  struct Target {
    size_t value_begin, value_end;
    size_t index;
  };
  const ListEntries* list = nullptr;
  std::string_view section;        // its name, blanks dropped
  size_t found = kNone;            // its index in sections_, kNone for a new section
  std::string count;               // the count's value
  std::vector<Target> targets;     // in file order
  std::vector<uint64_t> has_line;  // one bit for each index: a target replaces it
  Line last_key;  // new keys go after it: the section's last key line or its header

  std::string_view ValueOf(size_t index) const {
    return index == 0 ? std::string_view(count) : std::string_view(list->entries[index - 1]);
  }
  std::string KeyOf(size_t index) const {
    return index == 0 ? std::string(list->keys.count_key)
                      : ListEntryKey(list->keys, static_cast<int64_t>(index));
  }
  bool HasLine(size_t index) const { return (has_line[index / 64] >> (index % 64)) & 1; }
};

std::optional<bool> IniFile::EditedLists(std::span<const ListEntries> lists,
                                         std::string* out) const {
  // Writing key by key replaces the first line of a key's name in the first section of the list's
  // name, or adds the key after the section's last key line, or adds the section at the end of
  // the file. Here the lines each write finds are found in one walk over each list's section, and
  // the new text is made in one pass: this gives the same bytes as long as no two writes reach the
  // same line (distinct sections, a count key no entry key can equal) and each key is written as
  // its line will read (no blanks around it).
  std::vector<ListPlan> plans;
  plans.reserve(lists.size());
  size_t added_bytes = 0;
  for (const ListEntries& list : lists) {
    ListPlan& plan = plans.emplace_back();
    plan.list = &list;
    plan.section = Trim(list.keys.section);
    plan.count = std::to_string(list.entries.size());
    const std::string_view count_key = list.keys.count_key;
    const std::string_view prefix = list.keys.prefix;
    if (Trim(count_key) != count_key || Trim(prefix) != prefix || prefix.empty() ||
        (count_key.size() >= prefix.size() &&
         SameTextIgnoringCase(count_key.substr(0, prefix.size()), prefix))) {
      return std::nullopt;
    }
    for (size_t p = 0; p + 1 < plans.size(); ++p) {
      if (SameTextIgnoringCase(plans[p].section, plan.section)) return std::nullopt;
    }
    const size_t last = list.entries.size();
    added_bytes += count_key.size() + plan.count.size() + 8 + plan.section.size();
    for (const std::string& entry : list.entries)
      added_bytes += prefix.size() + entry.size() + 24;

    plan.found = FindSection(plan.section);
    if (plan.found == kNone) continue;
    plan.last_key = sections_[plan.found].header;
    plan.has_line.assign(last / 64 + 1, 0);
    ForEachKey(plan.found, [&](const Line& line) {
      plan.last_key = line;
      const std::string_view name = Name(line);
      size_t index = 0;
      if (!SameTextIgnoringCase(name, count_key)) {
        const int64_t number = EntryNumber(name, prefix, static_cast<int64_t>(last));
        if (number < 1) return true;
        index = static_cast<size_t>(number);
      }
      uint64_t& word = plan.has_line[index / 64];
      const uint64_t bit = uint64_t{1} << (index % 64);
      if ((word & bit) == 0) {
        word |= bit;
        plan.targets.push_back({line.value_begin, line.value_end, index});
      }
      return true;
    });
  }

  const std::string eol = LineBreakOf(text_);
  bool changed = false;
  out->clear();
  out->reserve(text_.size() + added_bytes);
  // The lists of sections the file holds, in the file's order.
  std::vector<const ListPlan*> in_file;
  for (const ListPlan& plan : plans) {
    if (plan.found != kNone) in_file.push_back(&plan);
  }
  std::sort(in_file.begin(), in_file.end(),
            [](const ListPlan* a, const ListPlan* b) { return a->found < b->found; });
  size_t copied = 0;  // text_ is in *out up to here
  for (const ListPlan* plan : in_file) {
    for (const ListPlan::Target& target : plan->targets) {
      const std::string_view value = plan->ValueOf(target.index);
      if (std::string_view(text_).substr(target.value_begin,
                                         target.value_end - target.value_begin) == value) {
        continue;
      }
      out->append(text_, copied, target.value_begin - copied);
      out->append(value);
      copied = target.value_end;
      changed = true;
    }
    // After the last key line; after its text when it is the file's last line without a break.
    const bool last_line_unbroken = plan->last_key.next == plan->last_key.end;
    const size_t at = last_line_unbroken ? plan->last_key.end : plan->last_key.next;
    out->append(text_, copied, at - copied);
    copied = at;
    for (size_t index = 0; index <= plan->list->entries.size(); ++index) {
      if (plan->HasLine(index)) continue;
      if (last_line_unbroken) out->append(eol);
      out->append(plan->KeyOf(index)).append("=").append(plan->ValueOf(index));
      if (!last_line_unbroken) {
        out->append(eol);
        // A lone CR put before the LF of the empty line that follows makes one CR LF break with
        // it, as it does when the keys are written one by one: the next key goes after that LF.
        if (eol == "\r" && copied < text_.size() && text_[copied] == '\n') {
          out->push_back('\n');
          ++copied;
        }
      }
      changed = true;
    }
  }
  out->append(text_, copied);
  // New sections at the end, on lines of their own.
  bool first_new = true;
  for (const ListPlan& plan : plans) {
    if (plan.found != kNone) continue;
    if (first_new && !text_.empty() && text_.back() != '\n' && text_.back() != '\r') {
      out->append(eol);
    }
    first_new = false;
    out->append("[").append(plan.section).append("]").append(eol);
    for (size_t index = 0; index <= plan.list->entries.size(); ++index)
      out->append(plan.KeyOf(index)).append("=").append(plan.ValueOf(index)).append(eol);
    changed = true;
  }
  return changed;
}

std::vector<IniFile::Numbered> IniFile::NumberedEntries(const ListKeys& keys, int64_t count) const {
  // One walk over the section's key lines instead of a search for each number: a key is the
  // prefix (in any letter case) and the number in plain decimal, as ListEntryKey writes it. A
  // long section is walked in pieces at once, each collecting its numbered lines; their first
  // lines of each number are then taken in the file's order.
  std::vector<Numbered> found;
  if (count <= 0 || !Refresh() || !exists_) return found;
  const size_t s = FindSection(Trim(keys.section));
  if (s == kNone) return found;
  const std::string_view prefix = Trim(keys.prefix);
  const size_t begin = sections_[s].header.next;
  const size_t end = sections_[s].lines_end;
  const unsigned pieces = TasksFor(end - begin, kBytesPerPiece);
  std::vector<size_t> starts(pieces + 1, end);
  starts[0] = begin;
  for (unsigned k = 1; k < pieces; ++k)
    starts[k] = std::max(starts[k - 1], LineAfter(begin + (end - begin) / pieces * k, end));
  std::vector<std::vector<Numbered>> parts(pieces);
  RunTasksAtOnce(pieces, [&](unsigned k) {
    // Filled apart from the others' (their vectors share cache lines), then handed over.
    std::vector<Numbered> part;
    ForEachKeyIn(starts[k], starts[k + 1], [&](const Line& line) {
      const int64_t number = EntryNumber(Name(line), prefix, count);
      if (number < 1) return true;
      const std::string_view value = Value(line);
      part.push_back({static_cast<size_t>(value.data() - text_.data()), value.size(), number});
      return true;
    });
    parts[k] = std::move(part);
  });

  // Of the lines of one name the first counts; one bit per number tells which came already.
  std::vector<uint64_t> seen(static_cast<size_t>(count) / 64 + 1);
  bool in_order = true;
  size_t total_found = 0;
  for (const std::vector<Numbered>& part : parts)
    total_found += part.size();
  found.reserve(std::min(total_found, static_cast<size_t>(count)));
  for (std::vector<Numbered>& part : parts) {
    for (const Numbered& entry : part) {
      uint64_t& word = seen[static_cast<size_t>(entry.number) / 64];
      const uint64_t bit = uint64_t{1} << (entry.number % 64);
      if ((word & bit) != 0) continue;
      word |= bit;
      if (!found.empty() && entry.number < found.back().number) in_order = false;
      found.push_back(entry);
    }
    std::vector<Numbered>().swap(part);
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
  std::vector<Numbered> ordered(found.size());
  for (const Numbered& entry : found) {
    const size_t w = static_cast<size_t>(entry.number) / 64;
    const uint64_t lower = seen[w] & ((uint64_t{1} << (entry.number % 64)) - 1);
    ordered[before[w] + static_cast<uint32_t>(std::popcount(lower))] = entry;
  }
  return ordered;
}

size_t IniFile::LineAfter(size_t pos, size_t end) const {
  // The first line break at or after pos ends a line (the LF of a CR LF too).
  const char* text = text_.data();
  while (pos < end && text[pos] != '\r' && text[pos] != '\n')
    ++pos;
  if (pos < end) pos += (text[pos] == '\r' && pos + 1 < end && text[pos + 1] == '\n') ? 2 : 1;
  return std::min(pos, end);
}

void IniFile::CopyValues(const std::vector<Numbered>& found,
                         const std::function<std::string&(const Numbered&)>& slot) const {
  const size_t n = found.size();
  const unsigned pieces = TasksFor(n, kEntriesPerPiece);
  RunTasksAtOnce(pieces, [&](unsigned k) {
    for (size_t i = n / pieces * k; i < (k + 1 == pieces ? n : n / pieces * (k + 1)); ++i)
      slot(found[i]).assign(text_, found[i].begin, found[i].size);
  });
}

std::vector<std::string> IniFile::ReadList(const ListKeys& keys) const {
  const int64_t count = ReadCount(keys.section, keys.count_key);
  std::vector<std::string> entries(static_cast<size_t>(std::max<int64_t>(count, 0)),
                                   kMissingListEntry);
  CopyValues(NumberedEntries(keys, count), [&entries](const Numbered& entry) -> std::string& {
    return entries[static_cast<size_t>(entry.number - 1)];
  });
  return entries;
}

SparseList IniFile::ReadSparseList(const ListKeys& keys) const {
  const int64_t count = ReadCount(keys.section, keys.count_key);
  const std::vector<Numbered> found = NumberedEntries(keys, count);
  SparseList list;
  if (!found.empty()) list.present.resize(found.size());
  const Numbered* first = found.data();
  CopyValues(found, [&list, first](const Numbered& entry) -> std::string& {
    return list.present[static_cast<size_t>(&entry - first)];
  });
  list.missing = std::max<int64_t>(count, 0) - static_cast<int64_t>(list.present.size());
  return list;
}

SparseListView IniFile::ReadSparseListView(const ListKeys& keys) const {
  const int64_t count = ReadCount(keys.section, keys.count_key);
  const std::vector<Numbered> found = NumberedEntries(keys, count);
  SparseListView list;
  list.present.reserve(found.size());
  for (const Numbered& entry : found)
    list.present.emplace_back(text_.data() + entry.begin, entry.size);
  list.missing = std::max<int64_t>(count, 0) - static_cast<int64_t>(list.present.size());
  return list;
}

std::vector<SparseListView> IniFile::ReadSparseListViews(
    std::span<const ListKeys> lists, std::vector<std::exception_ptr>* refused) const {
  std::vector<SparseListView> views(lists.size());
  refused->assign(lists.size(), nullptr);
  // Every list from the copy as it is now: a change on disk between two lists would otherwise
  // replace the text the earlier views point into.
  held_result_ = Refresh();
  held_ = true;
  struct Release {
    bool& held;
    ~Release() { held = false; }
  } release{held_};
  // With the copy held nothing changes it, so the lists are read at once.
  RunTasksAtOnce(static_cast<unsigned>(lists.size()), [&](unsigned k) {
    try {
      views[k] = ReadSparseListView(lists[k]);
    } catch (const IniCountError&) {
      (*refused)[k] = std::current_exception();
    }
  });
  return views;
}

bool IniFile::Edited(std::string_view section, std::string_view key, std::string_view value,
                     std::string* out) const {
  const std::string eol = LineBreakOf(text_);
  std::string entry = std::string(key) + "=" + std::string(value);
  const size_t s = FindSection(section);
  Line line;
  if (s == kNone) {
    // A new section goes at the end of the file.
    *out = text_;
    if (!text_.empty() && text_.back() != '\n' && text_.back() != '\r') *out += eol;
    *out += "[" + std::string(section) + "]" + eol + entry + eol;
  } else if (FindKey(s, key, &line)) {
    // Only the value changes; the name, the blanks around the value and the line break stay.
    if (std::string_view(text_).substr(line.value_begin, line.value_end - line.value_begin) ==
        value) {
      return false;
    }
    *out = text_.substr(0, line.value_begin);
    *out += value;
    *out += text_.substr(line.value_end);
  } else {
    // A new key goes after the last key line of its section (after the header if it has none).
    line = sections_[s].header;
    ForEachKey(s, [&line](const Line& key_line) {
      line = key_line;
      return true;
    });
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
  const bool opened = place_ == Place::kDataFolder ? file.OpenOwn(path_) : file.Open(path_);
  if (!opened || !file.Append(text) || !file.Commit()) {
    cached_ = false;  // the cache may hold edits the file did not get
    throw IniWriteError(path_, file.reason());
  }
  // The cache now holds what was written.
  cached_ = false;
  Refresh();
}

}  // namespace dravello
