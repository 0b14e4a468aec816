// The "Filter" page: a selector for each criterion, the result memo of a filter run, and saving it
// to a file.
#ifndef DRAVELLO_APP_PAGES_FILTER_PAGE_H_
#define DRAVELLO_APP_PAGES_FILTER_PAGE_H_

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/pages/app_state.h"
#include "app/pages/page.h"
#include "data/criteria.h"
#include "data/filter.h"
#include "data/selector_lists.h"

class QLabel;
class QPushButton;

namespace dravello {

// Where the page shows a criterion's selector: the criterion's name in kFilterCriteria, the
// selector's and its label's names, the label's caption, and their places in pixels within the
// page's top panel (the selector at left, width wide; its label at label_left above it). The
// row's top and height are the page's.
struct SelectorPlace {
  std::string_view criterion;
  std::string_view name;
  std::string_view label_name;
  std::string_view label;
  int label_left;
  int left;
  int width;
  bool sorted;  // entries kept in alphabetical order without regard to letter case
};

// The selectors left to right, one for each criterion in the order of kFilterCriteria.
inline constexpr std::array<SelectorPlace, kFilterCriteria.size()> kSelectorPlaces = {{
    {"brand", "C_CardName", "Label2", "Card Brand", 8, 7, 154, true},
    {"type1", "C_Type1", "Label3", "Card Type 1", 180, 179, 133, true},
    {"type2", "C_Type2", "Label4", "Card Type 2", 335, 335, 182, true},
    {"country", "C_Country", "Label5", "Country", 540, 540, 301, false},
}};

static_assert(
    [] {
      for (size_t i = 0; i < kFilterCriteria.size(); ++i) {
        if (kSelectorPlaces[i].criterion != kFilterCriteria[i].name) return false;
      }
      return true;
    }(),
    "kSelectorPlaces must follow the order of kFilterCriteria");

class DropDownList;
class IniFile;
class Memo;

class FilterPage : public Page {
  Q_OBJECT

 public:
  // Builds the page and wires its buttons, the brand selector and its keys to the handlers
  // below: F5 or Enter in a selector presses "Filter!", Ctrl+S "Save found records to file . . .",
  // Esc stops a filter run. The keys that press a button do nothing while a filter run or a
  // lookup is going on.
  FilterPage(AppState& state, QWidget* parent = nullptr);

  // Handlers.
  // "Filter!": RunFilter into M_Filtr; does nothing while a run is in progress.
  void B_FilterClick();
  // The user picked a brand: RefreshTypeLists.
  void C_CardNameChange();
  // "Save found records to file . . .": asks for a file and writes M_Filtr's lines to it
  // (SaveMemoAs).
  void B_SaveClick();
  // Esc: a filter run in progress stops at its next pump; the lines found so far stay.
  void StopFilter();
  // F5 presses "Filter!"; Esc is StopFilter.
  void StartRun() override;
  void StopRun() override;

  // Empties memo and lists the result line of every matching record in ascending BIN order.
  // The criteria are read from the selectors afresh whenever the window has handled events;
  // StopFilter during those events ends the run there.
  void RunFilter(Memo& memo);
  // The result line of the first record from *position to last that meets the criteria, or the
  // empty text; *position ends one past the last BIN examined.
  std::string SearchFilter(int64_t* position, int64_t last, const FilterCriteria& criteria) const;
  // The selectors' texts.
  FilterCriteria Criteria() const;
  // Rebuilds both type selectors from the records of the chosen brand and selects "All" in
  // them. Does nothing before the start-up load has finished.
  void RefreshTypeLists();

  // The page's steps of the start-up load. ClearSelectors empties every selector; those whose
  // lists come from the records get "All" only on a first run (no configuration file), the others
  // always. FillSelectors adds the entries of the built-in lists in table order, reads the lists
  // from the records out of the configuration (or, on a first run, writes them into it), then
  // selects "All" everywhere; it returns the messages of list counts refused as too large (their
  // lists stay empty).
  void ClearSelectors(bool first_run);
  std::vector<QString> FillSelectors(IniFile& ini, bool first_run);
  // After another database was opened: each selector holds exactly the entries of its list
  // (sorted as ever), and "All" is selected in each. A type list rebuild going on is dropped.
  void RefillSelectors(const SelectorLists& lists);
  // M_Filtr is emptied.
  void DatabaseReplaced() override;
  // The timer's share: "Filter!" enabled when a selector has left its first entry; the counter.
  void RefreshCounters() override;

  bool FilterRunning() const { return filter_running_; }

  // C_CardName.
  QWidget* OpeningFocus() const override;

  DropDownList* C_CardName() const { return selectors_[CriterionIndex("brand")]; }
  DropDownList* C_Type1() const { return selectors_[CriterionIndex("type1")]; }
  DropDownList* C_Type2() const { return selectors_[CriterionIndex("type2")]; }
  DropDownList* C_Country() const { return selectors_[CriterionIndex("country")]; }
  QPushButton* B_Filter() const { return b_filter_; }
  QPushButton* B_Save() const { return b_save_; }
  QLabel* L_Filtr() const { return l_filtr_; }
  Memo* M_Filtr() const { return m_filtr_; }

 private:
  AppState& state_;
  // One per criterion, in the order of kFilterCriteria.
  std::array<DropDownList*, kFilterCriteria.size()> selectors_{};
  QPushButton* b_filter_;
  QPushButton* b_save_;
  QLabel* l_filtr_;
  Memo* m_filtr_;
  bool filter_running_ = false;
  bool stop_filter_ = false;
  uint64_t refresh_generation_ = 0;
};

}  // namespace dravello

#endif  // DRAVELLO_APP_PAGES_FILTER_PAGE_H_
