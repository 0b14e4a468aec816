#include "app/controls/memo/memo.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>
#include <algorithm>
#include <climits>

#include "app/controls/ansi_text.h"
#include "app/controls/memo/memo_painter.h"
#include "text/save_text.h"

namespace dravello {
namespace {

constexpr int kLeftMargin = 3;  // pixels between the frame and the text
constexpr int kTopMargin = 1;
constexpr int kCaretWidth = 1;
// Below this much text the widest line is measured again after every removal.
constexpr uint64_t kExactWidthBytes = uint64_t{1} << 20;

}  // namespace

Memo::Memo(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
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
  Changed();
  EnsureCaretVisible();
}

void Memo::BeginUpdate() {
  if (update_depth_++ == 0) viewport()->setUpdatesEnabled(false);
}

void Memo::EndUpdate() {
  if (update_depth_ == 0 || --update_depth_ > 0) return;
  viewport()->setUpdatesEnabled(true);
  UpdateScrollBars();
  if (reveal_caret_pending_) {
    reveal_caret_pending_ = false;
    EnsureCaretVisible();
  }
  viewport()->update();
  if (changed_in_update_) {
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
  document_.CloseUndoRun();
  EnsureCaretVisible();
  RestartBlink();
  viewport()->update();
  ReportSelection();
}

std::string Memo::SelectedText() const {
  return document_.Copy(selection_.start(), selection_.end(), "\r\n");
}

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

void Memo::NoteReplaced(TextPosition from, bool removes, TextPosition end) {
  if (removes && document_.lines().text_bytes() < kExactWidthBytes) {
    RecomputeMaxWidth();
  } else {
    metrics_.NoteWidths(document_.lines(), from.line, end.line);
    if (width_scan_ != std::string::npos) width_scan_ = 0;  // the lines have moved under the scan
  }
}

// ---- Widths and geometry --------------------------------------------------------------------

void Memo::RecomputeMaxWidth() {
  width_scan_ = std::string::npos;
  width_timer_.stop();
  metrics_.RecomputeMaxWidth(document_.lines());
}

void Memo::StartWidthScan() {
  width_scan_ = 0;
  width_timer_.start(0, this);
}

void Memo::ScanWidths() {
  constexpr size_t kLinesPerStep = size_t{1} << 16;
  const size_t n = document_.lines().size();
  const size_t end = std::min(n, width_scan_ + kLinesPerStep);
  const int64_t before = metrics_.max_width64();
  metrics_.NoteWidths(document_.lines(), width_scan_, end - 1);
  width_scan_ = end;
  if (width_scan_ >= n) {
    width_scan_ = std::string::npos;
    width_timer_.stop();
  }
  if (metrics_.max_width64() != before) UpdateScrollBars();
}

int64_t Memo::ColumnX64(TextPosition p) const {
  return metrics_.ColumnX64(document_.Line(p.line), p.column);
}

int Memo::VisibleLineCount() const {
  return std::max(1, (viewport()->height() - kTopMargin) / metrics_.line_height());
}

int Memo::TextLeft() const {
  return kLeftMargin - horizontalScrollBar()->value();
}

size_t Memo::FirstVisibleLine() const {
  return static_cast<size_t>(std::max(0, verticalScrollBar()->value()));
}

QRect Memo::CaretRect(TextPosition p) const {
  p = document_.Clamp(p);
  const int line_height = metrics_.line_height();
  const int64_t row = static_cast<int64_t>(p.line) - static_cast<int64_t>(FirstVisibleLine());
  const int x = TextLeft() + static_cast<int>((ColumnX64(p) + 32) / 64);
  const int64_t y = kTopMargin + row * line_height;
  const int clamped_y = static_cast<int>(std::clamp<int64_t>(y, INT_MIN / 2, INT_MAX / 2));
  return QRect(x, clamped_y, kCaretWidth, line_height);
}

TextPosition Memo::PositionAt(QPoint point) const {
  const int line_height = metrics_.line_height();
  const int y = point.y() - kTopMargin;
  const int row = y >= 0 ? y / line_height : -((-y + line_height - 1) / line_height);
  const int64_t line = static_cast<int64_t>(FirstVisibleLine()) + row;
  const size_t last = document_.End().line;
  const size_t clamped =
      static_cast<size_t>(std::clamp<int64_t>(line, 0, static_cast<int64_t>(last)));
  const int64_t x64 = int64_t{point.x() - TextLeft()} * 64;
  return TextPosition{clamped, metrics_.ColumnAt(document_.Line(clamped), x64)};
}

void Memo::UpdateScrollBars() {
  if (update_depth_ > 0) return;
  const int page = VisibleLineCount();
  const size_t n = document_.lines().size();
  QScrollBar* v = verticalScrollBar();
  const size_t vmax = n > static_cast<size_t>(page) ? n - static_cast<size_t>(page) : 0;
  v->setRange(0, static_cast<int>(std::min<size_t>(vmax, INT_MAX)));
  v->setPageStep(page);
  v->setSingleStep(1);
  QScrollBar* h = horizontalScrollBar();
  const int64_t content = (metrics_.max_width64() + 63) / 64 + 2 * kLeftMargin + kCaretWidth;
  const int width = viewport()->width();
  h->setRange(0, static_cast<int>(std::clamp<int64_t>(content - width, 0, INT_MAX)));
  h->setPageStep(std::max(1, width));
  h->setSingleStep(std::max(1, metrics_.Advance64('x') * 2 / 64));
}

void Memo::EnsureCaretVisible() {
  if (update_depth_ > 0) {
    reveal_caret_pending_ = true;
    return;
  }
  const TextPosition c = selection_.caret();
  QScrollBar* v = verticalScrollBar();
  const size_t page = static_cast<size_t>(VisibleLineCount());
  const size_t top = FirstVisibleLine();
  if (c.line < top) {
    v->setValue(static_cast<int>(c.line));
  } else if (c.line >= top + page) {
    v->setValue(static_cast<int>(std::min<size_t>(c.line - page + 1, INT_MAX)));
  }
  QScrollBar* h = horizontalScrollBar();
  const int64_t x = (ColumnX64(c) + 32) / 64 + kLeftMargin;
  const int width = viewport()->width();
  const int64_t shown = h->value();
  if (x < shown + kLeftMargin) {
    h->setValue(static_cast<int>(std::max<int64_t>(0, x - kLeftMargin - width / 4)));
  } else if (x + kCaretWidth > shown + width) {
    h->setValue(static_cast<int>(std::min<int64_t>(x + kCaretWidth - width + width / 4, INT_MAX)));
  }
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
      key->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void Memo::keyPressEvent(QKeyEvent* event) {
  bool handled = false;
  Guarded([&] {
    const std::optional<MemoKeyCommand> command = MemoKeyCommandFor(*event);
    handled = command && RunKeyCommand(*command, *event);
  });
  if (handled) {
    event->accept();
  } else {
    event->ignore();
  }
}

void Memo::inputMethodEvent(QInputMethodEvent* event) {
  const QString commit = event->commitString();
  if (!read_only_ && !commit.isEmpty()) {
    Guarded([&] { Edit(QStringToAnsi(commit), EditKind::kTyping); });
  }
  event->accept();
}

QVariant Memo::inputMethodQuery(Qt::InputMethodQuery query) const {
  QVariant answer;
  Guarded([&] { answer = InputMethodAnswer(query); });
  return answer;
}

QVariant Memo::InputMethodAnswer(Qt::InputMethodQuery query) const {
  const TextPosition c = selection_.caret();
  switch (query) {
    case Qt::ImEnabled:
      return !read_only_;
    case Qt::ImCursorRectangle:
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
      return selection_.start().line == selection_.end().line ? AnsiToQString(SelectedText())
                                                              : QString();
    case Qt::ImHints:
      return static_cast<int>(Qt::ImhMultiLine);
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

void Memo::paintEvent(QPaintEvent* event) {
  Guarded([&] {
    const QPalette& pal = palette();
    const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    const MemoView view{
        .lines = document_.lines(),
        .metrics = metrics_,
        .selection = selection_,
        .first_line = FirstVisibleLine(),
        .text_left = TextLeft(),
        .top_margin = kTopMargin,
        .base = pal.brush(group, QPalette::Base),
        .highlight = pal.brush(group, QPalette::Highlight),
        .text = pal.color(group, QPalette::Text),
        .highlighted_text = pal.color(group, QPalette::HighlightedText),
        .caret = hasFocus() && caret_shown_ ? std::optional<QRect>(CaretRect(selection_.caret()))
                                            : std::nullopt,
    };
    QPainter painter(viewport());
    PaintMemoView(painter, event->rect(), view);
  });
}

void Memo::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void Memo::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  switch (event->type()) {
    case QEvent::FontChange:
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
  dragging_ = false;
  drag_timer_.stop();
  viewport()->update();
  update();
}

void Memo::timerEvent(QTimerEvent* event) {
  if (event->timerId() == blink_timer_.timerId()) {
    caret_shown_ = !caret_shown_;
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
