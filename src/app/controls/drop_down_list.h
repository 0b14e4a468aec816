// A drop-down list in list-only style: the user picks one of the entries and never types.
#ifndef DRAVELLO_APP_CONTROLS_DROP_DOWN_LIST_H_
#define DRAVELLO_APP_CONTROLS_DROP_DOWN_LIST_H_

#include <QComboBox>
#include <string>
#include <string_view>
#include <vector>

namespace dravello {

// Entries are single-byte texts shown through the Windows-1252 edge. A sorted list inserts each
// new entry at its place by CompareSelectorText (after equal entries), so the order does not
// depend on the order of adding. Selecting by program raises no change event: the user's choice
// arrives through QComboBox::activated.
class DropDownList : public QComboBox {
  Q_OBJECT

 public:
  DropDownList(bool sorted, QWidget* parent = nullptr);

  bool IsSorted() const { return sorted_; }

  // Removes every entry; nothing is selected afterwards.
  void Clear();
  // Adds one entry (at its sorted place, or at the end) and returns its index.
  int Add(std::string_view text);
  int Count() const { return static_cast<int>(entries_.size()); }
  const std::string& Entry(int i) const { return entries_[static_cast<size_t>(i)]; }
  const std::vector<std::string>& Entries() const { return entries_; }

  // Index of the first entry equal to text ignoring case, or -1.
  int Find(std::string_view text) const;

  // The selected position, -1 when nothing is selected.
  int ItemIndex() const { return currentIndex(); }
  // Selects entry i (-1: none) without a change event.
  void SetItemIndex(int i);
  // Selects the entry found by Find(text); none where no entry matches.
  void SelectText(std::string_view text) { SetItemIndex(Find(text)); }

  // The text of the selected entry; the empty text when nothing is selected.
  std::string Text() const;

 private:
  bool sorted_;
  std::vector<std::string> entries_;
};

}  // namespace dravello

#endif  // DRAVELLO_APP_CONTROLS_DROP_DOWN_LIST_H_
