// An editable multi-line text box for up to millions of single-byte lines: vertical scroll bar,
// no word wrap, only the visible lines painted. It can show a loaded database's lines without
// owning or copying them (ShowLines). Screen readers read it through MemoAccessible.
#ifndef DRAVELLO_APP_CONTROLS_MEMO_H_
#define DRAVELLO_APP_CONTROLS_MEMO_H_

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/controls/memo_line_buffer.h"
#include "app/controls/memo_selection.h"
#include "data/display_list.h"

class QAction;
class QMenu;
class QMimeData;

namespace dravello {

// The text is a list of lines as the user sees them; the last one may be empty. That empty last
// line is where a final line break leads, and the line list does not count it: Count() of an
// empty memo is 0, of a memo holding one empty line 1, and "abc" and "abc" + CR LF both count 1.
// Line text never holds CR, LF or NUL. Calls (Clear, Add, SetText, LoadFromFile) change the lines
// whether or not the memo is read-only; read-only blocks the user's edits only. Every change by a
// call drops the undo step. Calls that take text throw std::bad_alloc when memory runs out, and
// std::length_error "Text exceeds memo capacity" for a line of 4 GB or more; LoadFromFile
// throws FileOpenError. The lines are then empty (LoadFromFile) or as they were (the others; an
// Add of a text with breaks may have appended its first lines).
class Memo : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit Memo(QWidget* parent = nullptr);
  ~Memo() override;

  // Removes every line.
  void Clear();
  // Replaces the lines with those of the file, split at CR LF, LF or CR up to a NUL.
  void LoadFromFile(const std::string& path);
  // Shows the lines of lines (a final break, or no line, leads to one empty line) without copying
  // them; a line the user edits is copied then. lines must stay unchanged and alive until the
  // memo is given other text (Clear, SetText, LoadFromFile, ShowLines) or destroyed.
  void ShowLines(const PlainDisplayList& lines);
  // Number of lines. Count() of an empty memo is 0; of a memo holding one empty line, 1.
  size_t Count() const;
  // Line i for i up to End().line: past Count() lies only the empty line after a final break.
  // The view stays valid until the memo changes.
  std::string_view Line(size_t i) const;
  // Appends line; CR LF, LF or CR inside it start further lines and a NUL ends it. The caret
  // goes to the end of the text and is scrolled into view (once, at EndUpdate, during an update).
  void Add(std::string_view line);
  // While an update is open nothing is repainted; EndUpdate catches the view up once.
  void BeginUpdate();
  void EndUpdate();

  // Replaces the lines with those of text (CR LF, LF or CR breaks; a NUL ends the text).
  void SetText(std::string_view text);
  // Every line followed by CR LF.
  std::string Text() const;
  // Writes Text() to path through a temporary file that replaces path only when every write, the
  // sync and the close succeeded (a device or a pipe takes the bytes directly). Throws
  // FileCreateError naming path and the system's reason, path then as it was; the lines stay.
  void SaveToFile(const std::string& path) const;

  void SetReadOnly(bool read_only);
  bool IsReadOnly() const;

  // Selection and caret, in line and byte positions of the text the user sees.
  MemoSelection Selection() const { return selection_; }
  // Clamps both ends into the text and scrolls the caret into view.
  void SetSelection(const MemoSelection& selection);
  TextPosition CaretPosition() const { return selection_.caret(); }
  // The position after the last character: on the empty last line after a final break.
  TextPosition End() const { return lines_.End(); }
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
  bool CanUndo() const;
  // Replaces the selection with text (CR LF, LF or CR breaks; a NUL ends it) as typing would.
  // Does nothing while read-only. Throws std::bad_alloc (the text unchanged) when memory runs out.
  void InsertText(std::string_view text);

  // The context menu with Undo, Cut, Copy, Paste, Delete and Select All, and "Save As..." when a
  // save handler is set; the caller owns it.
  QMenu* CreateStandardContextMenu();
  // What "Save As..." on the context menu runs; an empty handler takes the entry away.
  void SetSaveHandler(std::function<void()> handler) { save_handler_ = std::move(handler); }
  // Shows action on the context menu after the memo's own items, behind a separator, in the
  // order added. The memo does not own it; an action destroyed meanwhile is left out.
  void AddContextMenuAction(QAction* action);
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
  int LineHeight() const { return line_height_; }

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
  // The last edit, for Undo: the text between start and end replaced `removed`.
  struct UndoStep {
    enum class Kind { kNone, kTyping, kBackspace, kDelete, kOther };
    Kind kind = Kind::kNone;
    TextPosition start;
    TextPosition end;
    std::string removed;
  };

  // The one way the user's edits change the text: replaces the selection with text.
  void Edit(std::string_view text, UndoStep::Kind kind);
  // Replaces [from, to) with text, keeps the widths and the undo step; returns the end of text.
  TextPosition ReplaceRange(TextPosition from, TextPosition to, std::string_view text);
  // Runs a user command; an error leaves the text as it was, beeps and goes no further.
  template <typename F>
  void Guarded(F&& command) const noexcept;
  void Changed();
  // Notes that the text between from and to is about to be replaced (for textReplaced).
  void NoteChange(TextPosition from, TextPosition to);
  // textReplaced for the changes noted, changed(), then selectionChanged if the selection moved.
  void EmitChanged();
  // Emits selectionChanged when the selection differs from the one last reported.
  void ReportSelection();
  // The local file a drag carries, when it carries exactly one regular file; else empty.
  std::string DroppedFile(const QMimeData* data) const;
  void ResetView();
  void MoveCaret(TextPosition p, bool extend, bool keep_desired_x = false);
  void EnsureCaretVisible();
  void UpdateScrollBars();
  void UpdateMetrics();
  void RecomputeMaxWidth();
  // Measures the widest line in steps between events after ShowLines (see width_scan_).
  void StartWidthScan();
  void ScanWidths();
  void RestartBlink();
  void NoteWidth(size_t first_line, size_t last_line);
  bool HandleKey(QKeyEvent* event);
  void PaintLines(const QRect& area);
  QVariant InputMethodAnswer(Qt::InputMethodQuery query) const;
  bool IsEditKey(QKeyEvent* event) const;

  // Widths in 1/64 pixel.
  int64_t Width64(std::string_view bytes) const;
  int64_t ColumnX64(size_t line, size_t column) const;
  size_t ColumnAt(size_t line, int64_t x64) const;
  int VisibleLineCount() const;
  int TextLeft() const;
  TextPosition WordStart(TextPosition p) const;
  TextPosition WordEnd(TextPosition p) const;
  TextPosition NextChar(TextPosition p) const;
  TextPosition PreviousChar(TextPosition p) const;

  LineBuffer lines_;
  MemoSelection selection_;
  UndoStep undo_;
  bool undo_open_ = false;  // the next edit of the same kind joins the undo step
  bool read_only_ = false;
  int update_depth_ = 0;
  bool changed_in_update_ = false;
  bool reveal_caret_pending_ = false;  // scroll the caret into view at EndUpdate

  // The text changed since textReplaced was last emitted lies after change_from_ and before the
  // last change_back_lines_ lines and change_back_columns_ bytes (counted from the end).
  bool change_pending_ = false;
  bool change_noted_ = false;  // the change in hand noted its range
  TextPosition change_from_;
  size_t change_back_lines_ = 0;
  size_t change_back_columns_ = 0;
  MemoSelection reported_selection_;

  std::function<void()> save_handler_;
  std::vector<QPointer<QAction>> context_actions_;
  std::function<void(const std::string&)> drop_handler_;

  QFont draw_font_;  // the widget's font without shaping, so advances add up exactly
  std::array<int32_t, 256> advance64_{};
  int64_t max_width64_ = 0;
  int line_height_ = 1;
  int ascent_ = 0;
  int64_t desired_x64_ = -1;  // where Up and Down aim; -1 when not set

  QBasicTimer blink_timer_;
  bool caret_shown_ = true;
  QBasicTimer drag_timer_;
  // The widths of shown lines are measured a stretch at a time between events, so that showing
  // a large database costs nothing up front: the next line to measure, or npos when done.
  QBasicTimer width_timer_;
  size_t width_scan_ = std::string::npos;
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

#endif  // DRAVELLO_APP_CONTROLS_MEMO_H_
