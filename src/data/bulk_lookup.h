// The lookup rules of the Bulk Lookup page.
#ifndef DRAVELLO_DATA_BULK_LOOKUP_H_
#define DRAVELLO_DATA_BULK_LOOKUP_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "data/bin_record.h"
#include "data/bin_store.h"
#include "data/eight_digit_table.h"

namespace dravello {

// The range of key values this page looks up; records below it are never found here.
inline constexpr int64_t kLowestLookupBin = 200000;
inline constexpr int64_t kHighestLookupBin = 999999;

// The lookup key of an input line: the line upper-cased and trimmed, cut to six characters. The
// text form of the key MatchBulkLine computes without copying; the tests and the lookup key fuzz
// target hold the two against each other.
std::string LookupKey(std::string_view line);

// The key's value by the BIN value rule; 0 when it does not read in full as an integer.
int64_t LookupKeyValue(std::string_view key);

enum class BulkOutcome {
  kSkipped,   // empty key: the line goes nowhere
  kFound,     // record holds the record to show
  kNotFound,  // the line goes, unchanged, to the not-found list
};

struct BulkMatch {
  BulkOutcome outcome;
  const BinRecord* record;  // set only for kFound
};

// Classifies one input line: found when its key value lies in 200000 to 999999 and the store
// holds a record there.
BulkMatch MatchBulkLine(const BinStore& store, std::string_view line);

// MatchBulkLine in two steps, for loops that fetch the slots of many lines ahead: BulkLineValue
// gives the line's key value, or kNoKey when its key is empty; MatchBulkValue then classifies a
// line of that value. MatchBulkLine(store, line) == MatchBulkValue(store, BulkLineValue(line)).
// A key of six characters reads as a small number, so kNoKey is no key's value.
inline constexpr int64_t kNoKey = INT64_MIN;
int64_t BulkLineValue(std::string_view line);
BulkMatch MatchBulkValue(const BinStore& store, int64_t value);

// The lookup of a card number, eight digits first: a line whose first eight characters, after
// the trimming and upper-casing of LookupKey, are digits naming a key of table, the key's first
// six lying in 200000 to 999999, is found with that key's record; every other line is classified
// by MatchBulkLine(store, line). With an empty table the same as MatchBulkLine.
BulkMatch MatchCardLine(const BinStore& store, const EightDigitTable& table, std::string_view line);

// MatchCardLine for a line whose BulkLineValue is value, for the loops of MatchBulkValue:
// MatchCardLine(store, table, line) == MatchCardValue(store, table, line, BulkLineValue(line)).
// The six-digit key of a line of eight digits is its key's prefix, so the brand group of a
// record found either way is that of value.
inline BulkMatch MatchCardValue(const BinStore& store, const EightDigitTable& table,
                                std::string_view line, int64_t value) {
  if (value >= kLowestLookupBin && value <= kHighestLookupBin && table.HasPrefix(value)) {
    const int64_t key = EightDigitKeyOf(line);
    if (key / kKeysPerPrefix == value) {
      if (const BinRecord* record = table.RecordAt(key)) return {BulkOutcome::kFound, record};
    }
  }
  return MatchBulkValue(store, value);
}

}  // namespace dravello

#endif  // DRAVELLO_DATA_BULK_LOOKUP_H_
