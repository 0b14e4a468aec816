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
#include "base/text.h"
#include "base/threads.h"
#include "data/selector_order.h"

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

// The order of texts in a sorted list.
std::vector<uint32_t> OrderOf(const std::vector<std::string_view>& texts) {
  return SelectorOrder(texts);
}
std::vector<uint32_t> OrderOf(const std::vector<std::string>& texts) {
  const std::vector<std::string_view> views(texts.begin(), texts.end());
  return SelectorOrder(views);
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
  if (sorted && !InListOrder(texts)) order = OrderOf(texts);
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
