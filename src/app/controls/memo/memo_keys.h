// The memo's keys: one table from a key, or one of Qt's standard key sequences, to a command on
// the caret or the text. A key the table gives a command is the memo's own and no shortcut of the
// window; any other key is left to the window.
#ifndef DRAVELLO_APP_CONTROLS_MEMO_MEMO_KEYS_H_
#define DRAVELLO_APP_CONTROLS_MEMO_MEMO_KEYS_H_

#include <optional>

class QKeyEvent;

namespace dravello {

enum class MemoCommand {
  // Caret moves; with extend the anchor stays.
  kNextChar,
  kPreviousChar,
  kNextWord,
  kPreviousWord,
  kNextLine,
  kPreviousLine,
  kNextPage,
  kPreviousPage,
  kLineStart,
  kLineEnd,
  kDocumentStart,
  kDocumentEnd,
  // Clipboard and undo.
  kSelectAll,
  kCopy,
  kCut,
  kPaste,
  kUndo,
  // Deletes the selection, or else what lies between the caret and the place named.
  kDeleteWordBefore,
  kDeleteWordAfter,
  kDeleteCharBefore,
  kDeleteCharAfter,
  // Types a line break, or the key's text.
  kLineBreak,
  kTypeText,
  // A key the memo keeps from the window's shortcuts but does nothing with.
  kKeep,
};

struct MemoKeyCommand {
  MemoCommand command;
  bool extend = false;
};

// The command of key, or nothing for a key the memo leaves to the window.
std::optional<MemoKeyCommand> MemoKeyCommandFor(const QKeyEvent& key);

}  // namespace dravello

#endif  // DRAVELLO_APP_CONTROLS_MEMO_MEMO_KEYS_H_
