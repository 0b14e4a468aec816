/*
 * Joins a text document, font metrics and scroll bars into an editing widget. InsertText, Paste
 * and DeleteSelection replace the selection through Edit, while calls such as SetText and Add
 * change the lines directly. Both routes end in Changed, which refreshes the scroll range and
 * emits the signals, or only sets a flag while an update is open so that EndUpdate can catch up
 * once. Caret moves go through MoveCaret or SetSelection and report the selection alone. The
 * selection must be set before Changed runs, because its signals report it.
 */
#include "app/controls/memo/memo.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>

#include "app/controls/ansi_text.h"
#include "text/save_text.h"

namespace dravello {

Memo::Memo(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  // Qt does not erase the viewport before an opaque paint, so painting must cover every pixel of
  // the area it is given.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  document_.SetObserver(this);
  metrics_.SetFont(font());
  UpdateScrollBars();
}

Memo::~Memo() {
  document_.SetObserver(nullptr);
}

void Memo::CommandFailed(const char* what) const noexcept {
  if (what != nullptr) qWarning("%s: %s", qPrintable(objectName()), what);
  QApplication::beep();
}

// ---- The line list --------------------------------------------------------------------------

std::string_view Memo::Line(size_t i) const {
  Q_ASSERT(i <= document_.End().line);
  return document_.Line(i);
}

void Memo::Clear() {
  document_.Clear();
  // A running width scan holds an index into the old lines, so it ends together with them.
  width_scan_ = std::string::npos;
  width_timer_.stop();
  metrics_.ResetMaxWidth();
  ResetView();
  Changed();
}

void Memo::ShowLines(const PlainDisplayList& lines) {
  document_.Show(lines);
  metrics_.ResetMaxWidth();
  ResetView();
  StartWidthScan();
  Changed();
}

void Memo::SetText(std::string&& text) {
  document_.SetText(std::move(text));
  RecomputeMaxWidth();
  ResetView();
  Changed();
}

void Memo::Add(std::string_view line) {
  const size_t first = document_.Add(line);
  metrics_.NoteWidths(document_.lines(), first, document_.lines().size() - 2);
  if (width_scan_ != std::string::npos) width_scan_ = 0;  // a scan goes over the new lines too
  selection_.MoveTo(document_.End());
  desired_x64_ = -1;
  // The scroll range has to include the new lines before the caret is revealed, since a scroll bar
  // limits its value to its current maximum.
  Changed();
  EnsureCaretVisible();
}

void Memo::BeginUpdate() {
  if (update_depth_++ == 0) viewport()->setUpdatesEnabled(false);
}

void Memo::EndUpdate() {
  // Updates nest: after two BeginUpdate calls the first EndUpdate only lowers the depth to 1 and
  // returns. A call with no update open is ignored.
  if (update_depth_ == 0 || --update_depth_ > 0) return;
  viewport()->setUpdatesEnabled(true);
  UpdateScrollBars();
  if (reveal_caret_pending_) {
    reveal_caret_pending_ = false;
    EnsureCaretVisible();
  }
  viewport()->update();
  if (changed_in_update_) {
    // Cleared before the signals go out, so a slot that opens an update of its own starts with a
    // clean flag.
    changed_in_update_ = false;
    EmitChanged();
  } else {
    ReportSelection();
  }
}

void Memo::SaveToFile(const std::string& path) const {
  SaveTextFile(document_, path);
}

void Memo::SetReadOnly(bool read_only) {
  read_only_ = read_only;
  setAttribute(Qt::WA_InputMethodEnabled, !read_only);
  viewport()->update();
}

// ---- Selection and editing commands ---------------------------------------------------------

void Memo::SetSelection(const MemoSelection& selection) {
  selection_ =
      MemoSelection(document_.Clamp(selection.anchor()), document_.Clamp(selection.caret()));
  desired_x64_ = -1;
  // Ends the run of joined edits, so that typing at the new place starts its own undo step.
  document_.CloseUndoRun();
  EnsureCaretVisible();
  RestartBlink();
  viewport()->update();
  ReportSelection();
}

std::string Memo::SelectedText() const {
  return document_.Copy(selection_.start(), selection_.end(), "\r\n");
}

// Leaves the scroll position alone, although the caret moves to the end of the text.
void Memo::SelectAll() {
  selection_ = MemoSelection(TextPosition{}, document_.End());
  desired_x64_ = -1;
  document_.CloseUndoRun();
  viewport()->update();
  ReportSelection();
}

void Memo::Copy() const {
  if (selection_.IsEmpty()) return;
  Guarded([this] {
    QGuiApplication::clipboard()->setText(
        AnsiToQString(document_.Copy(selection_.start(), selection_.end(), "\n")));
  });
}

void Memo::Cut() {
  if (read_only_ || selection_.IsEmpty()) return;
  Copy();
  DeleteSelection();
}

void Memo::Paste() {
  if (read_only_) return;
  Guarded([this] {
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return;
    Edit(QStringToAnsi(text), EditKind::kOther);
  });
}

void Memo::DeleteSelection() {
  if (read_only_ || selection_.IsEmpty()) return;
  Guarded([this] { Edit({}, EditKind::kOther); });
}

void Memo::Undo() {
  if (read_only_ || !CanUndo()) return;
  Guarded([this] {
    // Read before Undo, which replaces the step. Undoing typed text takes out what lies between
    // start and end; after a plain deletion the two are equal, so undoing it only puts text back.
    const bool removes = document_.undo_step().start != document_.undo_step().end;
    const MemoSelection back = document_.Undo();
    NoteReplaced(back.start(), removes, back.end());
    selection_ = back;
    desired_x64_ = -1;
    Changed();
    EnsureCaretVisible();
    RestartBlink();
  });
}

// Not wrapped in Guarded, unlike the user commands, so an error reaches the caller.
void Memo::InsertText(std::string_view text) {
  if (read_only_) return;
  Edit(text, EditKind::kOther);
}

void Memo::Edit(std::string_view text, EditKind kind) {
  const TextPosition from = selection_.start();
  const TextPosition to = selection_.end();
  const TextPosition end = document_.Edit(from, to, text, kind);
  NoteReplaced(from, from != to, end);
  selection_.MoveTo(end);
  desired_x64_ = -1;
  Changed();
  EnsureCaretVisible();
  RestartBlink();
}

// ---- Change reports -------------------------------------------------------------------------

void Memo::Changed() {
  if (update_depth_ > 0) {
    changed_in_update_ = true;
    return;
  }
  UpdateScrollBars();
  viewport()->update();
  EmitChanged();
}

void Memo::TextReplaced(TextPosition from, TextPosition to) {
  emit textReplaced(from, to);
}

void Memo::EmitChanged() {
  document_.ReportChanges();
  emit changed();
  ReportSelection();
}

void Memo::ReportSelection() {
  if (update_depth_ > 0 || selection_ == reported_selection_) return;
  // Stored before the signal, so a slot that moves the caret is compared with the selection just
  // reported.
  reported_selection_ = selection_;
  emit selectionChanged();
}

void Memo::ResetView() {
  selection_ = MemoSelection();
  desired_x64_ = -1;
  reveal_caret_pending_ = false;
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
}

void Memo::RestartBlink() {
  caret_shown_ = true;
  const int flash = QApplication::cursorFlashTime();
  if (hasFocus() && flash > 0) {
    // The flash time is a full on and off cycle, so 1000 ms gives a tick every 500 ms. At zero or
    // below the caret stays steadily shown.
    blink_timer_.start(flash / 2, this);
  } else {
    blink_timer_.stop();
  }
  viewport()->update();
}

// ---- Caret movement -------------------------------------------------------------------------

void Memo::MoveCaret(TextPosition p, bool extend, bool keep_desired_x) {
  p = document_.Clamp(p);
  if (extend) {
    selection_.ExtendTo(p);
  } else {
    selection_.MoveTo(p);
  }
  if (!keep_desired_x) desired_x64_ = -1;
  document_.CloseUndoRun();
  EnsureCaretVisible();
  RestartBlink();
  ReportSelection();
}

// Keeps the horizontal aim across a run of vertical moves: going from column 40 through a
// 5-character line lands at its end, and the next long line brings the caret back near column 40.
// The line must exist, as it is read before MoveCaret clamps.
void Memo::MoveVertically(size_t line, bool extend) {
  if (desired_x64_ < 0) desired_x64_ = ColumnX64(selection_.caret());
  MoveCaret({line, metrics_.ColumnAt(document_.Line(line), desired_x64_)}, extend, true);
}

// ---- Events ---------------------------------------------------------------------------------

bool Memo::event(QEvent* event) {
  if (event->type() == QEvent::Paint) {
    // The frame, then the focus frame over it while the memo has the keyboard focus.
    const bool result = QAbstractScrollArea::event(event);
    if (hasFocus() && frameWidth() > 0) {
      QPainter painter(this);
      painter.setPen(palette().color(QPalette::Highlight));
      painter.drawRect(frameRect().adjusted(0, 0, -1, -1));
    }
    return result;
  }
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (MemoKeyCommandFor(*key)) {
      // Accepting the override makes Qt deliver the key as an ordinary key press instead of
      // triggering a shortcut bound to it.
      key->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void Memo::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void Memo::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  switch (event->type()) {
    case QEvent::FontChange:
      // The new font must be in place before the widths are measured again, and the scroll range
      // follows from both.
      metrics_.SetFont(font());
      RecomputeMaxWidth();
      UpdateScrollBars();
      viewport()->update();
      break;
    case QEvent::StyleChange:
      UpdateScrollBars();
      viewport()->update();
      break;
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
      viewport()->update();
      break;
    default:
      break;
  }
}

void Memo::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  RestartBlink();
  update();
}

void Memo::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  blink_timer_.stop();
  // Without focus a selection drag ends, and its timer must not go on scrolling.
  dragging_ = false;
  drag_timer_.stop();
  viewport()->update();
  update();
}

void Memo::timerEvent(QTimerEvent* event) {
  if (event->timerId() == blink_timer_.timerId()) {
    caret_shown_ = !caret_shown_;
    // Repaints only the caret's strip, one pixel wider on each side, rather than the whole
    // viewport at every blink.
    viewport()->update(CaretRect(selection_.caret()).adjusted(-1, 0, 1, 0));
  } else if (event->timerId() == width_timer_.timerId()) {
    ScanWidths();
  } else if (event->timerId() == drag_timer_.timerId()) {
    AutoScroll();
  } else {
    QAbstractScrollArea::timerEvent(event);
  }
}

void Memo::scrollContentsBy(int, int) {
  viewport()->update();
}

}  // namespace dravello
