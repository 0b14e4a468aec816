// Saving a memo's lines to a file the user picks: the one routine behind the Filter page's "Save
// found records to file . . ." and the "Save As..." of every memo's context menu.
#ifndef DRAVELLO_APP_PAGES_MEMO_SAVE_H_
#define DRAVELLO_APP_PAGES_MEMO_SAVE_H_

#include "app/pages/app_state.h"

class QWidget;

namespace dravello {

class Memo;

// An empty memo gets the message "Nothing to save!". Otherwise the save dialog (name filter
// "*.csv", default suffix "csv") opens in the folder last saved to during this run, or the
// program's folder before the first save, and asks before an existing file is replaced; the lines
// are then written by Memo::SaveToFile and the folder is remembered. A write that fails throws
// FileCreateError (file name and reason) for the caller's error guard. A cancelled dialog saves
// nothing.
void SaveMemoAs(AppState& state, QWidget* parent, const Memo& memo);

// Puts "Save As..." on memo's context menu: SaveMemoAs over memo's window, an error shown in the
// default error box.
void OfferSaveAs(AppState& state, Memo& memo);

}  // namespace dravello

#endif  // DRAVELLO_APP_PAGES_MEMO_SAVE_H_
