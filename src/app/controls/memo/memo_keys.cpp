// The key table, and the memo's commands it runs.
#include "app/controls/memo/memo_keys.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QScrollBar>
#include <algorithm>
#include <climits>

#include "app/controls/ansi_text.h"
#include "app/controls/memo/memo.h"
#include "text/motion.h"

namespace dravello {
namespace {

using Key = QKeySequence;
using Command = MemoCommand;

// How a row of the table matches a key.
enum class Match {
  kStandard,   // one of Qt's standard key sequences on this platform
  kKey,        // the key with any modifiers
  kKeyAlone,   // the key without modifiers
  kLineBreak,  // Enter or Return without Ctrl, Alt or Meta (those are left to shortcuts)
  kTypedText,  // printable text without a command modifier
};

// Which fields count depends on match: standard for kStandard, key for kKey and kKeyAlone, neither
// for the others. extend says that a caret move keeps the anchor; RunKeyCommand passes it on for
// moves only.
struct Binding {
  Match match;
  Key::StandardKey standard;
  int key;
  MemoCommand command;
  bool extend;
};

constexpr Binding Standard(Key::StandardKey standard, MemoCommand command, bool extend = false) {
  return {Match::kStandard, standard, 0, command, extend};
}
constexpr Binding AnyKey(Qt::Key key, MemoCommand command) {
  return {Match::kKey, Key::UnknownKey, key, command, false};
}

// The first row that matches a key gives its command.
constexpr Binding kBindings[] = {
    Standard(Key::SelectNextChar, Command::kNextChar, true),
    Standard(Key::MoveToNextChar, Command::kNextChar),
    Standard(Key::SelectPreviousChar, Command::kPreviousChar, true),
    Standard(Key::MoveToPreviousChar, Command::kPreviousChar),
    Standard(Key::SelectNextWord, Command::kNextWord, true),
    Standard(Key::MoveToNextWord, Command::kNextWord),
    Standard(Key::SelectPreviousWord, Command::kPreviousWord, true),
    Standard(Key::MoveToPreviousWord, Command::kPreviousWord),
    Standard(Key::SelectNextLine, Command::kNextLine, true),
    Standard(Key::MoveToNextLine, Command::kNextLine),
    Standard(Key::SelectPreviousLine, Command::kPreviousLine, true),
    Standard(Key::MoveToPreviousLine, Command::kPreviousLine),
    Standard(Key::SelectNextPage, Command::kNextPage, true),
    Standard(Key::MoveToNextPage, Command::kNextPage),
    Standard(Key::SelectPreviousPage, Command::kPreviousPage, true),
    Standard(Key::MoveToPreviousPage, Command::kPreviousPage),
    Standard(Key::SelectStartOfLine, Command::kLineStart, true),
    Standard(Key::MoveToStartOfLine, Command::kLineStart),
    Standard(Key::SelectEndOfLine, Command::kLineEnd, true),
    Standard(Key::MoveToEndOfLine, Command::kLineEnd),
    Standard(Key::SelectStartOfBlock, Command::kLineStart, true),
    Standard(Key::MoveToStartOfBlock, Command::kLineStart),
    Standard(Key::SelectEndOfBlock, Command::kLineEnd, true),
    Standard(Key::MoveToEndOfBlock, Command::kLineEnd),
    Standard(Key::SelectStartOfDocument, Command::kDocumentStart, true),
    Standard(Key::MoveToStartOfDocument, Command::kDocumentStart),
    Standard(Key::SelectEndOfDocument, Command::kDocumentEnd, true),
    Standard(Key::MoveToEndOfDocument, Command::kDocumentEnd),
    Standard(Key::SelectAll, Command::kSelectAll),
    Standard(Key::Copy, Command::kCopy),
    Standard(Key::Cut, Command::kCut),
    Standard(Key::Paste, Command::kPaste),
    Standard(Key::Undo, Command::kUndo),
    Standard(Key::DeleteStartOfWord, Command::kDeleteWordBefore),
    Standard(Key::DeleteEndOfWord, Command::kDeleteWordAfter),
    AnyKey(Qt::Key_Backspace, Command::kDeleteCharBefore),
    Standard(Key::Delete, Command::kDeleteCharAfter),
    {Match::kKeyAlone, Key::UnknownKey, Qt::Key_Delete, Command::kDeleteCharAfter, false},
    {Match::kLineBreak, Key::UnknownKey, 0, Command::kLineBreak, false},
    // The editing keys with other modifiers do nothing, and are no shortcuts either.
    AnyKey(Qt::Key_Delete, Command::kKeep),
    AnyKey(Qt::Key_Home, Command::kKeep),
    AnyKey(Qt::Key_End, Command::kKeep),
    AnyKey(Qt::Key_Left, Command::kKeep),
    AnyKey(Qt::Key_Right, Command::kKeep),
    AnyKey(Qt::Key_Up, Command::kKeep),
    AnyKey(Qt::Key_Down, Command::kKeep),
    AnyKey(Qt::Key_PageUp, Command::kKeep),
    AnyKey(Qt::Key_PageDown, Command::kKeep),
    {Match::kTypedText, Key::UnknownKey, 0, Command::kTypeText, false},
};

// Ctrl, Alt (menu mnemonics) and Meta keep their keys for shortcuts; Ctrl+Alt together is AltGr
// on Windows and types.
bool IsTypedText(const QKeyEvent& event) {
  const Qt::KeyboardModifiers mods = event.modifiers();
  const bool ctrl = (mods & Qt::ControlModifier) != 0;
  const bool alt = (mods & Qt::AltModifier) != 0;
  // Ctrl and Alt must be both up or both down: Ctrl+A and Alt+A are refused, AltGr combinations
  // pass. Shift is not looked at.
  if ((mods & Qt::MetaModifier) || ctrl != alt) return false;
  const QString text = event.text();
  // The test for empty text is needed because all_of holds for an empty range, which would make a
  // bare modifier key count as typing. Control characters such as a tab are refused.
  return !text.isEmpty() &&
         std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

bool Matches(const Binding& b, const QKeyEvent& event) {
  switch (b.match) {
    case Match::kStandard:
      return event.matches(b.standard);
    case Match::kKey:
      return event.key() == b.key;
    case Match::kKeyAlone:
      return event.key() == b.key && event.modifiers() == Qt::NoModifier;
    case Match::kLineBreak: {
      // Shift is left out of the mask, so Shift+Enter breaks the line too.
      const Qt::KeyboardModifiers command =
          Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
      return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
             (event.modifiers() & command) == 0;
    }
    case Match::kTypedText:
      return IsTypedText(event);
  }
  return false;
}

}  // namespace

// The order of the rows decides. A key that the platform uses to delete a word with Backspace
// meets that row before the one taking Backspace with any modifiers, and the kKeep rows get only
// what the rows above them left. A new row must therefore stand before any broader one.
std::optional<MemoKeyCommand> MemoKeyCommandFor(const QKeyEvent& key) {
  for (const Binding& b : kBindings) {
    if (Matches(b, key)) return MemoKeyCommand{b.command, b.extend};
  }
  return std::nullopt;
}

// True means the key is used up. In a read-only memo the deleting keys and Enter are still used up
// without effect, while typed text is handed on.
bool Memo::RunKeyCommand(const MemoKeyCommand& command, const QKeyEvent& event) {
  switch (command.command) {
    case Command::kSelectAll:
      SelectAll();
      return true;
    case Command::kCopy:
      Copy();
      return true;
    case Command::kCut:
      Cut();
      return true;
    case Command::kPaste:
      Paste();
      return true;
    case Command::kUndo:
      Undo();
      return true;
    case Command::kDeleteWordBefore:
    case Command::kDeleteWordAfter:
    case Command::kDeleteCharBefore:
    case Command::kDeleteCharAfter:
      // The check has to be made before the call, as DeleteByKey changes the selection before it
      // edits.
      if (!read_only_) DeleteByKey(command.command);
      return true;
    case Command::kLineBreak:
      if (!read_only_) Edit("\n", EditKind::kTyping);
      return true;
    case Command::kTypeText:
      if (read_only_) return false;
      Edit(QStringToAnsi(event.text()), EditKind::kTyping);
      return true;
    case Command::kKeep:
      // Gives the same answer as for a key without a row, so keyPressEvent ignores the event.
      return false;
    default:
      MoveByKey(command.command, command.extend);
      return true;
  }
}

// Computes the target from the caret and leaves the move to MoveCaret, or to MoveVertically where
// the caret must keep aiming at the same x.
void Memo::MoveByKey(MemoCommand command, bool extend) {
  const LineBuffer& lines = document_.lines();
  const TextPosition c = selection_.caret();
  const size_t page = static_cast<size_t>(VisibleLineCount());
  // Relies on lines having at least one entry, since 0 - 1 would wrap to a huge line number.
  const size_t last_line = lines.size() - 1;
  // With columns 2 to 5 selected, Left puts the caret at 2 and Right at 5, without a further step.
  // The word moves start from the caret instead.
  const bool collapse = !extend && !selection_.IsEmpty();  // Left and Right end a selection
  switch (command) {
    case Command::kNextChar:
      return MoveCaret(collapse ? selection_.end() : NextChar(lines, c), extend);
    case Command::kPreviousChar:
      return MoveCaret(collapse ? selection_.start() : PreviousChar(lines, c), extend);
    case Command::kNextWord:
      return MoveCaret(WordEnd(lines, c), extend);
    case Command::kPreviousWord:
      return MoveCaret(WordStart(lines, c), extend);
    case Command::kNextLine:
      return MoveVertically(std::min(c.line + 1, last_line), extend);
    case Command::kPreviousLine:
      return MoveVertically(c.line > 0 ? c.line - 1 : 0, extend);
    case Command::kNextPage:
      verticalScrollBar()->setValue(
          static_cast<int>(std::min<size_t>(FirstVisibleLine() + page, INT_MAX)));
      return MoveVertically(std::min(c.line + page, last_line), extend);
    case Command::kPreviousPage:
      // Compared before subtracting, because the line numbers are unsigned: top 5 with page 20
      // gives 0.
      verticalScrollBar()->setValue(
          static_cast<int>(FirstVisibleLine() > page ? FirstVisibleLine() - page : 0));
      return MoveVertically(c.line > page ? c.line - page : 0, extend);
    case Command::kLineStart:
      return MoveCaret({c.line, 0}, extend);
    case Command::kLineEnd:
      return MoveCaret({c.line, lines[c.line].size()}, extend);
    case Command::kDocumentStart:
      return MoveCaret({}, extend);
    case Command::kDocumentEnd:
      return MoveCaret(lines.End(), extend);
    default:
      return;
  }
}

// Without a selection, the stretch to delete is first made the selection, so that Edit, which
// replaces the selection, serves both cases. An existing selection is deleted whole, whichever of
// the four keys was pressed.
void Memo::DeleteByKey(MemoCommand command) {
  EditKind kind = EditKind::kOther;
  if (selection_.IsEmpty()) {
    const LineBuffer& lines = document_.lines();
    const TextPosition c = selection_.caret();
    const TextPosition other = command == Command::kDeleteWordBefore   ? WordStart(lines, c)
                               : command == Command::kDeleteWordAfter  ? WordEnd(lines, c)
                               : command == Command::kDeleteCharBefore ? PreviousChar(lines, c)
                                                                       : NextChar(lines, c);
    // Backspace at the start of the text and Delete at its end find no other place; leaving here
    // means no empty edit is made.
    if (other == c) return;
    selection_ = MemoSelection(c, other);
    // Only deletions of a single character get a kind of their own; word deletions and a deleted
    // selection stay kOther.
    if (command == Command::kDeleteCharBefore) kind = EditKind::kBackspace;
    if (command == Command::kDeleteCharAfter) kind = EditKind::kDelete;
  }
  Edit({}, kind);
}

// ---- Key and input method events -----------------------------------------------------------

void Memo::keyPressEvent(QKeyEvent* event) {
  // Set inside the guarded call: if the command throws, it stays false and the event is ignored.
  bool handled = false;
  Guarded([&] {
    const std::optional<MemoKeyCommand> command = MemoKeyCommandFor(*event);
    handled = command && RunKeyCommand(*command, *event);
  });
  if (handled) {
    event->accept();
  } else {
    // Key events arrive accepted, so the refusal must be explicit for Qt to offer the key to the
    // parent widget.
    event->ignore();
  }
}

// Only committed text is taken; text still being composed is not shown. A commit goes through Edit
// as typing does and so replaces the selection.
void Memo::inputMethodEvent(QInputMethodEvent* event) {
  const QString commit = event->commitString();
  if (!read_only_ && !commit.isEmpty()) {
    Guarded([&] { Edit(QStringToAnsi(commit), EditKind::kTyping); });
  }
  event->accept();
}

QVariant Memo::inputMethodQuery(Qt::InputMethodQuery query) const {
  // If the answer fails, for instance for lack of memory, this invalid QVariant is what the input
  // method gets.
  QVariant answer;
  Guarded([&] { answer = InputMethodAnswer(query); });
  return answer;
}

// The input method is shown the caret's line alone as the surrounding text, so the positions given
// to it are columns in that line. Bytes can serve as character positions because each byte is one
// character.
QVariant Memo::InputMethodAnswer(Qt::InputMethodQuery query) const {
  const TextPosition c = selection_.caret();
  switch (query) {
    case Qt::ImEnabled:
      return !read_only_;
    case Qt::ImCursorRectangle:
      // CaretRect is relative to the viewport, the answer to the whole widget, so the viewport's
      // place in it is added.
      return CaretRect(c).translated(viewport()->pos());
    case Qt::ImFont:
      return font();
    case Qt::ImCursorPosition:
      return static_cast<int>(std::min<size_t>(c.column, INT_MAX));
    case Qt::ImAnchorPosition:
      return static_cast<int>(std::min<size_t>(
          selection_.anchor().line == c.line ? selection_.anchor().column : c.column, INT_MAX));
    case Qt::ImSurroundingText:
      return AnsiToQString(document_.Line(c.line));
    case Qt::ImCurrentSelection:
      // For the same reason a selection over several lines is answered with an empty string.
      return selection_.start().line == selection_.end().line ? AnsiToQString(SelectedText())
                                                              : QString();
    case Qt::ImHints:
      return static_cast<int>(Qt::ImhMultiLine);
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

}  // namespace dravello
