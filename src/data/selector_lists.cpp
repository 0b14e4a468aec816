#include "data/selector_lists.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_set>

#include "data/filter.h"

namespace dravello {
namespace {

// The distinct non-empty texts of one field. The texts stay views into the store until the list is
// made. Neighbouring records mostly share their texts, so the last text added is compared first.
class DistinctTexts {
 public:
  void Add(std::string_view text) {
    if (text.empty() || text == last_) return;
    last_ = text;
    texts_.insert(text);
  }

  // "All", then the texts in ascending byte order.
  std::vector<std::string> List() const {
    std::vector<std::string_view> sorted(texts_.begin(), texts_.end());
    std::sort(sorted.begin(), sorted.end());  // char_traits<char> compares unsigned bytes
    std::vector<std::string> list;
    list.reserve(sorted.size() + 1);
    list.emplace_back(kAllEntry);
    for (const std::string_view text : sorted) {
      if (text != kAllEntry) list.emplace_back(text);
    }
    return list;
  }

 private:
  std::string_view last_;
  std::unordered_set<std::string_view> texts_;
};

}  // namespace

SelectorLists CollectSelectorLists(const BinStore& store) {
  DistinctTexts brands, type1, type2;
  const int64_t first = std::max<int64_t>(store.LowestBin(), 0);
  const int64_t last = std::min<int64_t>(store.HighestBin(), BinStore::kSlotCount - 1);
  for (int64_t v = first; v <= last; ++v) {
    const BinRecord* record = store.RecordAt(v);
    if (record == nullptr) continue;
    const auto fields = record->Fields();
    brands.Add(fields[BinRecord::kBrand]);
    type1.Add(fields[BinRecord::kType1]);
    type2.Add(fields[BinRecord::kType2]);
  }
  return SelectorLists{brands.List(), type1.List(), type2.List()};
}

}  // namespace dravello
