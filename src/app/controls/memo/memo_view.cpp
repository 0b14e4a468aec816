// The memo's view: where lines and positions are drawn, the scroll bars, the widest line's
// width, and painting through PaintMemoView.
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>

#include "app/controls/memo/memo.h"
#include "app/controls/memo/memo_painter.h"

namespace dravello {
namespace {

constexpr int kLeftMargin = 3;  // pixels between the frame and the text
constexpr int kTopMargin = 1;
// Also counted into the scrollable width, so that a caret at the end of the widest line can be
// shown.
constexpr int kCaretWidth = 1;
// Below this much text the widest line is measured again after every removal.
constexpr uint64_t kExactWidthBytes = uint64_t{1} << 20;

}  // namespace

void Memo::NoteReplaced(TextPosition from, bool removes, TextPosition end) {
  // A removal may shorten the widest line, and finding the next widest takes a pass over all
  // lines. From 1 MiB of text on that pass is left out and just the lines from.line to end.line
  // are measured, so the widest width may stay too large for a while but takes in new long lines
  // at once.
  if (removes && document_.lines().text_bytes() < kExactWidthBytes) {
    RecomputeMaxWidth();
  } else {
    metrics_.NoteWidths(document_.lines(), from.line, end.line);
    if (width_scan_ != std::string::npos) width_scan_ = 0;  // the lines have moved under the scan
  }
}

void Memo::RecomputeMaxWidth() {
  // npos means that no scan is under way. The full pass below covers all lines, so a scan in
  // progress has nothing left to do.
  width_scan_ = std::string::npos;
  width_timer_.stop();
  metrics_.RecomputeMaxWidth(document_.lines());
}

void Memo::StartWidthScan() {
  // A timer of 0 fires whenever the event loop has no other events waiting, so the scan runs in
  // between input and painting. The widest width is not reset here; the scan can only raise it.
  width_scan_ = 0;
  width_timer_.start(0, this);
}

void Memo::ScanWidths() {
  constexpr size_t kLinesPerStep = size_t{1} << 16;
  const size_t n = document_.lines().size();
  // 150000 lines take three steps, ending at 65536, 131072 and 150000.
  const size_t end = std::min(n, width_scan_ + kLinesPerStep);
  const int64_t before = metrics_.max_width64();
  // NoteWidths includes its last line, hence end - 1.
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
  // Counts whole rows: a viewport 101 pixels high with rows of 16 holds 6. It is at least 1, so
  // that paging and scrolling still move in a very low view.
  return std::max(1, (viewport()->height() - kTopMargin) / metrics_.line_height());
}

int Memo::TextLeft() const {
  // Scrolling right makes this negative. Painting, the caret and PositionAt all start from it,
  // which keeps clicks in line with what is drawn.
  return kLeftMargin - horizontalScrollBar()->value();
}

size_t Memo::FirstVisibleLine() const {
  return static_cast<size_t>(std::max(0, verticalScrollBar()->value()));
}

QRect Memo::CaretRect(TextPosition p) const {
  p = document_.Clamp(p);
  const int line_height = metrics_.line_height();
  // Signed, because the line may lie above the view.
  const int64_t row = static_cast<int64_t>(p.line) - static_cast<int64_t>(FirstVisibleLine());
  // Adding 32 rounds to the nearest pixel: 100/64 becomes 2.
  const int x = TextLeft() + static_cast<int>((ColumnX64(p) + 32) / 64);
  const int64_t y = kTopMargin + row * line_height;
  // A line far away in a long text could exceed an int; half the range leaves QRect room to add
  // the height.
  const int clamped_y = static_cast<int>(std::clamp<int64_t>(y, INT_MIN / 2, INT_MAX / 2));
  return QRect(x, clamped_y, kCaretWidth, line_height);
}

TextPosition Memo::PositionAt(QPoint point) const {
  const int line_height = metrics_.line_height();
  const int y = point.y() - kTopMargin;
  // Rounds down for points above the text too. With rows of 16, y = -1 gives row -1 and y = -17
  // gives row -2; plain division would give 0 for the first, and a drag just above the view would
  // not reach the line before.
  const int row = y >= 0 ? y / line_height : -((-y + line_height - 1) / line_height);
  const int64_t line = static_cast<int64_t>(FirstVisibleLine()) + row;
  const size_t last = document_.End().line;
  // Points above or below the text take the first or last line, with the column still chosen by x.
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
  // Compared before subtracting, as size_t would wrap. 100 lines with 30 to a page give 70, which
  // puts the last line in the bottom row.
  const size_t vmax = n > static_cast<size_t>(page) ? n - static_cast<size_t>(page) : 0;
  v->setRange(0, static_cast<int>(std::min<size_t>(vmax, INT_MAX)));
  v->setPageStep(page);
  v->setSingleStep(1);
  QScrollBar* h = horizontalScrollBar();
  // Rounded up, so that the last part of a pixel can be scrolled to, plus a margin on each side
  // and the caret.
  const int64_t content = (metrics_.max_width64() + 63) / 64 + 2 * kLeftMargin + kCaretWidth;
  const int width = viewport()->width();
  h->setRange(0, static_cast<int>(std::clamp<int64_t>(content - width, 0, INT_MAX)));
  h->setPageStep(std::max(1, width));
  h->setSingleStep(std::max(1, metrics_.Advance64('x') * 2 / 64));
}

void Memo::EnsureCaretVisible() {
  // UpdateScrollBars also holds back while update_depth_ is above zero, so the ranges may be out
  // of date; the wish is noted instead.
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
  // Measured from the content's left edge, margin included, with the same rounding as CaretRect.
  const int64_t x = (ColumnX64(c) + 32) / 64 + kLeftMargin;
  const int width = viewport()->width();
  const int64_t shown = h->value();
  if (x < shown + kLeftMargin) {
    h->setValue(static_cast<int>(std::max<int64_t>(0, x - kLeftMargin - width / 4)));
  } else if (x + kCaretWidth > shown + width) {
    // Goes a quarter of the width further than needed, so that typing at the edge does not scroll
    // at each character. With a width of 400 and x = 450 the bar goes to 151 and the caret shows
    // at 299.
    h->setValue(static_cast<int>(std::min<int64_t>(x + kCaretWidth - width + width / 4, INT_MAX)));
  }
}

void Memo::paintEvent(QPaintEvent* event) {
  Guarded([&] {
    const QPalette& pal = palette();
    const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    // Lines and metrics are held by reference, so the view is good for this one paint. The caret
    // is left out without focus or in the dark half of its blink.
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

}  // namespace dravello
