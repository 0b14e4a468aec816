// A drop-down list in list-only style: the user picks one of the entries and never types.
#ifndef DRAVELLO_APP_CONTROLS_DROP_DOWN_LIST_H_
#define DRAVELLO_APP_CONTROLS_DROP_DOWN_LIST_H_

#include <QComboBox>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dravello {

class DropDownModel;

// Entries are single-byte texts shown through the Windows-1252 edge. A sorted list inserts each
// new entry at its place by CompareSelectorText (after equal entries), so the order does not
// depend on the order of adding. Selecting by program raises no change event: the user's choice
// arrives through QComboBox::activated. Neighbouring entries of the same text are stored once
// with their number, so a list of a million copies of one text costs no more than one entry.
class DropDownList : public QComboBox {
  Q_OBJECT

  // Neighbouring entries of one text: they end before index `end` of the list.
  struct Run {
    std::string text;
    int end = 0;
  };

 public:
  DropDownList(bool sorted, QWidget* parent = nullptr);
  ~DropDownList() override;

  bool IsSorted() const { return sorted_; }

  // Removes every entry; nothing is selected afterwards.
  void Clear();
  // Adds one entry (at its sorted place, or at the end) and returns its index.
  int Add(std::string_view text);
  // Adds `times` entries of text, as that many calls of Add would. Keeps the selected entry.
  void Add(std::string_view text, int times);
  // Adds every text, as one call of Add for each in turn would, in time O(n log n) for all of
  // them. Keeps the selected entry.
  void AddEntries(std::vector<std::string> texts);
  // The same for texts kept elsewhere, each copied once into the list.
  void AddEntries(std::vector<std::string_view> texts);

  // Entries made ready for a list apart from it: in the order a list sorted or not puts them,
  // stored as it stores them. Prepare may run on any thread, so that several lists are made
  // ready at once; AddEntries(Filling) then adds them as AddEntries of their texts would, to a
  // list of the same order (std::logic_error otherwise).
  class Filling {
   public:
    Filling() = default;

   private:
    friend class DropDownList;
    bool sorted_ = false;
    std::vector<Run> runs_;
  };
  static Filling Prepare(bool sorted, std::vector<std::string_view> texts);
  void AddEntries(Filling filling);

  int Count() const { return runs_.empty() ? 0 : runs_.back().end; }
  // Entry i, 0 <= i < Count().
  const std::string& Entry(int i) const;
  // Every entry in order (a copy).
  std::vector<std::string> Entries() const;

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

  // How many texts the list stores (neighbours of the same text once): its memory, for tests.
  size_t StoredTexts() const { return runs_.size(); }

 private:
  // The run holding entry i.
  size_t RunOf(int i) const;
  // Adds times > 0 entries of text; returns the index of the first.
  int Insert(std::string_view text, int times);
  // The runs of texts of their own (moved) or kept elsewhere (copied), in the list's order.
  template <typename Item>
  static std::vector<Run> RunsOf(bool sorted, std::vector<Item>& texts);
  // Adds the entries of runs in the list's order, as AddEntries does.
  void AddRuns(std::vector<Run> added);

  bool sorted_;
  std::vector<Run> runs_;
  DropDownModel* model_;
};

}  // namespace dravello

#endif  // DRAVELLO_APP_CONTROLS_DROP_DOWN_LIST_H_
