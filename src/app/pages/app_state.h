// What the main window and its pages share.
#ifndef DRAVELLO_APP_PAGES_APP_STATE_H_
#define DRAVELLO_APP_PAGES_APP_STATE_H_

#include <QString>
#include <memory>

#include "app/platform/services.h"
#include "data/bin_database.h"
#include "data/bin_store.h"
#include "data/brand_index.h"

namespace dravello {

struct AppState {
  Services& services;
  // The loaded database, which the window fills and replaces and the pages only read. A page
  // that handles events while it walks the store holds its own reference for that long, since an
  // open may replace the database during those events.
  std::shared_ptr<const BinDatabase> database;
  const BrandIndex& brands;           // the built-in brand ranges
  QString program_dir;                // without a trailing separator (except a root)
  bool loaded_flag = false;           // set when a load has filled store and selectors
  bool load_in_progress = false;      // the start-up load or an open is going on
  QString last_save_dir = QString();  // the folder last saved to in this run; empty before that
  int runs_in_progress = 0;  // filter runs and lookups going on (one may start inside another)

  // The record store of the loaded database.
  const BinStore& Store() const { return database->Store(); }
  // Its eight-digit table, empty when none is loaded.
  const EightDigitTable& Table() const { return database->Table(); }
  bool RunInProgress() const { return runs_in_progress > 0; }
};

// Marks a filter run or a lookup as going on for as long as it lives: sets the page's own flag
// and counts the run in state.runs_in_progress.
class RunScope {
 public:
  RunScope(AppState& state, bool& running) : state_(state), running_(running) {
    running_ = true;
    ++state_.runs_in_progress;
  }
  ~RunScope() {
    running_ = false;
    --state_.runs_in_progress;
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  AppState& state_;
  bool& running_;
};

}  // namespace dravello

#endif  // DRAVELLO_APP_PAGES_APP_STATE_H_
