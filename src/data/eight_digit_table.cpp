#include "data/eight_digit_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/errors.h"
#include "base/internal/platform.h"
#include "base/text.h"
#include "base/threads.h"
#include "data/bin_loader.h"
#include "data/display_list.h"

namespace dravello {

namespace {

constexpr size_t kWords = (kBinSpaceSize + 63) / 64;
constexpr uint32_t kNoKey = UINT32_MAX;
// Readable bytes after a block's last texts, for copies in 16-byte steps.
constexpr size_t kBlockPadding = 16;
constexpr size_t kKeyLength = 8;

// The value of eight decimal digits at p, or -1.
inline int64_t EightDigitValue(const char* p) {
  int64_t value = 0;
  for (size_t i = 0; i < kKeyLength; ++i) {
    const unsigned d = static_cast<unsigned char>(p[i]) - unsigned{'0'};
    if (d > 9) return -1;
    value = value * 10 + d;
  }
  return value;
}

// The key of every line of list (kNoKey for a line without one), on several threads, each a
// stretch of lines. A key of prefix 000000 is a RangeError naming the first such line.
std::vector<uint32_t> KeysOfLines(const PlainDisplayList& list, unsigned threads) {
  const size_t count = list.Count();
  std::vector<uint32_t> key_of(count);
  std::vector<size_t> bad_line(threads, SIZE_MAX);  // each stretch's first key of prefix 000000
  RunOnThreads(threads, [&](unsigned k) {
    const size_t begin = count * k / threads;
    const size_t end = count * (k + 1) / threads;
    for (size_t i = begin; i < end; ++i) {
      const int64_t key = EightDigitKeyOf(list.Line(i));
      if (key <= 0) {
        key_of[i] = kNoKey;
        continue;
      }
      if (key < kKeysPerPrefix && bad_line[k] == SIZE_MAX) bad_line[k] = i;
      key_of[i] = static_cast<uint32_t>(key);
    }
  });
  for (const size_t line : bad_line) {
    if (line != SIZE_MAX) throw RangeError(static_cast<int64_t>(line) + 1);
  }
  return key_of;
}

// Writes the record of a key's line (trimmed, key first) at out in the store's form, header
// first; returns its bytes. The line without its first two digits reads by the database's rules:
// its six digits stand for the key's last six, its seventh character is the key's separator.
size_t WriteKeyRecord(std::string_view trimmed, bool padded, char* out) {
  std::array<uint8_t, BinRecord::kFieldCount> lengths;
  char bin[8];
  char* const texts = out + kRecordTextsHeader;
  const size_t bytes =
      WriteRecordTexts(trimmed.substr(2), padded, texts + kKeyLength, &lengths, bin);
  // The Bin, the whole key, follows the Brand in the store's form.
  const size_t brand = lengths[BinRecord::kBrand];
  std::memmove(texts, texts + kKeyLength, brand);
  std::memcpy(texts + brand, trimmed.data(), kKeyLength);
  WriteRecordTextsHeader(brand, kKeyLength, bytes - brand, out);
  return kRecordTextsHeader + kKeyLength + bytes;
}

}  // namespace

std::string EightDigitTablePath(std::string_view database_path) {
  const size_t slash = database_path.find_last_of("/\\");
  const size_t name = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t dot = database_path.rfind('.');
  std::string path(database_path);
  if (dot == std::string_view::npos || dot <= name) return path + ".8";
  path.insert(dot, ".8");
  return path;
}

bool EightDigitTableExists(const std::string& database_path) {
  platform::FileStatus info;
  return platform::StatusOfPath(EightDigitTablePath(database_path), &info) == 0;
}

int64_t EightDigitKeyOf(std::string_view line) {
  // The usual line starts with its key: nothing to trim.
  if (line.size() >= kKeyLength && static_cast<unsigned char>(line[0]) > 32)
    return EightDigitValue(line.data());
  const std::string_view trimmed = TrimControl(line);
  if (trimmed.size() < kKeyLength) return -1;
  return EightDigitValue(trimmed.data());
}

void EightDigitTable::FreeTexts::operator()(char* p) const {
  std::free(p);
}

void EightDigitTable::Clear() {
  decltype(bits_)().swap(bits_);
  decltype(rank_)().swap(rank_);
  decltype(entries_)().swap(entries_);
  decltype(first_)().swap(first_);
  decltype(records_)().swap(records_);
  decltype(blocks_)().swap(blocks_);
  block_bytes_ = 0;
  lowest_prefix_ = kBinSpaceSize;
  highest_prefix_ = -1;
  file_name_.clear();
}

size_t EightDigitTable::MemoryBytes() const {
  return bits_.capacity() * sizeof(uint64_t) + rank_.capacity() * sizeof(uint32_t) +
         entries_.capacity() + first_.capacity() * sizeof(uint32_t) +
         records_.capacity() * sizeof(BinRecord) + block_bytes_;
}

void EightDigitTable::Load(const std::string& file_name, unsigned threads) {
  Clear();
  try {
    LoadLines(file_name, threads);
  } catch (...) {
    Clear();
    throw;
  }
  file_name_ = file_name;
}

void EightDigitTable::LoadLines(const std::string& file_name, unsigned threads) {
  PlainDisplayList list;
  list.LoadFromFile(file_name);
  const size_t count = list.Count();
  if (count >= kNoKey) throw std::bad_alloc();
  threads = std::clamp(threads, 1u, 16u);
  if (count < 4096) threads = 1;

  std::vector<uint32_t> key_of = KeysOfLines(list, threads);
  MarkPrefixes(key_of);
  const std::vector<uint32_t> line_of = LineOfEveryKey(std::move(key_of));
  NumberRecords(line_of);
  WriteTexts(list, line_of, threads);
}

void EightDigitTable::MarkPrefixes(const std::vector<uint32_t>& key_of) {
  bits_.assign(kWords, 0);
  for (const uint32_t key : key_of) {
    if (key == kNoKey) continue;
    const uint32_t prefix = key / kKeysPerPrefix;
    bits_[prefix >> 6] |= uint64_t{1} << (prefix & 63);
  }
  ForEachPrefixIn(0, kBinSpaceSize - 1, [&](int64_t prefix) {
    lowest_prefix_ = std::min(lowest_prefix_, prefix);
    highest_prefix_ = prefix;
  });
  rank_.resize(kWords);
  uint32_t prefixes = 0;
  for (size_t w = 0; w < kWords; ++w) {
    rank_[w] = prefixes;
    prefixes += static_cast<uint32_t>(std::popcount(bits_[w]));
  }
  first_.resize(size_t{prefixes} + 1);
}

std::vector<uint32_t> EightDigitTable::LineOfEveryKey(std::vector<uint32_t> key_of) const {
  std::vector<uint32_t> line_of((first_.size() - 1) * kKeysPerPrefix, 0);  // line + 1
  for (size_t i = 0; i < key_of.size(); ++i) {
    const uint32_t key = key_of[i];
    if (key == kNoKey) continue;
    const size_t n = PrefixNumber(key / kKeysPerPrefix);
    line_of[n * kKeysPerPrefix + key % kKeysPerPrefix] = static_cast<uint32_t>(i + 1);
  }
  return line_of;
}

void EightDigitTable::NumberRecords(const std::vector<uint32_t>& line_of) {
  const size_t prefixes = first_.size() - 1;
  entries_.assign(line_of.size(), 0);
  uint32_t records = 0;
  for (size_t n = 0; n < prefixes; ++n) {
    first_[n] = records;
    uint8_t place = 0;
    for (size_t d = 0; d < kKeysPerPrefix; ++d) {
      if (line_of[n * kKeysPerPrefix + d] != 0) entries_[n * kKeysPerPrefix + d] = ++place;
    }
    records += place;
  }
  first_[prefixes] = records;
  records_.resize(records);
}

void EightDigitTable::WriteTexts(const PlainDisplayList& list, const std::vector<uint32_t>& line_of,
                                 unsigned threads) {
  const size_t prefixes = first_.size() - 1;
  const uint64_t records = records_.size();
  std::vector<std::unique_ptr<char, FreeTexts>> blocks(threads);
  std::vector<size_t> used(threads, 0);
  RunOnThreads(threads, [&](unsigned k) {
    const auto first_prefix = [&](unsigned j) -> size_t {
      const uint32_t target = static_cast<uint32_t>(records * j / threads);
      return static_cast<size_t>(std::lower_bound(first_.begin(), first_.end() - 1, target) -
                                 first_.begin());
    };
    const size_t begin = first_prefix(k);
    const size_t end = k + 1 == threads ? prefixes : first_prefix(k + 1);
    if (begin < end) used[k] = WriteBlock(list, line_of, begin, end, &blocks[k]);
  });
  for (unsigned k = 0; k < threads; ++k) {
    if (!blocks[k]) continue;
    blocks_.push_back(std::move(blocks[k]));
    block_bytes_ += used[k];
  }
}

size_t EightDigitTable::WriteBlock(const PlainDisplayList& list,
                                   const std::vector<uint32_t>& line_of, size_t begin, size_t end,
                                   std::unique_ptr<char, FreeTexts>* block_texts) {
  // Room for the longest form each line can give, and the slack of the last one's copies.
  size_t room = kRecordTextSlack + kBlockPadding;
  for (size_t e = begin * kKeysPerPrefix; e < end * kKeysPerPrefix; ++e) {
    if (line_of[e] != 0)
      room += list.Line(line_of[e] - 1).size() + kRecordTextsHeader + kStoredSeparators;
  }
  char* block = static_cast<char*>(std::malloc(room));
  if (block == nullptr) throw std::bad_alloc();
  block_texts->reset(block);
  const bool padded = list.ReadablePastLineEnd() >= 64;
  size_t at = 0;
  for (size_t n = begin; n < end; ++n) {
    for (size_t d = 0; d < kKeysPerPrefix; ++d) {
      const uint32_t line_number = line_of[n * kKeysPerPrefix + d];
      if (line_number == 0) continue;
      BinRecord& record = records_[first_[n] + entries_[n * kKeysPerPrefix + d] - 1];
      record.SetAddress(at);   // its place, until the block settles
      record.SetBinInTexts();  // the key, too long for the record
      at += WriteKeyRecord(TrimControl(list.Line(line_number - 1)), padded, block + at);
    }
  }
  // The block keeps what the texts use; then each record points into it.
  char* settled = static_cast<char*>(std::realloc(block, at + kBlockPadding));
  if (settled != nullptr) {
    (void)block_texts->release();
    block_texts->reset(settled);
    block = settled;
  }
  for (size_t r = first_[begin]; r < first_[end]; ++r)
    records_[r].SetTexts(block + records_[r].Address());
  return at + kBlockPadding;
}

}  // namespace dravello
