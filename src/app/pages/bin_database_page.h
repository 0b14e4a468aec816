// The first page, "BIN Database": the database file's lines as read and their count.
#ifndef DRAVELLO_APP_PAGES_BIN_DATABASE_PAGE_H_
#define DRAVELLO_APP_PAGES_BIN_DATABASE_PAGE_H_

#include "app/pages/app_state.h"
#include "app/pages/page.h"

class QLabel;

namespace dravello {

class Memo;

class BinDatabasePage : public Page {
  Q_OBJECT

 public:
  // Builds the page; M_Bin's "Save As..." saves through state.
  explicit BinDatabasePage(AppState& state, QWidget* parent = nullptr);

  // The timer's share: the counter of the database's lines.
  void RefreshCounters() override;

  // M_Bin.
  QWidget* OpeningFocus() const override;

  Memo* M_Bin() const { return m_bin_; }
  QLabel* L_Bin() const { return l_bin_; }

 private:
  Memo* m_bin_;
  QLabel* l_bin_;
};

}  // namespace dravello

#endif  // DRAVELLO_APP_PAGES_BIN_DATABASE_PAGE_H_
