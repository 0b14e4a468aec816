#include "app/controls/drop_down_list.h"

#include <QSignalBlocker>
#include <algorithm>

#include "app/controls/ansi_text.h"
#include "data/text.h"

namespace dravello {

DropDownList::DropDownList(bool sorted, QWidget* parent) : QComboBox(parent), sorted_(sorted) {
  setEditable(false);
  setInsertPolicy(QComboBox::NoInsert);
  setMaxVisibleItems(8);
}

void DropDownList::Clear() {
  const QSignalBlocker blocker(this);
  entries_.clear();
  clear();
}

int DropDownList::Add(std::string_view text) {
  auto pos = entries_.end();
  if (sorted_) {
    pos = std::upper_bound(
        entries_.begin(), entries_.end(), text,
        [](std::string_view a, const std::string& b) { return CompareSelectorText(a, b) < 0; });
  }
  const int index = static_cast<int>(pos - entries_.begin());
  entries_.insert(pos, std::string(text));
  const QSignalBlocker blocker(this);
  const int selected = currentIndex();
  insertItem(index, AnsiToQString(text));
  if (selected < 0) setCurrentIndex(-1);  // adding never selects
  return index;
}

int DropDownList::Find(std::string_view text) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (SameTextIgnoringCase(entries_[i], text)) return static_cast<int>(i);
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
  return entries_[static_cast<size_t>(i)];
}

}  // namespace dravello
