#include "data/type_lists.h"

#include <algorithm>
#include <unordered_set>

#include "base/text.h"
#include "data/filter.h"

namespace dravello {

namespace {

// One selector's entries with a set of their a-to-z-folded texts for the "already listed" test.
class TypeListBuilder {
 public:
  explicit TypeListBuilder(std::vector<std::string>* entries) : entries_(entries) {
    Add(kAllEntry);
  }

  void Add(std::string_view text) {
    std::string key(text);
    for (char& c : key)
      c = AsciiUpper(c);
    if (!seen_.insert(std::move(key)).second) return;
    entries_->emplace_back(text);
  }

 private:
  std::vector<std::string>* entries_;
  std::unordered_set<std::string> seen_;
};

}  // namespace

TypeLists CollectTypeLists(const BinStore& store, std::string_view brand,
                           const std::function<void()>& pump) {
  TypeLists lists;
  TypeListBuilder type1(&lists.type1);
  TypeListBuilder type2(&lists.type2);
  const bool any_brand = brand == kAllEntry;
  // The bounds are read once; values outside the slot range hold no record and are not visited.
  const int64_t first = std::max<int64_t>(store.LowestBin(), 0);
  const int64_t last = std::min<int64_t>(store.HighestBin(), BinStore::kSlotCount - 1);
  for (int64_t v = first; v <= last; ++v) {
    if (pump && v % 200 == 0) pump();
    const BinRecord* record = store.RecordAt(v);
    if (record == nullptr) continue;
    if (!any_brand && record->Brand() != brand) continue;
    if (!record->Type1().empty()) type1.Add(record->Type1());
    if (!record->Type2().empty()) type2.Add(record->Type2());
  }
  return lists;
}

TypeLists CollectTypeLists(const BinStore& store, const EightDigitTable& table,
                           std::string_view brand, const std::function<void()>& pump) {
  if (table.Empty()) return CollectTypeLists(store, brand, pump);
  TypeLists lists;
  TypeListBuilder type1(&lists.type1);
  TypeListBuilder type2(&lists.type2);
  const bool any_brand = brand == kAllEntry;
  const auto add = [&](const BinRecord& record) {
    if (!any_brand && record.Brand() != brand) return;
    if (!record.Type1().empty()) type1.Add(record.Type1());
    if (!record.Type2().empty()) type2.Add(record.Type2());
  };
  const int64_t first = FirstScanValue(store, table);
  const int64_t last = LastScanValue(store, table);
  for (int64_t v = first; v <= last; ++v) {
    if (pump && v % 200 == 0) pump();
    if (const BinRecord* record = store.RecordAt(v)) add(*record);
    table.ForEachRecordOf(v, [&](int64_t, const BinRecord& record) { add(record); });
  }
  return lists;
}

}  // namespace dravello
