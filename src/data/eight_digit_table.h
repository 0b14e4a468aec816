// The eight-digit table: records keyed by eight-digit BINs, read from a file beside the database.
#ifndef DRAVELLO_DATA_EIGHT_DIGIT_TABLE_H_
#define DRAVELLO_DATA_EIGHT_DIGIT_TABLE_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/bin_record.h"
#include "data/bin_store.h"

namespace dravello {

class PlainDisplayList;

// The keys a table can hold: 00000000 to 99999999. A key's first six digits are its prefix, the
// BIN of the six-digit record it refines.
inline constexpr int64_t kEightDigitKeys = 100'000'000;
inline constexpr int64_t kKeysPerPrefix = 100;

// The name of the table beside the database file at database_path: ".8" before the extension of
// the file's name ("bins.csv" gives "bins.8.csv"), or after the name when it has none ("bins"
// gives "bins.8"). A dot that starts the name (".bins") begins no extension.
std::string EightDigitTablePath(std::string_view database_path);

// Whether something (a file, a folder, ...) of the name EightDigitTablePath(database_path) exists.
bool EightDigitTableExists(const std::string& database_path);

// The key of a line by the table's rule: the value of its first eight characters after blanks and
// control characters at both ends are removed, when all eight are decimal digits; -1 otherwise (a
// shorter line, a blank, a letter or a NUL among them). The ninth and later characters do not
// matter, so a line of nine to eleven digits reads by its first eight.
int64_t EightDigitKeyOf(std::string_view line);

// Records keyed by eight-digit BINs, as a sparse level beside the 1,000,000 slots of a BinStore:
// a bit per six-digit prefix tells which prefixes have keys, and only those own a block of 100
// entries, one per value of the 7th and 8th digits. The records of one prefix lie together in
// ascending key order. Not thread-safe to change; const use from several threads is safe.
class EightDigitTable {
 public:
  EightDigitTable() = default;
  EightDigitTable(const EightDigitTable&) = delete;
  EightDigitTable& operator=(const EightDigitTable&) = delete;

  // Empties the table, then reads the file at file_name: every line whose key (EightDigitKeyOf)
  // is not 0 becomes the record of that key, its fields split by the database's rules with the
  // ninth character in the place of the seventh, and its Bin the eight digits; of two lines with
  // one key the later wins. Other lines are skipped. Uses up to `threads` threads.
  // Throws FileOpenError from reading; RangeError with the 1-based line number for a key whose
  // prefix is 000000, which the database's BINs (1 to 999,999) leave out; std::bad_alloc. After
  // a throw the table is empty.
  void Load(const std::string& file_name, unsigned threads = 1);

  // Releases every record.
  void Clear();

  bool Empty() const { return records_.empty(); }
  // Number of keys held.
  size_t RecordCount() const { return records_.size(); }
  // Number of six-digit prefixes that have keys.
  size_t PrefixCount() const { return first_.empty() ? 0 : first_.size() - 1; }
  // The file loaded last, or empty.
  const std::string& FileName() const { return file_name_; }

  // Whether the six-digit prefix (0 to 999,999; false outside) has keys. One bit test.
  bool HasPrefix(int64_t prefix) const {
    if (prefix < 0 || prefix >= kBinSpaceSize || bits_.empty()) return false;
    return (bits_[static_cast<size_t>(prefix) >> 6] >> (prefix & 63)) & 1;
  }

  // The record of key (0 to 99,999,999), or nullptr when the table holds none or key lies
  // outside. The pointer stays valid until the table changes.
  const BinRecord* RecordAt(int64_t key) const {
    if (key < 0 || key >= kEightDigitKeys) return nullptr;
    const int64_t prefix = key / kKeysPerPrefix;
    if (!HasPrefix(prefix)) return nullptr;
    const size_t n = PrefixNumber(prefix);
    const uint8_t entry = entries_[n * kKeysPerPrefix + static_cast<size_t>(key % kKeysPerPrefix)];
    return entry == 0 ? nullptr : &records_[first_[n] + entry - 1];
  }

  // Asks the processor to fetch the bit of prefix, for loops over many scattered card numbers.
  void PrefetchPrefix(int64_t prefix) const {
    if (prefix >= 0 && prefix < kBinSpaceSize && !bits_.empty())
      __builtin_prefetch(bits_.data() + (static_cast<size_t>(prefix) >> 6));
  }

  // Calls visit(key, record) for every record of the six-digit prefix, in ascending key order.
  template <typename Visit>
  void ForEachRecordOf(int64_t prefix, Visit&& visit) const {
    if (!HasPrefix(prefix)) return;
    const size_t n = PrefixNumber(prefix);
    const size_t base = n * kKeysPerPrefix;
    for (size_t d = 0; d < kKeysPerPrefix; ++d) {
      const uint8_t entry = entries_[base + d];
      if (entry != 0)
        visit(prefix * kKeysPerPrefix + static_cast<int64_t>(d), records_[first_[n] + entry - 1]);
    }
  }

  // Calls visit(prefix) for every prefix from first to last that has keys, in ascending order.
  template <typename Visit>
  void ForEachPrefixIn(int64_t first, int64_t last, Visit&& visit) const {
    if (bits_.empty()) return;
    first = first < 0 ? 0 : first;
    last = last >= kBinSpaceSize ? kBinSpaceSize - 1 : last;
    for (int64_t word = first >> 6; word <= (last >> 6); ++word) {
      uint64_t bits = bits_[static_cast<size_t>(word)];
      while (bits != 0) {
        const int64_t prefix = word * 64 + std::countr_zero(bits);
        bits &= bits - 1;
        if (prefix < first) continue;
        if (prefix > last) return;
        visit(prefix);
      }
    }
  }

  // Calls visit(record) for every record, in ascending key order.
  template <typename Visit>
  void ForEachRecord(Visit&& visit) const {
    for (const BinRecord& record : records_)
      visit(record);
  }

  // The lowest and highest prefix that has keys; 1,000,000 and -1 for an empty table.
  int64_t LowestPrefix() const { return lowest_prefix_; }
  int64_t HighestPrefix() const { return highest_prefix_; }

  // Bytes the table holds in memory, for the benchmarks.
  size_t MemoryBytes() const;

 private:
  // The rank of a prefix that has keys among those that have: its block's number.
  size_t PrefixNumber(int64_t prefix) const {
    const size_t word = static_cast<size_t>(prefix) >> 6;
    const uint64_t below = bits_[word] & ((uint64_t{1} << (prefix & 63)) - 1);
    return rank_[word] + static_cast<size_t>(std::popcount(below));
  }
  struct FreeTexts {
    void operator()(char* p) const;
  };

  // The load, in steps: LoadLines reads the file and hands its lines' keys on.
  void LoadLines(const std::string& file_name, unsigned threads);
  // Sets bits_, rank_ and the lowest and highest prefix from the lines' keys (UINT32_MAX for none),
  // and sizes first_.
  void MarkPrefixes(const std::vector<uint32_t>& key_of);
  // Per prefix number, 100 entries: 1 + the line of the key, the later of two lines winning,
  // or 0 for no key. Frees key_of on return.
  std::vector<uint32_t> LineOfEveryKey(std::vector<uint32_t> key_of) const;
  // Sets entries_ and first_ from the lines of the keys, and sizes records_.
  void NumberRecords(const std::vector<uint32_t>& line_of);
  // Writes the records' texts, on several threads, each for a stretch of prefixes of about the
  // same number of records, into a block of its own; the blocks go to blocks_.
  void WriteTexts(const PlainDisplayList& list, const std::vector<uint32_t>& line_of,
                  unsigned threads);
  // Writes the records of prefix numbers begin to end into a block of their own, *block, and
  // points them into it; returns the bytes the block holds.
  size_t WriteBlock(const PlainDisplayList& list, const std::vector<uint32_t>& line_of,
                    size_t begin, size_t end, std::unique_ptr<char, FreeTexts>* block);

  // A bit per prefix, and per word of bits the number of bits set in the words before it.
  std::vector<uint64_t> bits_;
  std::vector<uint32_t> rank_;
  // Per prefix number, 100 entries: 0 for no key, else 1 + the record's place after first_[n].
  std::vector<uint8_t> entries_;
  // Per prefix number, the index of its first record; one more at the end (the record count).
  std::vector<uint32_t> first_;
  std::vector<BinRecord> records_;
  std::vector<std::unique_ptr<char, FreeTexts>> blocks_;  // the records' texts
  size_t block_bytes_ = 0;
  int64_t lowest_prefix_ = kBinSpaceSize;
  int64_t highest_prefix_ = -1;
  std::string file_name_;
};

// The scan of a database with its table, in the order its records are listed: for each value b
// from first to last (outside 0 to 999,999 none), the record of slot b, then the records of the
// table's keys of prefix b in ascending key order, each as visit(b, record). Without a table
// the same as store.ForEachRecordIn(first, last, visit).
template <typename Visit>
void ForEachRecordWithTable(const BinStore& store, const EightDigitTable& table, int64_t first,
                            int64_t last, Visit&& visit) {
  int64_t next = first;
  table.ForEachPrefixIn(first, last, [&](int64_t prefix) {
    store.ForEachRecordIn(next, prefix, visit);
    table.ForEachRecordOf(prefix, [&](int64_t, const BinRecord& record) { visit(prefix, record); });
    next = prefix + 1;
  });
  store.ForEachRecordIn(next, last, visit);
}

// The values such a scan covers: the store's LowestBin to HighestBin, widened to the table's
// prefixes, cut to 0 to 999,999 (first above last when there is nothing to scan).
inline int64_t FirstScanValue(const BinStore& store, const EightDigitTable& table) {
  return std::max<int64_t>(std::min<int64_t>(store.LowestBin(), table.LowestPrefix()), 0);
}
inline int64_t LastScanValue(const BinStore& store, const EightDigitTable& table) {
  return std::min<int64_t>(std::max<int64_t>(store.HighestBin(), table.HighestPrefix()),
                           BinStore::kSlotCount - 1);
}

}  // namespace dravello

#endif  // DRAVELLO_DATA_EIGHT_DIGIT_TABLE_H_
