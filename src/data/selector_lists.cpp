#include "data/selector_lists.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "base/internal/platform.h"
#include "base/threads.h"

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

// The list of a criterion whose list does not come from the records.
std::vector<std::string> ListOf(const FilterCriterion& criterion) {
  std::vector<std::string> list{std::string(kAllEntry)};
  if (criterion.source == ListSource::kBuiltIn) {
    for (std::string& entry : criterion.built_in())
      list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace

SelectorLists CollectSelectorLists(const BinStore& store, std::span<const FilterCriterion> criteria,
                                   const EightDigitTable* table) {
  // The fields whose texts are collected, and which list each goes to.
  std::vector<BinRecord::Field> fields;
  std::vector<size_t> list_of_field;
  for (size_t i = 0; i < criteria.size(); ++i) {
    if (criteria[i].source != ListSource::kRecords) continue;
    fields.push_back(criteria[i].field);
    list_of_field.push_back(i);
  }
  const int64_t first = std::max<int64_t>(store.LowestBin(), 0);
  const int64_t last = std::min<int64_t>(store.HighestBin(), BinStore::kSlotCount - 1);
  // The records lie scattered over the store's memory, and waiting for them is most of the time:
  // stretches of slots are walked on several threads, each with its own sets, then merged.
  constexpr int64_t kSlotsPerThread = 65536;
  const int64_t slots = last < first ? 0 : last - first + 1;
  const unsigned threads = static_cast<unsigned>(std::clamp<int64_t>(
      std::min<int64_t>(slots / kSlotsPerThread, platform::UsableCpuCount()), 1, 8));
  // parts[k][f]: the texts thread k met in fields[f].
  std::vector<std::vector<DistinctTexts>> parts(threads, std::vector<DistinctTexts>(fields.size()));
  if (!fields.empty()) {
    RunOnThreads(threads, [&](unsigned k) {
      std::vector<DistinctTexts>& texts = parts[k];
      const int64_t begin = first + slots * k / threads;
      const int64_t end = first + slots * (k + 1) / threads;
      for (int64_t v = begin; v < end; ++v) {
        const BinRecord* record = store.RecordAt(v);
        if (record == nullptr) continue;
        const auto record_fields = record->Fields();
        for (size_t f = 0; f < fields.size(); ++f)
          texts[f].Add(record_fields[fields[f]]);
      }
    });
  }
  if (table != nullptr) {
    table->ForEachRecord([&](const BinRecord& record) {
      const auto record_fields = record.Fields();
      for (size_t f = 0; f < fields.size(); ++f)
        parts[0][f].Add(record_fields[fields[f]]);
    });
  }
  for (unsigned k = 1; k < threads; ++k) {
    for (size_t f = 0; f < fields.size(); ++f)
      parts[0][f].Merge(parts[k][f]);
  }

  SelectorLists lists;
  lists.lists.resize(criteria.size());
  for (size_t f = 0; f < fields.size(); ++f)
    lists.lists[list_of_field[f]] = parts[0][f].List();
  for (size_t i = 0; i < criteria.size(); ++i) {
    if (criteria[i].source != ListSource::kRecords) lists.lists[i] = ListOf(criteria[i]);
  }
  return lists;
}

}  // namespace dravello
