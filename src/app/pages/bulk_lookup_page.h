// The "Bulk Lookup" page: pasted BINs or card numbers split into found result lines and the
// input lines not found.
#ifndef DRAVELLO_APP_PAGES_BULK_LOOKUP_PAGE_H_
#define DRAVELLO_APP_PAGES_BULK_LOOKUP_PAGE_H_

#include <string>

#include "app/pages/app_state.h"
#include "app/pages/page.h"

class QLabel;
class QPushButton;

namespace dravello {

class Memo;

class BulkLookupPage : public Page {
  Q_OBJECT

 public:
  // Builds the page and wires its buttons and keys to the handlers below: Ctrl+Enter or F5
  // presses "Lookup!" (nothing while a filter run or a lookup is going on), Esc stops a lookup.
  // A file dropped on M_Lookup goes to DropFile. M_Lookup's context menu offers "Enrich CSV
  // File..." (Ctrl+E anywhere on the page; see csv_enrich_file.h).
  BulkLookupPage(AppState& state, QWidget* parent = nullptr);

  // "Lookup!": every line of M_Lookup to M_Found (its record's result line) or M_NotFound (the
  // line unchanged); blank keys go nowhere. Does nothing while a lookup is in progress.
  void B_LookupClick();
  // "Clear All": empties M_Lookup, M_Found and M_NotFound, and stops a lookup in progress.
  void B_ClearAllClick();
  // Esc: a lookup in progress stops before its next line; the lines sorted so far stay.
  void StopLookup();
  // Ctrl+Enter and F5 press "Lookup!"; Esc is StopLookup.
  void StartRun() override;
  void StopRun() override;
  // The lines of the file at path replace M_Lookup's, split by the memo's rules (CR LF, LF or
  // CR; a NUL ends the text). A file that cannot be read throws FileOpenError and leaves
  // M_Lookup as it was.
  void DropFile(const std::string& path);

  // The timer's share: the two counters.
  void RefreshCounters() override;
  // M_Found and M_NotFound are emptied; M_Lookup stays.
  void DatabaseReplaced() override;

  bool LookupRunning() const { return lookup_running_; }

  // M_Lookup.
  QWidget* OpeningFocus() const override;

  Memo* M_Lookup() const { return m_lookup_; }
  Memo* M_Found() const { return m_found_; }
  Memo* M_NotFound() const { return m_not_found_; }
  QPushButton* B_Lookup() const { return b_lookup_; }
  QPushButton* B_ClearAll() const { return b_clear_all_; }
  QLabel* L_BulkFound() const { return l_bulk_found_; }
  QLabel* L_BulkNotFound() const { return l_bulk_not_found_; }

 private:
  AppState& state_;
  Memo* m_lookup_;
  Memo* m_found_;
  Memo* m_not_found_;
  QPushButton* b_lookup_;
  QPushButton* b_clear_all_;
  QLabel* l_bulk_found_;
  QLabel* l_bulk_not_found_;
  bool lookup_running_ = false;
  bool stop_lookup_ = false;
};

}  // namespace dravello

#endif  // DRAVELLO_APP_PAGES_BULK_LOOKUP_PAGE_H_
