/*
 * Presents the memo's text to screen readers as one run of characters and tells them what changed
 * in it. Clients speak in flat offsets, the memo in lines and columns; index_ converts between the
 * two, and the text itself is read from the memo when asked for. In the other direction,
 * textReplaced first brings index_ up to the new text and then sends a text event, and the caret
 * and selection follow. The reported_ fields hold what was last noted for clients, so a report is
 * made by comparing against them.
 */
#include "app/controls/memo/memo_accessible.h"

#include <QAccessible>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <string_view>
#include <utility>

#include "app/controls/ansi_text.h"
#include "app/controls/memo/memo.h"

namespace dravello {
namespace {

// Larger changes are not sent as text: a screen reader would not read them out, and the text of
// a loaded database is no event. The caret event that follows them still is.
constexpr uint64_t kMaxEventChars = uint64_t{1} << 16;

// Qt's offsets are int while the index counts in 64 bits. Capping keeps a huge text from turning
// negative: 3,000,000,000 becomes 2,147,483,647.
int ToInt(uint64_t v) {
  return static_cast<int>(std::min<uint64_t>(v, INT_MAX));
}

// A few lines of the text, for Qt's own rules of characters, words and sentences.
class TextPiece final : public QAccessibleTextInterface {
 public:
  explicit TextPiece(QString text) : text_(std::move(text)) {}
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  // The inherited boundary searches fetch the whole text through this and characterCount, then
  // look for boundaries in it. Since end is exclusive, the length handed to mid is end - start.
  QString text(int start, int end) const override { return text_.mid(start, end - start); }
  int characterCount() const override { return static_cast<int>(text_.size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = *end = 0;
    return {};
  }

 private:
  QString text_;
};

// Qt asks with the object's own class name first and then with those of its bases, so a class
// derived from Memo is matched once Memo's name comes up. A null answer lets Qt go on looking.
QAccessibleInterface* MemoFactory(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String(Memo::staticMetaObject.className())) return nullptr;
  auto* memo = qobject_cast<Memo*>(object);
  return memo ? new MemoAccessible(memo) : nullptr;
}

}  // namespace

void InstallMemoAccessible() {
  static const bool installed = [] {
    QAccessible::installFactory(MemoFactory);
    return true;
  }();
  (void)installed;
}

// The index gets End().line + 1 lines, not Count(), so that the empty line after a final break has
// an offset too: with one line and a final break, Count() is 1 but two lines are indexed.
MemoAccessible::MemoAccessible(Memo* memo)
    : QAccessibleWidget(memo, QAccessible::EditableText),
      index_(
          [memo](size_t i) {
            // During an open update the memo may hold fewer lines than it last reported.
            return i <= memo->End().line ? memo->Line(i).size() : 0;
          },
          memo->End().line + 1) {
  if (QAccessible::isActive()) {
    // A client asks: what it reads now is what later changes are reported against.
    reported_size_ = index_.Size();
    size_known_ = true;
    reported_caret_ = cursorPosition();
    selection(0, &reported_selection_start_, &reported_selection_end_);
  }
  // A report that fails (out of memory) must not stop the memo's own signals: it is dropped, and
  // the text is measured afresh at the next query.
  QObject::connect(
      memo, &Memo::textReplaced, &receiver_,
      [this](TextPosition from, TextPosition to) { Guarded([&] { OnTextReplaced(from, to); }); });
  // The memo emits textReplaced before selectionChanged, so index_ already fits the new text when
  // the caret's offset is computed here.
  QObject::connect(memo, &Memo::selectionChanged, &receiver_,
                   [this] { Guarded([&] { ReportCaret(); }); });
}

// The signal handlers run their work through this. A failure may have left index_ half updated, so
// it is reset to the memo's present line count; the reset can fail as well and has its own catch,
// because an exception leaving a noexcept function ends the program.
template <typename F>
void MemoAccessible::Guarded(F&& report) noexcept {
  try {
    report();
  } catch (...) {
    try {
      index_.Reset(memo()->End().line + 1);
    } catch (...) {
    }
    ForgetReports();
  }
}

Memo* MemoAccessible::memo() const {
  return static_cast<Memo*>(widget());
}

QAccessible::State MemoAccessible::state() const {
  QAccessible::State s = QAccessibleWidget::state();
  s.multiLine = true;
  s.selectableText = true;
  s.editable = !memo()->IsReadOnly();
  s.readOnly = memo()->IsReadOnly();
  return s;
}

// The text interface is the second base class and lies at another address than this. As the result
// is a void pointer, the cast must come first, or the caller would use the wrong base.
void* MemoAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

// ---- Offsets --------------------------------------------------------------------------------

int MemoAccessible::Count() const {
  return ToInt(index_.Size());
}

int MemoAccessible::Offset(TextPosition p) const {
  if (index_.LineCount() == 0) return 0;
  p.line = std::min(p.line, index_.LineCount() - 1);
  const uint64_t start = index_.Start(p.line);
  const uint64_t end =
      p.line + 1 < index_.LineCount() ? index_.Start(p.line + 1) - 1 : index_.Size();
  return ToInt(std::min<uint64_t>(start + p.column, end));
}

TextPosition MemoAccessible::Position(int offset) const {
  const uint64_t o = static_cast<uint64_t>(std::clamp(offset, 0, Count()));
  const size_t line = index_.LineAt(o);
  return TextPosition{line, static_cast<size_t>(o - index_.Start(line))};
}

// Walks the lines from the one holding start to the one holding end. For "ab" and "cde", the range
// 1 to 4 takes "b" and a break from the first line and "c" from the second, giving "b\nc".
QString MemoAccessible::Text(uint64_t start, uint64_t end) const {
  QString out;
  end = std::min(end, index_.Size());
  if (end <= start) return out;
  out.reserve(static_cast<qsizetype>(end - start));
  const size_t first = index_.LineAt(start);
  const size_t last = index_.LineAt(end);
  const size_t memo_lines = memo()->End().line + 1;
  uint64_t line_start = index_.Start(first);
  // The second bound matters during an open update, when the index may still count lines that the
  // memo no longer has.
  for (size_t i = first; i <= last && i < memo_lines; ++i) {
    const std::string_view line = memo()->Line(i);
    const uint64_t from = i == first ? start - line_start : 0;
    const uint64_t to = i == last ? end - line_start : line.size() + 1;  // + 1: the "\n"
    if (from < line.size()) {
      out += AnsiToQString(line.substr(from, std::min<uint64_t>(to, line.size()) - from));
    }
    if (to > line.size()) out += QLatin1Char('\n');
    line_start += line.size() + 1;
  }
  return out;
}

// ---- Text -----------------------------------------------------------------------------------

int MemoAccessible::characterCount() const {
  return Count();
}

QString MemoAccessible::text(int start_offset, int end_offset) const {
  const int count = Count();
  // A negative or too large end means the end of the text. Start is then clamped to end, so a
  // reversed range such as 5 to 2 gives an empty string.
  if (end_offset < 0 || end_offset > count) end_offset = count;
  start_offset = std::clamp(start_offset, 0, end_offset);
  return Text(static_cast<uint64_t>(start_offset), static_cast<uint64_t>(end_offset));
}

QString MemoAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary,
                                         int* start_offset, int* end_offset) const {
  return TextNear(-1, offset, boundary, start_offset, end_offset);
}

QString MemoAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundary,
                                        int* start_offset, int* end_offset) const {
  return TextNear(1, offset, boundary, start_offset, end_offset);
}

QString MemoAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundary,
                                     int* start_offset, int* end_offset) const {
  return TextNear(0, offset, boundary, start_offset, end_offset);
}

// Lines are answered from the index. For characters, words and sentences a short piece around
// offset is handed to Qt's own search, which would otherwise have to fetch the whole text. Both
// offsets stay -1 when nothing is found.
QString MemoAccessible::TextNear(int where, int offset, QAccessible::TextBoundaryType boundary,
                                 int* start_offset, int* end_offset) const {
  *start_offset = *end_offset = -1;
  const int count = Count();
  if (offset == -1) offset = count;
  if (count == 0 || offset < 0 || offset > count) return {};
  switch (boundary) {
    case QAccessible::LineBoundary:
    // Without word wrap a line on screen and a paragraph are the same.
    case QAccessible::ParagraphBoundary:
      return LineNear(where, offset, start_offset, end_offset);
    case QAccessible::NoBoundary:
      if (where != 0) return {};
      *start_offset = 0;
      *end_offset = count;
      return Text(0, static_cast<uint64_t>(count));
    default:
      break;
  }
  const size_t line = index_.LineAt(static_cast<uint64_t>(offset));
  const size_t first = line > 1 ? line - 2 : 0;
  const size_t last = std::min(line + 2, index_.LineCount() - 1);
  const uint64_t piece_start = index_.Start(first);
  const uint64_t piece_end =
      last + 1 < index_.LineCount() ? index_.Start(last + 1) : static_cast<uint64_t>(count);
  const TextPiece piece(Text(piece_start, piece_end));
  // piece_start is at or before offset, which is an int, so the casts of piece_start lose nothing.
  const int local = offset - static_cast<int>(piece_start);
  int start = -1;
  int end = -1;
  const QString found = where < 0   ? piece.textBeforeOffset(local, boundary, &start, &end)
                        : where > 0 ? piece.textAfterOffset(local, boundary, &start, &end)
                                    : piece.textAtOffset(local, boundary, &start, &end);
  // Only found offsets are moved back to the whole text; in a piece starting at 100, a -1 for
  // "nothing" would otherwise become 99.
  if (start >= 0 && end >= 0) {
    *start_offset = start + static_cast<int>(piece_start);
    *end_offset = end + static_cast<int>(piece_start);
  }
  return found;
}

// A line's range runs to the start of the next line and so includes its "\n": for "ab" and "cde",
// offset 1 gives 0 to 3. The last line ends with the text.
QString MemoAccessible::LineNear(int where, int offset, int* start_offset, int* end_offset) const {
  size_t line = index_.LineAt(static_cast<uint64_t>(offset));
  if (where < 0) {
    if (line == 0) return {};
    --line;
  } else if (where > 0) {
    // The first test counts when Count() is capped at INT_MAX, where the line holding offset need
    // not be the last.
    if (offset >= Count() || line + 1 >= index_.LineCount()) return {};
    ++line;
  }
  const uint64_t start = index_.Start(line);
  const uint64_t end = line + 1 < index_.LineCount() ? index_.Start(line + 1) : index_.Size();
  *start_offset = ToInt(start);
  *end_offset = ToInt(end);
  return Text(start, end);
}

QString MemoAccessible::attributes(int, int* start_offset, int* end_offset) const {
  // One run without attributes: every character looks alike.
  *start_offset = 0;
  *end_offset = Count();
  return {};
}

// ---- Caret and selection --------------------------------------------------------------------

int MemoAccessible::cursorPosition() const {
  return Offset(memo()->CaretPosition());
}

// Setting the selection makes the memo emit selectionChanged when the caret moved, so the client's
// event comes from ReportCaret as it does for the user's own moves.
void MemoAccessible::setCursorPosition(int position) {
  memo()->SetSelection(MemoSelection(Position(position)));
}

int MemoAccessible::selectionCount() const {
  return memo()->Selection().IsEmpty() ? 0 : 1;
}

// No selection reads as 0 and 0 wherever the caret is. ReportCaret relies on this: collapsing a
// selection of 3 to 5 shows as a change to 0 and 0.
void MemoAccessible::selection(int selection_index, int* start_offset, int* end_offset) const {
  const MemoSelection s = memo()->Selection();
  if (selection_index != 0 || s.IsEmpty()) {
    *start_offset = *end_offset = 0;
    return;
  }
  *start_offset = Offset(s.start());
  *end_offset = Offset(s.end());
}

void MemoAccessible::addSelection(int start_offset, int end_offset) {
  setSelection(0, start_offset, end_offset);  // the memo has one selection
}

void MemoAccessible::removeSelection(int selection_index) {
  if (selection_index == 0) memo()->SetSelection(MemoSelection(memo()->CaretPosition()));
}

void MemoAccessible::setSelection(int selection_index, int start_offset, int end_offset) {
  if (selection_index != 0) return;
  memo()->SetSelection(MemoSelection(Position(start_offset), Position(end_offset)));
}

// ---- Geometry -------------------------------------------------------------------------------

QRect MemoAccessible::characterRect(int offset) const {
  const TextPosition p = Position(offset);
  const QRect caret = memo()->CaretRect(p);
  int width = caret.width();
  if (p.line < memo()->End().line + 1 && p.column < memo()->Line(p.line).size()) {
    width = std::max(1, memo()->CaretRect({p.line, p.column + 1}).x() - caret.x());
  }
  const QPoint top_left = memo()->viewport()->mapToGlobal(caret.topLeft());
  return QRect(top_left, QSize(width, caret.height()));
}

int MemoAccessible::offsetAtPoint(const QPoint& point) const {
  const QWidget* viewport = memo()->viewport();
  const QPoint local = viewport->mapFromGlobal(point);
  if (!viewport->rect().contains(local)) return -1;
  TextPosition p = memo()->PositionAt(local);
  // The character under the point, not the nearest gap between two.
  if (p.column > 0 && memo()->CaretRect(p).x() > local.x()) --p.column;
  return Offset(p);
}

void MemoAccessible::scrollToSubstring(int start_index, int) {
  const TextPosition p = Position(start_index);
  QScrollBar* bar = memo()->verticalScrollBar();
  const size_t rows =
      static_cast<size_t>(std::max(1, memo()->viewport()->height() / memo()->LineHeight()));
  const size_t top = memo()->FirstVisibleLine();
  if (p.line < top || p.line >= top + rows) {
    bar->setValue(static_cast<int>(std::min<size_t>(p.line, INT_MAX)));
  }
}

// ---- Change reports -------------------------------------------------------------------------

void MemoAccessible::ForgetReports() {
  size_known_ = false;
  // No offset is -1, so the next ReportCaret finds both the caret and the selection changed.
  reported_caret_ = reported_selection_start_ = reported_selection_end_ = -1;
}

void MemoAccessible::OnTextReplaced(TextPosition from, TextPosition to) {
  const size_t old_lines = index_.LineCount();
  const size_t new_lines = memo()->End().line + 1;
  const size_t back_lines = new_lines - 1 - to.line;  // the lines after to, as they were
  // These tests also keep the unsigned subtractions below from wrapping: the unchanged lines at
  // the end and the lines before from must fit into the old count without overlap.
  if (!QAccessible::isActive() || old_lines == 0 || back_lines >= old_lines ||
      from.line + back_lines >= old_lines || from > to) {
    // No client listens, or not a change of the text last seen: measure afresh when asked.
    index_.Reset(new_lines);
    ForgetReports();
    return;
  }
  const size_t old_to_line = old_lines - 1 - back_lines;
  // This must come before the Offset calls, which are meant for the new text.
  index_.Replace(from.line, old_to_line - from.line + 1, to.line - from.line + 1);

  const uint64_t size = index_.Size();
  const uint64_t position = static_cast<uint64_t>(Offset(from));
  const uint64_t end = static_cast<uint64_t>(Offset(to));
  const uint64_t after = size - end;  // unchanged characters after the change
  // What the old size held beyond the unchanged text on both sides was removed. From 100
  // characters to 97 with the change at 20 to 25, 72 follow it: 100 - 72 - 20 = 8 removed, 5
  // inserted.
  const uint64_t removed =
      reported_size_ >= after + position ? reported_size_ - after - position : 0;
  const uint64_t inserted = end - position;
  const bool size_was_known = size_known_;
  reported_size_ = size;
  size_known_ = true;
  // Without a known earlier size the removed count means nothing, so such a change only sets the
  // size for the next one. Below INT_MAX no offset has been capped.
  if (size_was_known && removed <= kMaxEventChars && inserted <= kMaxEventChars && size < INT_MAX &&
      removed + inserted > 0) {
    // The removed characters are gone; like Qt's own editors, blanks stand for them.
    const QString removed_text(static_cast<qsizetype>(removed), QLatin1Char(' '));
    const QString inserted_text = Text(position, end);
    const int at = static_cast<int>(position);
    if (removed == 0) {
      QAccessibleTextInsertEvent event(memo(), at, inserted_text);
      QAccessible::updateAccessibility(&event);
    } else if (inserted == 0) {
      QAccessibleTextRemoveEvent event(memo(), at, removed_text);
      QAccessible::updateAccessibility(&event);
    } else {
      QAccessibleTextUpdateEvent event(memo(), at, removed_text, inserted_text);
      QAccessible::updateAccessibility(&event);
    }
  }
  // Sent after the text event, so that clients know the new text before the caret in it. The
  // memo's selectionChanged for the same edit then finds nothing new to report.
  ReportCaret();
}

void MemoAccessible::ReportCaret() {
  if (!QAccessible::isActive()) {
    ForgetReports();
    return;
  }
  const int caret = cursorPosition();
  int start = 0;
  int end = 0;
  selection(0, &start, &end);
  const bool caret_moved = caret != reported_caret_;
  const bool selection_moved = start != reported_selection_start_ || end != reported_selection_end_;
  // Stored before any event goes out: should a client's answer move the caret and lead back here,
  // it is compared with the present values.
  reported_caret_ = caret;
  reported_selection_start_ = start;
  reported_selection_end_ = end;
  if (caret_moved) {
    QAccessibleTextCursorEvent event(memo(), caret);
    QAccessible::updateAccessibility(&event);
  }
  if (selection_moved) {
    QAccessibleTextSelectionEvent event(memo(), start, end);
    // The event takes the selection's end as the caret by default, which is wrong when the user
    // selected backwards or the selection is empty.
    event.setCursorPosition(caret);
    QAccessible::updateAccessibility(&event);
  }
}

}  // namespace dravello
