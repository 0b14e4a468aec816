#include "data/selector_lists.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_set>

#include "data/filter.h"
#include "data/internal/platform.h"
#include "data/internal/run_on_threads.h"

namespace dravello {
namespace {

// The distinct non-empty texts of one field. The texts stay views into the store until the list is
// made. A field mostly holds a few texts over and over, so the last few texts met are compared
// before the set is asked.
class DistinctTexts {
 public:
  void Add(std::string_view text) {
    if (text.empty()) return;
    for (const std::string_view r : recent_) {
      if (r == text) return;
    }
    texts_.insert(text);
    recent_[next_recent_] = text;
    next_recent_ = (next_recent_ + 1) % kRecent;
  }

  // Adds the texts of other.
  void Merge(const DistinctTexts& other) {
    texts_.insert(other.texts_.begin(), other.texts_.end());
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
  static constexpr size_t kRecent = 8;
  std::string_view recent_[kRecent];  // empty views match no text, which is never empty
  size_t next_recent_ = 0;
  std::unordered_set<std::string_view> texts_;
};

}  // namespace

SelectorLists CollectSelectorLists(const BinStore& store, const EightDigitTable* table) {
  const int64_t first = std::max<int64_t>(store.LowestBin(), 0);
  const int64_t last = std::min<int64_t>(store.HighestBin(), BinStore::kSlotCount - 1);
  // The records lie scattered over the store's memory, and waiting for them is most of the time:
  // stretches of slots are walked on several threads, each with its own sets, then merged.
  constexpr int64_t kSlotsPerThread = 65536;
  const int64_t slots = last < first ? 0 : last - first + 1;
  const unsigned threads = static_cast<unsigned>(std::clamp<int64_t>(
      std::min<int64_t>(slots / kSlotsPerThread, platform::UsableCpuCount()), 1, 8));
  struct Texts {
    DistinctTexts brands, type1, type2;
  };
  std::vector<Texts> parts(threads);
  RunOnThreads(threads, [&](unsigned k) {
    Texts& texts = parts[k];
    const int64_t begin = first + slots * k / threads;
    const int64_t end = first + slots * (k + 1) / threads;
    for (int64_t v = begin; v < end; ++v) {
      const BinRecord* record = store.RecordAt(v);
      if (record == nullptr) continue;
      const auto fields = record->Fields();
      texts.brands.Add(fields[BinRecord::kBrand]);
      texts.type1.Add(fields[BinRecord::kType1]);
      texts.type2.Add(fields[BinRecord::kType2]);
    }
  });
  if (table != nullptr) {
    table->ForEachRecord([&](const BinRecord& record) {
      parts[0].brands.Add(record.Brand());
      parts[0].type1.Add(record.Type1());
      parts[0].type2.Add(record.Type2());
    });
  }
  for (unsigned k = 1; k < threads; ++k) {
    parts[0].brands.Merge(parts[k].brands);
    parts[0].type1.Merge(parts[k].type1);
    parts[0].type2.Merge(parts[k].type2);
  }
  return SelectorLists{parts[0].brands.List(), parts[0].type1.List(), parts[0].type2.List()};
}

}  // namespace dravello
