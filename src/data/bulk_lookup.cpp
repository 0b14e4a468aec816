#include "data/bulk_lookup.h"

#include "base/text.h"
#include "data/bin_value.h"

namespace dravello {

namespace {

constexpr size_t kKeyLength = 6;

// The key of line without building a copy of the whole line; returns its length.
size_t KeyOf(std::string_view line, char (&key)[kKeyLength]) {
  // Trimming and upper-casing commute (no letter lies in 0 to 32), so only six bytes are copied.
  const std::string_view trimmed = TrimControl(line);
  const size_t n = trimmed.size() < kKeyLength ? trimmed.size() : kKeyLength;
  for (size_t i = 0; i < n; ++i)
    key[i] = AsciiUpper(trimmed[i]);
  return n;
}

}  // namespace

std::string LookupKey(std::string_view line) {
  char key[kKeyLength];
  return std::string(key, KeyOf(line, key));
}

int64_t LookupKeyValue(std::string_view key) {
  return ReadBinValue(key);
}

int64_t BulkLineValue(std::string_view line) {
  // The usual line starts with six digits: nothing to trim before them, and they are the key.
  if (line.size() >= kKeyLength) {
    const int64_t value = SixDigitValue(line.data());
    if (value >= 0) return value;
  }
  char key[kKeyLength];
  const size_t n = KeyOf(line, key);
  if (n == 0) return kNoKey;
  return LookupKeyValue(std::string_view(key, n));
}

BulkMatch MatchBulkValue(const BinStore& store, int64_t value) {
  if (value == kNoKey) return {BulkOutcome::kSkipped, nullptr};
  if (value >= kLowestLookupBin && value <= kHighestLookupBin) {
    if (const BinRecord* record = store.RecordAt(value)) return {BulkOutcome::kFound, record};
  }
  return {BulkOutcome::kNotFound, nullptr};
}

BulkMatch MatchBulkLine(const BinStore& store, std::string_view line) {
  return MatchBulkValue(store, BulkLineValue(line));
}

BulkMatch MatchCardLine(const BinStore& store, const EightDigitTable& table,
                        std::string_view line) {
  return MatchCardValue(store, table, line, BulkLineValue(line));
}

}  // namespace dravello
