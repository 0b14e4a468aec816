// The first page, "BIN Database": the database file's lines as read and their count, and the
// two ways to another database: "Open Database..." and "Import BIN List...".
#ifndef DRAVELLO_APP_PAGES_BIN_DATABASE_PAGE_H_
#define DRAVELLO_APP_PAGES_BIN_DATABASE_PAGE_H_

#include "app/pages/app_state.h"
#include "app/pages/page.h"

class QAction;
class QLabel;
class QPushButton;

namespace dravello {

class DatabaseHost;
class Memo;

// The name filters of the open and save dialogs for a database file, and of the open dialog for
// a public BIN list.
inline constexpr char kDatabaseFileFilter[] = "BIN databases (*.csv *.txt);;All files (*)";
inline constexpr char kBinListFileFilter[] = "BIN lists (*.csv *.txt);;All files (*)";

class BinDatabasePage : public Page {
  Q_OBJECT

 public:
  // Builds the page and wires its buttons, their keys (Ctrl+O, Ctrl+I: nothing while a filter run
  // or a lookup is going on) and their items on M_Bin's context menu; M_Bin's "Save As..." saves
  // through state. The database is opened through host.
  BinDatabasePage(AppState& state, DatabaseHost& host, QWidget* parent = nullptr);

  // Handlers.
  // "Open Database...": the open dialog in the data folder, then the chosen file is opened
  // (DatabaseHost::OpenDatabase). A cancelled dialog changes nothing.
  void B_OpenClick();
  // "Import BIN List...": the open dialog for a public list, then the save dialog for the new
  // database (the list's name stem + "-bins.csv" in the data folder; it asks before an existing
  // file is replaced); the list is imported behind the wait window, the importer's summary shown,
  // and the new database opened. A cancelled dialog or a failed import changes nothing.
  void B_ImportClick();

  // The timer's share: the counter of the database's lines, and of its eight-digit table's
  // records, shown only while a table is loaded.
  void RefreshCounters() override;
  // M_Bin shows the new database's lines.
  void DatabaseReplaced() override;

  // M_Bin.
  QWidget* OpeningFocus() const override;

  Memo* M_Bin() const { return m_bin_; }
  QLabel* L_Bin() const { return l_bin_; }
  QLabel* L_Bin8() const { return l_bin8_; }
  QPushButton* B_Open() const { return b_open_; }
  QPushButton* B_Import() const { return b_import_; }

 private:
  AppState& state_;
  DatabaseHost& host_;
  Memo* m_bin_;
  QLabel* l_bin_;
  QLabel* label8_;
  QLabel* l_bin8_;
  QPushButton* b_open_;
  QPushButton* b_import_;
};

}  // namespace dravello

#endif  // DRAVELLO_APP_PAGES_BIN_DATABASE_PAGE_H_
