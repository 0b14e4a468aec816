// An editable multi-line text box for up to millions of single-byte lines: vertical scroll bar,
// no word wrap, only the visible lines painted. It can show a loaded database's lines without
// owning or copying them (ShowLines). The text is a TextDocument; this widget adds the caret, the
// view (memo_view.cpp), the keys (memo_keys.cpp) and the pointer (memo_pointer.cpp). Screen
// readers read it through MemoAccessible, which InitControls installs.
#ifndef DRAVELLO_APP_CONTROLS_MEMO_MEMO_H_
#define DRAVELLO_APP_CONTROLS_MEMO_MEMO_H_

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/controls/memo/memo_keys.h"
#include "app/controls/memo/memo_metrics.h"
#include "data/display_list.h"
#include "text/document.h"
#include "text/selection.h"

class QAction;
class QMenu;
class QMimeData;

namespace dravello {

// The lines are those of a TextDocument (see there for how text is split and counted). Calls
// (Clear, Add, SetText, ShowLines) change the lines whether or not the memo is read-only;
// read-only blocks the user's edits only. Every change by a call drops the undo step. Calls that
// take text throw std::bad_alloc when memory runs out, and std::length_error "Text exceeds memo
// capacity" for a line of 4 GB or more; the lines are then as they were (an Add of a text with
// breaks may have appended its first lines).
class Memo : public QAbstractScrollArea, private DocumentObserver {
  Q_OBJECT

 public:
  explicit Memo(QWidget* parent = nullptr);
  ~Memo() override;

  // Removes every line.
  void Clear();
  // Shows the lines of lines (a final break, or no line, leads to one empty line) without copying
  // them; a line the user edits is copied then. lines must stay unchanged and alive until the
  // memo is given other text (Clear, SetText, ShowLines) or destroyed.
  void ShowLines(const PlainDisplayList& lines);
  // Number of lines. Count() of an empty memo is 0; of a memo holding one empty line, 1.
  size_t Count() const { return document_.Count(); }
  // Line i for i up to End().line: past Count() lies only the empty line after a final break.
  // The view stays valid until the memo changes.
  std::string_view Line(size_t i) const;
  // Appends line; CR LF, LF or CR inside it start further lines and a NUL ends it. The caret
  // goes to the end of the text and is scrolled into view (once, at EndUpdate, during an update).
  void Add(std::string_view line);
  // While an update is open nothing is repainted; EndUpdate catches the view up once.
  void BeginUpdate();
  void EndUpdate();

  // Replaces the lines with those of text (CR LF, LF or CR breaks; a NUL ends the text). A text
  // passed as a temporary string gives its bytes to the memo without a copy.
  void SetText(std::string_view text) { SetText(std::string(text)); }
  void SetText(const char* text) { SetText(std::string(text)); }
  void SetText(std::string&& text);
  // Every line followed by CR LF.
  std::string Text() const { return document_.Text(); }
  // Writes Text() to path through a temporary file that replaces path only when every write, the
  // sync and the close succeeded (a device or a pipe takes the bytes directly). Throws
  // FileCreateError naming path and the system's reason, path then as it was; the lines stay.
  void SaveToFile(const std::string& path) const;

  void SetReadOnly(bool read_only);
  bool IsReadOnly() const { return read_only_; }

  // Selection and caret, in line and byte positions of the text the user sees.
  MemoSelection Selection() const { return selection_; }
  // Clamps both ends into the text and scrolls the caret into view.
  void SetSelection(const MemoSelection& selection);
  TextPosition CaretPosition() const { return selection_.caret(); }
  // The position after the last character: on the empty last line after a final break.
  TextPosition End() const { return document_.End(); }
  // The selected bytes, lines joined by CR LF.
  std::string SelectedText() const;
  void SelectAll();

  // The user's editing commands, as the keys and the context menu give them. Cut, Paste, Delete
  // and Undo do nothing while read-only. Errors are not thrown: a failed edit leaves the text as
  // it was and beeps.
  void Cut();
  void Copy() const;
  void Paste();
  void DeleteSelection();
  // Takes back the last edit; a second Undo takes back the Undo.
  void Undo();
  bool CanUndo() const { return document_.CanUndo(); }
  // Replaces the selection with text (CR LF, LF or CR breaks; a NUL ends it) as typing would.
  // Does nothing while read-only. Throws std::bad_alloc (the text unchanged) when memory runs out.
  void InsertText(std::string_view text);

  // The context menu with Undo, Cut, Copy, Paste, Delete and Select All, "Save As..." when a
  // save handler is set, then the added actions behind a separator; the caller owns it.
  QMenu* CreateStandardContextMenu();
  // Shows action in the context menu after the memo's own items, behind a separator, for as
  // long as action lives. The memo does not own it.
  void AddContextMenuAction(QAction* action);
  // What "Save As..." on the context menu runs; an empty handler takes the entry away.
  void SetSaveHandler(std::function<void()> handler) { save_handler_ = std::move(handler); }
  // Takes files dropped on the memo: with a handler set, a drag of one local regular file is
  // accepted and handler gets the file's name at the drop. Any other drag, or any drag while no
  // handler is set, is refused: the pointer shows that nothing can be dropped and nothing changes.
  void SetFileDropHandler(std::function<void(const std::string& path)> handler);

  // Where position p is drawn: the caret's rectangle in viewport coordinates.
  QRect CaretRect(TextPosition p) const;
  // The position nearest to a point of the viewport.
  TextPosition PositionAt(QPoint viewport_point) const;
  // Index of the first line shown.
  size_t FirstVisibleLine() const;
  // Pixel height of one line.
  int LineHeight() const { return metrics_.line_height(); }

 signals:
  // Emitted after every change of the lines, by the user or by a call (once per EndUpdate).
  void changed();
  // Emitted just before changed(): the text before from and the text after to (positions in the
  // text now) are as they were at the last emission; what lies between them is new.
  void textReplaced(TextPosition from, TextPosition to);
  // The caret or the anchor moved, by the user or by a call (at most once per EndUpdate).
  void selectionChanged();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // DocumentObserver: the document's changes become textReplaced.
  void TextReplaced(TextPosition from, TextPosition to) override;

  // The one way the user's edits change the text: replaces the selection with text.
  void Edit(std::string_view text, EditKind kind);
  // Keeps the widest line's width after text from from to end replaced what was there (removes:
  // something was).
  void NoteReplaced(TextPosition from, bool removes, TextPosition end);
  // Runs a user command; an error leaves the text as it was, beeps and goes no further.
  template <typename F>
  void Guarded(F&& command) const noexcept {
    try {
      command();
    } catch (const std::exception& e) {
      CommandFailed(e.what());
    } catch (...) {
      CommandFailed(nullptr);
    }
  }
  // Warns of what (when known) and beeps.
  void CommandFailed(const char* what) const noexcept;
  // After a change: the view catches up and the signals go out (at EndUpdate during an update).
  void Changed();
  // textReplaced for the changes made, changed(), then selectionChanged if the selection moved.
  void EmitChanged();
  // Emits selectionChanged when the selection differs from the one last reported.
  void ReportSelection();
  // A whole new text: caret at the start, view at the top.
  void ResetView();
  // Runs a command of the key table (memo_keys.cpp); false when the key is left to the window.
  bool RunKeyCommand(const MemoKeyCommand& command, const QKeyEvent& event);
  // The caret moves of the key table.
  void MoveByKey(MemoCommand command, bool extend);
  // Backspace, Delete and their word forms: the selection, or else from the caret to the place
  // the command names.
  void DeleteByKey(MemoCommand command);
  // Up, Down and the page keys: to line, at the column nearest the x the caret aims at.
  void MoveVertically(size_t line, bool extend);
  void MoveCaret(TextPosition p, bool extend, bool keep_desired_x = false);
  // Selects the word under p (a double click).
  void SelectWordAt(TextPosition p);
  void EnsureCaretVisible();
  void UpdateScrollBars();
  void RecomputeMaxWidth();
  // Measures the widest line in steps between events after ShowLines (see width_scan_).
  void StartWidthScan();
  void ScanWidths();
  void RestartBlink();
  // The drag timer's tick: scrolls towards the pointer outside the view and selects to it.
  void AutoScroll();
  // The local file a drag carries, when it carries exactly one regular file; else empty.
  std::string DroppedFile(const QMimeData* data) const;
  QVariant InputMethodAnswer(Qt::InputMethodQuery query) const;
  int VisibleLineCount() const;
  int TextLeft() const;
  int64_t ColumnX64(TextPosition p) const;

  TextDocument document_;
  MemoSelection selection_;
  MemoSelection reported_selection_;
  MemoMetrics metrics_;
  bool read_only_ = false;
  int update_depth_ = 0;
  bool changed_in_update_ = false;
  bool reveal_caret_pending_ = false;  // scroll the caret into view at EndUpdate
  int64_t desired_x64_ = -1;           // where Up and Down aim; -1 when not set

  std::function<void()> save_handler_;
  std::function<void(const std::string&)> drop_handler_;
  QList<QPointer<QAction>> added_actions_;

  QBasicTimer blink_timer_;
  bool caret_shown_ = true;
  // The widths of shown lines are measured a stretch at a time between events, so that showing
  // a large database costs nothing up front: the next line to measure, or npos when done.
  QBasicTimer width_timer_;
  size_t width_scan_ = std::string::npos;
  QBasicTimer drag_timer_;
  bool dragging_ = false;
  QPoint drag_point_;
};

// Holds an update of a memo open for as long as it lives (BeginUpdate, then EndUpdate however
// the scope ends).
class MemoUpdate {
 public:
  explicit MemoUpdate(Memo& memo) : memo_(memo) { memo_.BeginUpdate(); }
  ~MemoUpdate() { memo_.EndUpdate(); }
  MemoUpdate(const MemoUpdate&) = delete;
  MemoUpdate& operator=(const MemoUpdate&) = delete;

 private:
  Memo& memo_;
};

}  // namespace dravello

#endif  // DRAVELLO_APP_CONTROLS_MEMO_MEMO_H_
