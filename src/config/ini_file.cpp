#include "config/ini_file.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <optional>
#include <system_error>
#include <utility>

#include "base/errors.h"
#include "base/file_writer.h"
#include "base/own_file.h"
#include "base/text.h"
#include "base/threads.h"

namespace dravello {
namespace {

namespace fs = std::filesystem;
constexpr size_t kNone = IniText::kNone;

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

// The list's count key, entry keys and entries refused as CheckWritable refuses them.
void CheckListWritable(const IniListEntries& list) {
  const std::string_view section = IniTrim(list.keys.section);
  CheckWritable(section, list.keys.count_key, "");
  // The entry keys differ in their digits only, which never make a key unwritable: the first is
  // checked whole, the others' values alone.
  if (list.entries.empty()) return;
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

// Sets each list's count and entries in *text one key at a time, each edit seeing the ones before
// it, as WriteString would set them. True when the text changed.
bool EditKeyByKey(std::span<const IniListEntries> lists, IniText* text) {
  bool changed = false;
  std::string out;
  for (const IniListEntries& list : lists) {
    const std::string_view section = IniTrim(list.keys.section);
    const std::string count = std::to_string(list.entries.size());
    for (size_t i = 0; i <= list.entries.size(); ++i) {
      const bool is_count = i == 0;
      if (!text->Edited(section, is_count ? list.keys.count_key : ListEntryKey(list.keys, i),
                        is_count ? std::string_view(count) : list.entries[i - 1], &out)) {
        continue;
      }
      text->Assign(std::move(out));
      changed = true;
    }
  }
  return changed;
}

}  // namespace

IniWriteError::IniWriteError(const std::string& path, const std::string& reason)
    : std::runtime_error("Unable to write to " + path + ". " + reason) {}

IniCountError::IniCountError(std::string_view section, std::string_view key, std::string_view value,
                             const std::string& path)
    : std::runtime_error(std::string(key) + "=" + std::string(value) + " in section [" +
                         std::string(section) + "] of \"" + path + "\" is more than the " +
                         std::to_string(kMaxListCount) + " entries a list may hold") {}

IniFile::IniFile(std::string path, Place place) : path_(std::move(path)), place_(place) {}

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
    text_.Clear();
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

  text_.Assign(std::move(text));
  cached_ = true;
  exists_ = true;
  size_ = size;
  time_ = time;
  return true;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view def) const {
  if (!Refresh() || !exists_) return std::string(def);
  const size_t s = text_.FindSection(IniTrim(section));
  IniText::Line line;
  if (s == kNone || !text_.FindKey(s, IniTrim(key), &line)) return std::string(def);
  return std::string(text_.Value(line));
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
  if (!Refresh() || !exists_) return def;
  const size_t s = text_.FindSection(IniTrim(section));
  IniText::Line line;
  if (s == kNone || !text_.FindKey(s, IniTrim(key), &line)) return def;
  return ParseWholeNumber(text_.Value(line), def);
}

int32_t IniFile::ReadCount(std::string_view section, std::string_view key) const {
  const int32_t count = ReadInteger(section, key, 0);
  if (count > kMaxListCount) {
    throw IniCountError(IniTrim(section), IniTrim(key), ReadString(section, key, ""), path_);
  }
  return count;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  section = IniTrim(section);
  key = IniTrim(key);
  CheckWritable(section, key, value);
  // A file that is there but cannot be read is never replaced: its content would be lost.
  if (!Refresh()) throw IniWriteError(path_, unreadable_);
  std::string out;
  if (text_.Edited(section, key, value, &out)) Save(out);
}

void IniFile::WriteList(const ListKeys& keys, const std::vector<std::string>& entries) {
  WriteLists({{keys, entries}});
}

void IniFile::WriteLists(std::span<const ListEntries> lists) {
  WriteListsThen(lists, nullptr);
}

void IniFile::WriteListsAndString(std::span<const ListEntries> lists, std::string_view section,
                                  std::string_view key, std::string_view value) {
  const KeyValue then{IniTrim(section), IniTrim(key), value};
  WriteListsThen(lists, &then);
}

void IniFile::WriteListsThen(std::span<const ListEntries> lists, const KeyValue* then) {
  if (then != nullptr) CheckWritable(then->section, then->key, then->value);
  for (const ListEntries& list : lists)
    CheckListWritable(list);
  if (!Refresh()) throw IniWriteError(path_, unreadable_);

  std::string out;
  const std::optional<bool> edited = EditedLists(text_, lists, &out);
  if (edited && then == nullptr) {
    if (*edited) Save(out);
    return;
  }
  bool changed = false;
  if (edited) {
    if (*edited) {
      // The key is set in the edited text, which the cache holds until the file is replaced.
      text_.Assign(std::move(out));
      changed = true;
    }
  } else {
    // Lists that share a section, or whose keys may meet, are written key by key.
    changed = EditKeyByKey(lists, &text_);
  }
  if (then != nullptr && text_.Edited(then->section, then->key, then->value, &out)) {
    text_.Assign(std::move(out));
    changed = true;
  }
  if (changed) {
    // The cache holds edits the file does not have yet: read again whatever Save does.
    cached_ = false;
    Save(text_.text());
  }
}

std::vector<IniNumbered> IniFile::NumberedEntries(const ListKeys& keys, int64_t count) const {
  if (count <= 0 || !Refresh() || !exists_) return {};
  return NumberedListEntries(text_, keys, count);
}

std::vector<std::string> IniFile::ReadList(const ListKeys& keys) const {
  const int64_t count = ReadCount(keys.section, keys.count_key);
  std::vector<std::string> entries(static_cast<size_t>(std::max<int64_t>(count, 0)),
                                   kMissingListEntry);
  CopyListValues(text_, NumberedEntries(keys, count),
                 [&entries](const IniNumbered& entry) -> std::string& {
                   return entries[static_cast<size_t>(entry.number - 1)];
                 });
  return entries;
}

SparseList IniFile::ReadSparseList(const ListKeys& keys) const {
  const int64_t count = ReadCount(keys.section, keys.count_key);
  const std::vector<IniNumbered> found = NumberedEntries(keys, count);
  SparseList list;
  if (!found.empty()) list.present.resize(found.size());
  const IniNumbered* first = found.data();
  CopyListValues(text_, found, [&list, first](const IniNumbered& entry) -> std::string& {
    return list.present[static_cast<size_t>(&entry - first)];
  });
  list.missing = std::max<int64_t>(count, 0) - static_cast<int64_t>(list.present.size());
  return list;
}

SparseListView IniFile::ReadSparseListView(const ListKeys& keys) const {
  const int64_t count = ReadCount(keys.section, keys.count_key);
  const std::vector<IniNumbered> found = NumberedEntries(keys, count);
  SparseListView list;
  list.present.reserve(found.size());
  for (const IniNumbered& entry : found)
    list.present.emplace_back(text_.text().data() + entry.begin, entry.size);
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
