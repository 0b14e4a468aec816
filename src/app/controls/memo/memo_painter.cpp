#include "app/controls/memo/memo_painter.h"

#include <QPainter>
#include <QRectF>
#include <algorithm>
#include <string_view>

namespace dravello {
namespace {

// What of one paint's width the lines reach, in 1/64 pixels: x of the lines' start, and of the
// painted area's left edge and of the first pixel right of it.
struct Reach {
  int64_t text_left;
  int64_t left;
  int64_t right;
};

// The bytes [begin, end) of a line that reach into the painted area, begin at x and end at x_end.
struct VisibleBytes {
  size_t begin;
  size_t end;
  int64_t x;
  int64_t x_end;
};

// The first byte of bytes whose right edge lies right of limit, where bytes start at *x, which
// becomes that byte's left edge. Four bytes at a time while all four end at or left of limit, so
// that a long line scrolled far right is passed over quickly, and then byte by byte.
size_t FirstRightOf(const MemoMetrics& m, std::string_view bytes, int64_t limit, int64_t* x) {
  size_t b = 0;
  int64_t at = *x;
  for (; b + 4 <= bytes.size(); b += 4) {
    const int64_t a0 = m.Advance64(bytes[b]);
    const int64_t a01 = a0 + m.Advance64(bytes[b + 1]);
    const int64_t a23 = m.Advance64(bytes[b + 2]) + m.Advance64(bytes[b + 3]);
    const int64_t a012 = a01 + m.Advance64(bytes[b + 2]);
    if (at + a0 > limit || at + a01 > limit || at + a012 > limit || at + a01 + a23 > limit) break;
    at += a01 + a23;
  }
  for (; b < bytes.size() && at + m.Advance64(bytes[b]) <= limit; ++b)
    at += m.Advance64(bytes[b]);
  *x = at;
  return b;
}

VisibleBytes VisiblePart(const MemoMetrics& m, std::string_view bytes, const Reach& reach) {
  int64_t x = reach.text_left;
  const size_t b = FirstRightOf(m, bytes, reach.left, &x);
  size_t e = b;
  int64_t x_end = x;
  while (e < bytes.size() && x_end < reach.right)
    x_end += m.Advance64(bytes[e++]);
  return VisibleBytes{b, e, x, x_end};
}

// Draws bytes from x on the row at y in the painter's pen. Runs between tabs are drawn one by one;
// a tab only moves the pen.
void DrawBytes(QPainter& painter, const MemoMetrics& m, std::string_view bytes, int64_t x, int y) {
  size_t run = 0;
  while (run < bytes.size()) {
    const size_t tab = std::min(bytes.find('\t', run), bytes.size());
    if (tab > run) {
      const std::string_view part = bytes.substr(run, tab - run);
      painter.drawText(QPointF(x / 64.0, y + m.ascent()), MemoDisplayString(part));
      x += m.Width64(part);
    }
    if (tab < bytes.size()) x += m.Advance64('\t');
    run = tab + 1;
  }
}

// Paints line i in the row at y: only the bytes that reach into the painted area are converted
// and drawn, in up to three pieces (before, in and after the selection).
void PaintLine(QPainter& painter, const MemoView& view, const Reach& reach, size_t i, int y) {
  const MemoMetrics& m = view.metrics;
  const int line_height = m.line_height();
  const std::string_view bytes = view.lines[i];
  const LineSpan span = view.selection.SpanOnLine(i, bytes.size());
  const VisibleBytes v = VisiblePart(m, bytes, reach);

  const size_t cuts[4] = {v.begin, std::clamp(span.begin, v.begin, v.end),
                          std::clamp(span.end, v.begin, v.end), v.end};
  int64_t piece_x = v.x;
  for (int k = 0; k < 3; ++k) {
    const size_t from = cuts[k];
    const size_t to = std::max(cuts[k], cuts[k + 1]);
    if (from >= to) continue;
    const std::string_view piece = bytes.substr(from, to - from);
    const int64_t width = m.Width64(piece);
    const bool selected = k == 1;
    if (selected) {
      painter.fillRect(QRectF(piece_x / 64.0, y, width / 64.0, line_height), view.highlight);
    }
    painter.setPen(selected ? view.highlighted_text : view.text);
    DrawBytes(painter, m, piece, piece_x, y);
    piece_x += width;
  }
  if (span.break_selected && v.end == bytes.size()) {
    painter.fillRect(QRectF(v.x_end / 64.0, y, std::max(1, m.Advance64(' ') / 64), line_height),
                     view.highlight);
  }
}

}  // namespace

void PaintMemoView(QPainter& painter, const QRect& area, const MemoView& view) {
  const MemoMetrics& m = view.metrics;
  const int line_height = m.line_height();
  painter.fillRect(area, view.base);
  painter.setFont(m.draw_font());

  const int first_row = std::max(0, (area.top() - view.top_margin) / line_height);
  const int last_row = std::max(0, (area.bottom() - view.top_margin) / line_height);
  const Reach reach{int64_t{view.text_left} * 64, int64_t{area.left()} * 64,
                    int64_t{area.right() + 1} * 64};
  for (int row = first_row; row <= last_row; ++row) {
    const size_t i = view.first_line + static_cast<size_t>(row);
    if (i >= view.lines.size()) break;
    PaintLine(painter, view, reach, i, view.top_margin + row * line_height);
  }

  if (view.caret && view.caret->intersects(area)) painter.fillRect(*view.caret, view.text);
}

}  // namespace dravello
