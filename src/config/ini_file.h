// The program's configuration file: a profile file in Windows INI syntax.
#ifndef DRAVELLO_CONFIG_INI_FILE_H_
#define DRAVELLO_CONFIG_INI_FILE_H_

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/config_keys.h"

namespace dravello {

// A write to the file failed: "Unable to write to <path>. <the system's reason>".
class IniWriteError : public std::runtime_error {
 public:
  IniWriteError(const std::string& path, const std::string& reason);
};

// The most entries a count in the file may give a list: the BIN space has 1,000,000 slots, so no
// list needs more. A larger count is a mistake in the file (reading that many keys would hold
// the start-up for hours), and ReadCount refuses it.
inline constexpr int32_t kMaxListCount = 1'000'000;

// A count above kMaxListCount: "<key>=<value> in section [<section>] of "<path>" is more than
// the 1000000 entries a list may hold".
class IniCountError : public std::runtime_error {
 public:
  IniCountError(std::string_view section, std::string_view key, std::string_view value,
                const std::string& path);
};

// A list of the file with the entries of missing keys counted instead of spelled out.
struct SparseList {
  std::vector<std::string> present;  // the values of the numbered keys the file holds, in order
  int64_t missing = 0;               // the numbered keys up to the count that the file lacks
};

// The same with the entries present as views of the file's cached copy.
struct SparseListView {
  std::vector<std::string_view> present;
  int64_t missing = 0;
};

// Reads and writes keys of a profile file the way Windows profile functions do: section and key
// names compared without regard to case, blanks around values dropped, a value in matching quotes
// unquoted. Every write reaches the disk at once, creating the file, section or key in place and
// keeping every other line. Opening never creates the file. Single-byte text throughout. The index
// of the cached file holds its section lines only; keys are found by reading their section's
// lines, so keys, blank lines, comments and other lines cost nothing beyond their bytes.
// The value to write so that ReadString gives back text exactly: text itself, or text in double
// quotes when the reader would otherwise drop blanks at its ends or a pair of quotes around it.
std::string IniValueFor(std::string_view text);

class IniFile {
 public:
  // Where the file is: anywhere the caller names it, or in the user's data folder, where it is
  // read and written only while it, a link at its name and its folder are the user's or root's
  // (own_file.h). There a file that is not is unreadable to every read (the defaults) and refused
  // to every write (IniWriteError with the refusal as its reason).
  enum class Place { kAnywhere, kDataFolder };
  explicit IniFile(std::string path, Place place = Place::kAnywhere);

  const std::string& path() const { return path_; }

  // The value of key in section, or def when the file, section or key is missing.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;
  // The value read as a whole number: decimal, or hexadecimal after "0x"/"0X" when the value is
  // longer than two characters; def when missing or not a whole number.
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
  // The number of entries of a list: ReadInteger with default 0 (0 or less: no entries). Throws
  // IniCountError naming the key and the file when the count is above kMaxListCount.
  int32_t ReadCount(std::string_view section, std::string_view key) const;

  // Sets key in section to value. Throws IniWriteError when the file cannot be written (it is
  // then as it was).
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  // Writes value in plain decimal through WriteString.
  void WriteInteger(std::string_view section, std::string_view key, int32_t value);

  // The entries of a list: its count (ReadCount), then each numbered key up to it, with
  // kMissingListEntry for a missing key. Throws IniCountError as ReadCount does.
  std::vector<std::string> ReadList(const ListKeys& keys) const;
  // The same list, the entries of missing keys (each kMissingListEntry) only counted: time in
  // proportion to the file's size and the count, memory to the entries present, for a count up
  // to kMaxListCount. Throws IniCountError as ReadCount does.
  SparseList ReadSparseList(const ListKeys& keys) const;
  // The same list as views of the cached copy of the file, for a caller that copies the entries
  // at once: each entry is then copied once, and in the caller's order. The views hold until the
  // next call of a member of this IniFile.
  SparseListView ReadSparseListView(const ListKeys& keys) const;
  // Several lists read as ReadSparseListView reads each, from one copy of the file and at once,
  // their views holding until the next call of a member of this IniFile: for a caller that copies
  // them all at once. (*refused)[k] holds the IniCountError of list k when ReadCount refuses its
  // count (the list then has no entries), nothing otherwise.
  std::vector<SparseListView> ReadSparseListViews(std::span<const ListKeys> lists,
                                                  std::vector<std::exception_ptr>* refused) const;
  std::vector<SparseListView> ReadSparseListViews(std::initializer_list<ListKeys> lists,
                                                  std::vector<std::exception_ptr>* refused) const {
    return ReadSparseListViews(std::span(lists.begin(), lists.size()), refused);
  }
  // Writes the list's count and its entries (keys prefix + 1 ... prefix + N) as WriteString
  // would, replacing the file once for all of them. Keys numbered above the new count stay (a
  // reader ignores them), as does every other line. Throws IniWriteError when the file cannot be
  // written; it is then as it was.
  void WriteList(const ListKeys& keys, const std::vector<std::string>& entries);

  // One list for WriteLists: its keys and its new entries.
  struct ListEntries {
    const ListKeys& keys;
    const std::vector<std::string>& entries;
  };
  // Writes each list as WriteList would, replacing the file once for all of them: every list is
  // written, or (IniWriteError) none, the file then as it was.
  void WriteLists(std::span<const ListEntries> lists);
  void WriteLists(std::initializer_list<ListEntries> lists) {
    WriteLists(std::span(lists.begin(), lists.size()));
  }
  // Writes the lists as WriteLists would and then key in section as WriteString would, replacing
  // the file once for all of them: everything is written, or (IniWriteError) nothing, the file
  // then as it was.
  void WriteListsAndString(std::span<const ListEntries> lists, std::string_view section,
                           std::string_view key, std::string_view value);
  void WriteListsAndString(std::initializer_list<ListEntries> lists, std::string_view section,
                           std::string_view key, std::string_view value) {
    WriteListsAndString(std::span(lists.begin(), lists.size()), section, key, value);
  }

  // Puts every change on disk (writes are already on disk; kept for the load sequence).
  void UpdateFile();

  // How many lines the index of the cached file has room for: its memory, for tests.
  size_t IndexCapacity() const { return sections_.capacity(); }

 private:
  // A line of the cached file, as byte offsets into text_.
  struct Line {
    enum class Kind { kOther, kSection, kKey };
    Kind kind = Kind::kOther;
    size_t end = 0;                         // end of its text, before the line break
    size_t next = 0;                        // first byte of the following line
    size_t name_begin = 0, name_end = 0;    // section or key name, blanks dropped
    size_t value_begin = 0, value_end = 0;  // a key's value, blanks dropped, quotes kept
  };
  // A section line with the first byte of the line after it and of the next section line (or
  // the end of the file): its key lines lie between.
  struct Section {
    Line header;
    size_t lines_end = 0;
  };
  // Where a list's count and entries go in the file: the lines they replace and the place of
  // the lines added.
  struct ListPlan;

  // Brings the cached copy up to date with the file on disk (re-read when its size or time
  // changed). Returns false, the reason in unreadable_, when the path exists but cannot be read
  // as a file.
  bool Refresh() const;
  // Builds sections_ from text_.
  void Reindex() const;
  // The line of text_ that starts at pos.
  Line ParseLine(size_t pos) const;
  // Calls take(line) for each key line of sections_[section] in file order until it returns
  // false.
  template <typename Take>
  void ForEachKey(size_t section, Take&& take) const;
  // The same for the key lines that start in [begin, end), begin at the start of a line and no
  // section line among them.
  template <typename Take>
  void ForEachKeyIn(size_t begin, size_t end, Take&& take) const;
  // The start of the line after the one that holds pos, or end when that comes first.
  size_t LineAfter(size_t pos, size_t end) const;
  // Sets *out to text_ with key in section set to value, as WriteString writes it; false, *out
  // untouched, when the key already holds that value.
  bool Edited(std::string_view section, std::string_view key, std::string_view value,
              std::string* out) const;
  // WriteLists, then the key of WriteListsAndString when key is set, in one replacement.
  struct KeyValue {
    std::string_view section, key, value;
  };
  void WriteListsThen(std::span<const ListEntries> lists, const KeyValue* key);
  // Sets *out to text_ with the lists written as WriteLists writes them, in one pass over the
  // file; false when nothing changes. Nothing (*out then undefined) when the lists cannot be
  // written that way: lists in one section, or keys that may meet; the caller then writes key by
  // key.
  std::optional<bool> EditedLists(std::span<const ListEntries> lists, std::string* out) const;
  // Replaces the file's whole content through the core's FileWriter (temporary file, then
  // rename), so that a failed write leaves the file as it was; throws IniWriteError.
  void Save(const std::string& text);
  // The first section of that name (an index into sections_), or npos.
  size_t FindSection(std::string_view section) const;
  // The first key line of that name in sections_[section], if any.
  bool FindKey(size_t section, std::string_view key, Line* found) const;
  std::string_view Name(const Line& line) const;
  // The value of a key line, unquoted.
  std::string_view Value(const Line& line) const;
  // The numbered keys 1 to count of the list's section (of the lines of one name the first, as
  // FindKey finds it): their numbers and where their values are, in number order.
  struct Numbered {
    size_t begin, size;  // the unquoted value
    int64_t number;
  };
  std::vector<Numbered> NumberedEntries(const ListKeys& keys, int64_t count) const;
  // Copies the value of each entry into slot(entry), a distinct string for each; several
  // threads at once for many entries.
  void CopyValues(const std::vector<Numbered>& found,
                  const std::function<std::string&(const Numbered&)>& slot) const;

  std::string path_;
  Place place_;
  mutable bool cached_ = false;  // text_/sections_ reflect the file as last seen
  mutable bool exists_ = false;  // a regular file was there
  mutable std::uintmax_t size_ = 0;
  mutable std::filesystem::file_time_type time_{};
  mutable std::string text_;
  mutable std::vector<Section> sections_;
  mutable std::string unreadable_;  // why the last Refresh failed
  // While several lists are read from one copy, Refresh gives this without looking at the file.
  mutable bool held_ = false;
  mutable bool held_result_ = false;
};

}  // namespace dravello

#endif  // DRAVELLO_CONFIG_INI_FILE_H_
