// Fuzzes the BIN value rule and the lookup rules of the Bulk Lookup page.
//
// Invariants checked on every input line:
// - ReadBinValue agrees with a plain reference reading of the same rule, and is 0 or within the
//   signed 32-bit range;
// - LookupKey is the upper-cased, trimmed line cut to six bytes; LookupKeyValue reads it by the
//   BIN value rule;
// - MatchBulkLine skips exactly the lines with an empty key and finds exactly those whose key
//   value lies in 200000 to 999999 with a record stored there, returning that record;
// - the brand lookup of a text gives the group that the index holds for its value, or group 0.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/text.h"
#include "data/bin_loader.h"
#include "data/bin_value.h"
#include "data/brand_index.h"
#include "data/bulk_lookup.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace dravello;

// The BIN value rule written out once more, as simply as possible.
int64_t ReferenceValue(std::string_view t) {
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  if (!t.empty() && (t[0] == '$' || t[0] == 'X' || t[0] == 'x')) {
    base = 16;
    t.remove_prefix(1);
  } else if (t.size() >= 2 && t[0] == '0' && (t[1] == 'X' || t[1] == 'x')) {
    base = 16;
    t.remove_prefix(2);
  }
  if (t.empty()) return 0;
  // Long digit runs overflow anyway; a reading in a wide type decides the range.
  unsigned __int128 value = 0;
  for (const char c : t) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else {
      return 0;
    }
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    if (value > (static_cast<unsigned __int128>(1) << 40)) return 0;
  }
  const int64_t v = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
  return (v < INT32_MIN || v > INT32_MAX) ? 0 : v;
}

const BinStore& Store() {
  static const BinStore* store = [] {
    BinStore* s = new BinStore;
    std::string work;
    RecordFields fields;
    for (const char* line : {"150000;LOW", "200000;EDGE", "412921;VISA", "500000;MAESTRO",
                             "999999;TOP", "000001;ONE"}) {
      const int64_t v = ParseRecordLine(line, &work, &fields);
      s->StoreRecord(static_cast<int32_t>(v), fields);
    }
    return s;
  }();
  return *store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);

  const int64_t value = ReadBinValue(line);
  CHECK(value == ReferenceValue(line));
  CHECK(value >= INT32_MIN && value <= INT32_MAX);

  const std::string key = LookupKey(line);
  CHECK(key.size() <= 6);
  CHECK(key == UpperTrimmed(line).substr(0, 6));
  const int64_t key_value = LookupKeyValue(key);
  CHECK(key_value == ReadBinValue(key));

  const BinStore& store = Store();
  const BulkMatch match = MatchBulkLine(store, line);
  if (key.empty()) {
    CHECK(match.outcome == BulkOutcome::kSkipped && match.record == nullptr);
  } else if (key_value >= 200000 && key_value <= 999999 && store.RecordAt(key_value) != nullptr) {
    CHECK(match.outcome == BulkOutcome::kFound && match.record == store.RecordAt(key_value));
  } else {
    CHECK(match.outcome == BulkOutcome::kNotFound && match.record == nullptr);
  }

  const BrandIndex& brands = BuildBrandIndex();
  const BrandGroup& group = brands.LookupBrandGroup(line);
  const int number = (value >= 200000 && value <= 999999) ? brands.GroupNumberOf(value) : 0;
  CHECK(&group == &brands.Group(number));
  return 0;
}
