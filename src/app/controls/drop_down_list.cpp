#include "app/controls/drop_down_list.h"

#include <QAbstractListModel>
#include <QListView>
#include <QSignalBlocker>
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "app/controls/ansi_text.h"
#include "data/tasks_at_once.h"
#include "data/text.h"

namespace dravello {

// The entries of a DropDownList as the combo box and its open list read them, row by row.
class DropDownModel : public QAbstractListModel {
 public:
  explicit DropDownModel(DropDownList* list) : QAbstractListModel(list), list_(*list) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : list_.Count();
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= list_.Count()) return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole) return QVariant();
    return AnsiToQString(list_.Entry(index.row()));
  }

  void BeginInsert(int first, int last) { beginInsertRows(QModelIndex(), first, last); }
  void EndInsert() { endInsertRows(); }
  void BeginReset() { beginResetModel(); }
  void EndReset() { endResetModel(); }

 private:
  const DropDownList& list_;
};

namespace {

bool Before(std::string_view a, std::string_view b) {
  return CompareSelectorText(a, b) < 0;
}

// Long lists are sorted and stored in pieces of this many entries at once.
constexpr size_t kEntriesPerTask = 64 * 1024;

// True when every text sorts after the one before it or equal to it: a list written in the
// selector's order needs no sort. In pieces at once.
template <typename Text>
bool InListOrder(const std::vector<Text>& texts) {
  const size_t n = texts.size();
  const unsigned pieces = TasksFor(n, kEntriesPerTask);
  std::vector<char> in_order(pieces);
  RunTasksAtOnce(pieces, [&](unsigned k) {
    const size_t first = std::max<size_t>(n / pieces * k, 1);
    const size_t last = k + 1 == pieces ? n : n / pieces * (k + 1);
    bool ok = true;
    for (size_t i = first; ok && i < last; ++i)
      ok = !Before(texts[i], texts[i - 1]);
    in_order[k] = ok;
  });
  return std::all_of(in_order.begin(), in_order.end(), [](char ok) { return ok != 0; });
}

// The order of texts by CompareSelectorText, equal texts in their order: the index of the first,
// the second, ... Through copies of the texts with a to z folded to A to Z, which compare as plain
// bytes the same way, and their first eight folded bytes as a number, which decides most
// comparisons without reading the texts. The texts are first put into buckets by their first two
// folded bytes, then each bucket is sorted; a long list does each step in pieces at once.
template <typename Text>
std::vector<uint32_t> SortedOrder(const std::vector<Text>& texts) {
  struct Key {
    uint64_t head;       // the first eight folded bytes, the first one highest; zeros after the end
    const char* folded;  // the folded copy
    size_t size;
    size_t index;
  };
  const auto before = [](const Key& a, const Key& b) {
    if (a.head != b.head) return a.head < b.head;
    const int order =
        std::string_view(a.folded, a.size).compare(std::string_view(b.folded, b.size));
    if (order != 0) return order < 0;
    return a.index < b.index;
  };
  constexpr size_t kBuckets = size_t{1} << 16;
  const auto bucket_of = [](const Key& key) { return static_cast<size_t>(key.head >> 48); };
  const size_t n = texts.size();
  const unsigned pieces = TasksFor(n, kEntriesPerTask);
  const auto first_of = [n, pieces](unsigned k) { return k == pieces ? n : n / pieces * k; };
  std::vector<std::string> folded(pieces);
  std::vector<Key> keys(n);
  // counts[k * kBuckets + b]: the keys of piece k in bucket b, then where they go.
  std::vector<size_t> counts(pieces * kBuckets);
  RunTasksAtOnce(pieces, [&](unsigned k) {
    size_t total = 0;
    for (size_t i = first_of(k); i < first_of(k + 1); ++i)
      total += texts[i].size();
    // Made apart from the others' (their strings share cache lines), then handed over.
    std::string copy;
    copy.reserve(total);
    for (size_t i = first_of(k); i < first_of(k + 1); ++i)
      copy += texts[i];
    AsciiUpperInPlace(&copy);
    folded[k] = std::move(copy);
    const char* at = folded[k].data();
    size_t* count = counts.data() + k * kBuckets;
    for (size_t i = first_of(k); i < first_of(k + 1); ++i) {
      Key& key = keys[i];
      key.folded = at;
      key.size = texts[i].size();
      key.index = i;
      key.head = 0;
      for (size_t b = 0; b < 8; ++b) {
        const unsigned char c = b < key.size ? static_cast<unsigned char>(key.folded[b]) : 0;
        key.head = (key.head << 8) | c;
      }
      at += key.size;
      ++count[bucket_of(key)];
    }
  });
  // Where each piece's keys of each bucket go: buckets in order, pieces in order within one.
  std::vector<size_t> bucket_begin(kBuckets + 1);
  size_t place = 0;
  for (size_t b = 0; b < kBuckets; ++b) {
    bucket_begin[b] = place;
    for (unsigned k = 0; k < pieces; ++k) {
      const size_t count = counts[k * kBuckets + b];
      counts[k * kBuckets + b] = place;
      place += count;
    }
  }
  bucket_begin[kBuckets] = n;
  std::vector<Key> bucketed(n);
  RunTasksAtOnce(pieces, [&](unsigned k) {
    size_t* next = counts.data() + k * kBuckets;
    for (size_t i = first_of(k); i < first_of(k + 1); ++i)
      bucketed[next[bucket_of(keys[i])]++] = keys[i];
  });
  std::vector<Key>().swap(keys);
  // The buckets in pieces of about as many keys each, each bucket sorted whole.
  std::vector<size_t> group(pieces + 1, kBuckets);
  group[0] = 0;
  for (size_t b = 0, k = 1; b < kBuckets && k < pieces; ++b) {
    if (bucket_begin[b + 1] >= n / pieces * k) group[k++] = b + 1;
  }
  std::vector<uint32_t> order(n);
  RunTasksAtOnce(pieces, [&](unsigned k) {
    for (size_t b = group[k]; b < group[k + 1]; ++b) {
      std::sort(bucketed.begin() + static_cast<std::ptrdiff_t>(bucket_begin[b]),
                bucketed.begin() + static_cast<std::ptrdiff_t>(bucket_begin[b + 1]), before);
    }
    for (size_t i = bucket_begin[group[k]]; i < bucket_begin[group[k + 1]]; ++i)
      order[i] = static_cast<uint32_t>(bucketed[i].index);
  });
  return order;
}

}  // namespace

DropDownList::DropDownList(bool sorted, QWidget* parent)
    : QComboBox(parent), sorted_(sorted), model_(new DropDownModel(this)) {
  setEditable(false);
  setInsertPolicy(QComboBox::NoInsert);
  setMaxVisibleItems(8);
  setModel(model_);
  // Neither the size nor the open list measures every entry of a long list.
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  if (auto* list_view = qobject_cast<QListView*>(view())) list_view->setUniformItemSizes(true);
}

DropDownList::~DropDownList() = default;

size_t DropDownList::RunOf(int i) const {
  return static_cast<size_t>(
      std::upper_bound(runs_.begin(), runs_.end(), i,
                       [](int index, const Run& run) { return index < run.end; }) -
      runs_.begin());
}

const std::string& DropDownList::Entry(int i) const {
  return runs_[RunOf(i)].text;
}

std::vector<std::string> DropDownList::Entries() const {
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(Count()));
  int begin = 0;
  for (const Run& run : runs_) {
    out.insert(out.end(), static_cast<size_t>(run.end - begin), run.text);
    begin = run.end;
  }
  return out;
}

void DropDownList::Clear() {
  const QSignalBlocker blocker(this);
  model_->BeginReset();
  runs_.clear();
  model_->EndReset();
  setCurrentIndex(-1);
}

int DropDownList::Add(std::string_view text) {
  return Insert(text, 1);
}

void DropDownList::Add(std::string_view text, int times) {
  if (times > 0) Insert(text, times);
}

int DropDownList::Insert(std::string_view text, int times) {
  // After every entry that sorts before the text or equal to it.
  size_t r = runs_.size();
  if (sorted_) {
    r = static_cast<size_t>(
        std::upper_bound(runs_.begin(), runs_.end(), text,
                         [](std::string_view t, const Run& run) { return Before(t, run.text); }) -
        runs_.begin());
  }
  const int index = r == 0 ? 0 : runs_[r - 1].end;
  const QSignalBlocker blocker(this);
  const int selected = currentIndex();
  model_->BeginInsert(index, index + times - 1);
  size_t grown = r;  // the first run whose end moves
  if (r > 0 && runs_[r - 1].text == text) {
    grown = r - 1;
  } else {
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(r), Run{std::string(text), index});
  }
  for (size_t k = grown; k < runs_.size(); ++k)
    runs_[k].end += times;
  model_->EndInsert();
  if (selected < 0) setCurrentIndex(-1);  // adding never selects
  return index;
}

namespace {

// A text for the list: moved from a string of its own, copied from a view.
std::string Taken(std::string& text) {
  return std::move(text);
}
std::string Taken(std::string_view text) {
  return std::string(text);
}

}  // namespace

template <typename Item>
std::vector<DropDownList::Run> DropDownList::RunsOf(bool sorted, std::vector<Item>& texts) {
  // The texts in the list's order: order[k] is the index of the k-th, none for their own.
  std::vector<uint32_t> order;
  if (sorted && !InListOrder(texts)) order = SortedOrder(texts);
  auto text = [&texts, &order](size_t k) -> Item& { return texts[order.empty() ? k : order[k]]; };
  // The runs are made in pieces at once: which texts start a run and how many runs each piece
  // starts, then the runs.
  const size_t n = texts.size();
  const unsigned pieces = TasksFor(n, kEntriesPerTask);
  const auto first_of = [n, pieces](unsigned k) { return k == pieces ? n : n / pieces * k; };
  std::vector<char> starts(n);
  std::vector<size_t> runs_before(pieces + 1);
  RunTasksAtOnce(pieces, [&](unsigned k) {
    size_t count = 0;
    for (size_t i = first_of(k); i < first_of(k + 1); ++i) {
      starts[i] = i == 0 || text(i) != text(i - 1);
      count += starts[i];
    }
    runs_before[k + 1] = count;
  });
  for (unsigned k = 0; k < pieces; ++k)
    runs_before[k + 1] += runs_before[k];
  std::vector<Run> runs(runs_before[pieces]);
  RunTasksAtOnce(pieces, [&](unsigned k) {
    size_t r = runs_before[k];
    for (size_t i = first_of(k); i < first_of(k + 1); ++i) {
      if (!starts[i]) continue;
      if (r > 0) runs[r - 1].end = static_cast<int>(i);  // the run before ends here
      runs[r++].text = Taken(text(i));
    }
  });
  if (!runs.empty()) runs.back().end = static_cast<int>(n);
  return runs;
}

void DropDownList::AddRuns(std::vector<Run> added) {
  if (added.empty()) return;
  if (runs_.empty()) {  // nothing to merge with, nothing selected
    const QSignalBlocker blocker(this);
    model_->BeginReset();
    runs_ = std::move(added);
    model_->EndReset();
    setCurrentIndex(-1);
    return;
  }
  const int selected = currentIndex();
  const size_t selected_run = selected >= 0 ? RunOf(selected) : runs_.size();

  // The old runs and the new ones merged; an old entry stays before a new one that sorts equal.
  std::vector<Run> merged;
  merged.reserve(runs_.size() + added.size());
  int new_selected = -1;
  auto push = [&merged](std::string&& text, int count) {
    const int end = (merged.empty() ? 0 : merged.back().end) + count;
    if (!merged.empty() && merged.back().text == text) {
      merged.back().end = end;
    } else {
      merged.push_back(Run{std::move(text), end});
    }
  };
  size_t t = 0;
  int added_begin = 0;
  auto push_added = [&] {
    push(std::move(added[t].text), added[t].end - added_begin);
    added_begin = added[t++].end;
  };
  int begin = 0;
  for (size_t r = 0; r < runs_.size(); ++r) {
    while (sorted_ && t < added.size() && Before(added[t].text, runs_[r].text))
      push_added();
    if (r == selected_run) {
      new_selected = (merged.empty() ? 0 : merged.back().end) + (selected - begin);
    }
    const int count = runs_[r].end - begin;
    begin = runs_[r].end;
    push(std::move(runs_[r].text), count);
  }
  while (t < added.size())
    push_added();

  const QSignalBlocker blocker(this);
  model_->BeginReset();
  runs_ = std::move(merged);
  model_->EndReset();
  setCurrentIndex(new_selected);
}

DropDownList::Filling DropDownList::Prepare(bool sorted, std::vector<std::string_view> texts) {
  Filling filling;
  filling.sorted_ = sorted;
  filling.runs_ = RunsOf(sorted, texts);
  return filling;
}

void DropDownList::AddEntries(Filling filling) {
  if (filling.runs_.empty()) return;
  if (filling.sorted_ != sorted_)
    throw std::logic_error("DropDownList: a filling of the other order");
  AddRuns(std::move(filling.runs_));
}

void DropDownList::AddEntries(std::vector<std::string> texts) {
  AddRuns(RunsOf(sorted_, texts));
}

void DropDownList::AddEntries(std::vector<std::string_view> texts) {
  AddRuns(RunsOf(sorted_, texts));
}

int DropDownList::Find(std::string_view text) const {
  int begin = 0;
  for (const Run& run : runs_) {
    if (SameTextIgnoringCase(run.text, text)) return begin;
    begin = run.end;
  }
  return -1;
}

void DropDownList::SetItemIndex(int i) {
  const QSignalBlocker blocker(this);
  setCurrentIndex(i < Count() ? i : -1);
}

std::string DropDownList::Text() const {
  const int i = currentIndex();
  if (i < 0 || i >= Count()) return std::string();
  return Entry(i);
}

}  // namespace dravello
