// The "Filter" page: four selectors, the result memo of a filter run, and saving it to a file.
#ifndef DRAVELLO_APP_PAGES_FILTER_PAGE_H_
#define DRAVELLO_APP_PAGES_FILTER_PAGE_H_

#include <QWidget>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/platform/app_state.h"

class QLabel;
class QPushButton;

namespace dravello {

class DropDownList;
class Memo;

class FilterPage : public QWidget {
  Q_OBJECT

 public:
  FilterPage(AppState& state, QWidget* parent = nullptr);

  // Handlers; the main window wires them to their controls.
  // "Filter!": RunFilter into M_Filtr; does nothing while a run is in progress.
  void B_FilterClick();
  // The user picked a brand: RefreshTypeLists.
  void C_CardNameChange();
  // "Save found records to file . . .": asks for a file and writes M_Filtr's lines to it.
  void B_SaveClick();

  // Empties memo and lists the result line of every matching record in ascending BIN order.
  // The criteria are read from the selectors afresh whenever the window has handled events.
  void RunFilter(Memo& memo);
  // The result line of the first record from *position to last that meets the criteria, or the
  // empty text; *position ends one past the last BIN examined.
  std::string SearchFilter(int64_t* position, int64_t last, std::string_view brand,
                           std::string_view type1, std::string_view type2,
                           std::string_view country) const;
  // Rebuilds both type selectors from the records of the chosen brand and selects "All" in
  // them. Does nothing before the start-up load has finished.
  void RefreshTypeLists();

  bool FilterRunning() const { return filter_running_; }

  DropDownList* C_CardName() const { return c_card_name_; }
  DropDownList* C_Type1() const { return c_type1_; }
  DropDownList* C_Type2() const { return c_type2_; }
  DropDownList* C_Country() const { return c_country_; }
  QPushButton* B_Filter() const { return b_filter_; }
  QPushButton* B_Save() const { return b_save_; }
  QLabel* L_Filtr() const { return l_filtr_; }
  Memo* M_Filtr() const { return m_filtr_; }

 private:
  AppState& state_;
  DropDownList* c_card_name_;
  DropDownList* c_type1_;
  DropDownList* c_type2_;
  DropDownList* c_country_;
  QPushButton* b_filter_;
  QPushButton* b_save_;
  QLabel* l_filtr_;
  Memo* m_filtr_;
  bool filter_running_ = false;
  uint64_t refresh_generation_ = 0;
};

}  // namespace dravello

#endif  // DRAVELLO_APP_PAGES_FILTER_PAGE_H_
