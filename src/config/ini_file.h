// The program's configuration file: a profile file in Windows INI syntax.
#ifndef DRAVELLO_CONFIG_INI_FILE_H_
#define DRAVELLO_CONFIG_INI_FILE_H_

#include <cstdint>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/config_keys.h"
#include "config/ini_lists.h"
#include "config/ini_text.h"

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
// keeping every other line. Opening never creates the file. Single-byte text throughout. The
// cached copy of the file is an IniText: its index holds the section lines only.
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
  using ListEntries = IniListEntries;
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
  size_t IndexCapacity() const { return text_.IndexCapacity(); }

 private:
  // Brings the cached copy up to date with the file on disk (re-read when its size or time
  // changed). Returns false, the reason in unreadable_, when the path exists but cannot be read
  // as a file.
  bool Refresh() const;
  // WriteLists, then the key of WriteListsAndString when key is set, in one replacement.
  struct KeyValue {
    std::string_view section, key, value;
  };
  void WriteListsThen(std::span<const ListEntries> lists, const KeyValue* key);
  // Replaces the file's whole content through the core's FileWriter (temporary file, then
  // rename), so that a failed write leaves the file as it was; throws IniWriteError.
  void Save(const std::string& text);
  // NumberedListEntries of the list in the file as it is now; none when count is 0 or less.
  std::vector<IniNumbered> NumberedEntries(const ListKeys& keys, int64_t count) const;

  std::string path_;
  Place place_;
  mutable bool cached_ = false;  // text_ reflects the file as last seen
  mutable bool exists_ = false;  // a regular file was there
  mutable std::uintmax_t size_ = 0;
  mutable std::filesystem::file_time_type time_{};
  mutable IniText text_;
  mutable std::string unreadable_;  // why the last Refresh failed
  // While several lists are read from one copy, Refresh gives this without looking at the file.
  mutable bool held_ = false;
  mutable bool held_result_ = false;
};

}  // namespace dravello

#endif  // DRAVELLO_CONFIG_INI_FILE_H_
