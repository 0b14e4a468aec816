#include "app/controls/drop_down_list.h"

#include <QAbstractListModel>
#include <QListView>
#include <QSignalBlocker>
#include <algorithm>
#include <cstdint>
#include <utility>

#include "app/controls/ansi_text.h"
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

// Sorts texts stably by CompareSelectorText: through one buffer of their copies with a to z
// folded to A to Z, which compare as plain bytes the same way, and their first eight folded bytes
// as a number, which decides most comparisons without reading the texts.
void SortForList(std::vector<std::string>* texts) {
  struct Key {
    uint64_t head;       // the first eight folded bytes, the first one highest; zeros after the end
    size_t begin, size;  // the folded copy in the buffer
    size_t index;
  };
  std::string folded;
  size_t total = 0;
  for (const std::string& text : *texts)
    total += text.size();
  folded.reserve(total);
  std::vector<Key> keys(texts->size());
  for (size_t i = 0; i < texts->size(); ++i) {
    const std::string& text = (*texts)[i];
    Key& key = keys[i];
    key.begin = folded.size();
    key.size = text.size();
    key.index = i;
    key.head = 0;
    for (size_t b = 0; b < 8; ++b) {
      const unsigned char c = b < text.size() ? static_cast<unsigned char>(AsciiUpper(text[b])) : 0;
      key.head = (key.head << 8) | c;
    }
    folded += text;
  }
  AsciiUpperInPlace(&folded);
  const std::string_view all(folded);
  // Equal texts keep their order through the index, so the faster unstable sort will do.
  std::sort(keys.begin(), keys.end(), [all](const Key& a, const Key& b) {
    if (a.head != b.head) return a.head < b.head;
    const int order = all.substr(a.begin, a.size).compare(all.substr(b.begin, b.size));
    if (order != 0) return order < 0;
    return a.index < b.index;
  });
  std::vector<std::string> sorted;
  sorted.reserve(texts->size());
  for (const Key& key : keys)
    sorted.push_back(std::move((*texts)[key.index]));
  *texts = std::move(sorted);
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

void DropDownList::AddEntries(std::vector<std::string> texts) {
  if (texts.empty()) return;
  if (sorted_ && !std::is_sorted(texts.begin(), texts.end(), Before)) SortForList(&texts);
  const int selected = currentIndex();
  const size_t selected_run = selected >= 0 ? RunOf(selected) : runs_.size();

  // The old runs and the new texts merged; an old entry stays before a new one that sorts equal.
  std::vector<Run> merged;
  merged.reserve(runs_.size() + texts.size());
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
  int begin = 0;
  for (size_t r = 0; r < runs_.size(); ++r) {
    while (sorted_ && t < texts.size() && Before(texts[t], runs_[r].text))
      push(std::move(texts[t++]), 1);
    if (r == selected_run) {
      new_selected = (merged.empty() ? 0 : merged.back().end) + (selected - begin);
    }
    const int count = runs_[r].end - begin;
    begin = runs_[r].end;
    push(std::move(runs_[r].text), count);
  }
  for (; t < texts.size(); ++t)
    push(std::move(texts[t]), 1);

  const QSignalBlocker blocker(this);
  model_->BeginReset();
  runs_ = std::move(merged);
  model_->EndReset();
  setCurrentIndex(new_selected);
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
