/*
 * Fills the background, then goes down the rows, finds the bytes of each line that show and cuts
 * them into the pieces before, in and after the selection. Each piece is drawn in its own colour,
 * and the caret comes last, on top of the text. Positions stay in 1/64 pixel until they are handed
 * to the painter, so rounding does not add up along a line.
 */
#include "app/controls/memo/memo_painter.h"

#include <QPainter>
#include <QRectF>
#include <algorithm>
#include <string_view>

namespace dravello {

void PaintMemoView(QPainter& painter, const QRect& area, const MemoView& view) {
  const MemoMetrics& m = view.metrics;
  const int line_height = m.line_height();
  painter.fillRect(area, view.base);
  painter.setFont(m.draw_font());

  // With a top margin of 1 and rows of 16 pixels, an area from y = 40 starts at row 39 / 16 = 2.
  // An area that begins in the margin starts at row 0.
  const int first_row = std::max(0, (area.top() - view.top_margin) / line_height);
  const int last_row = std::max(0, (area.bottom() - view.top_margin) / line_height);
  const int64_t left64 = int64_t{view.text_left} * 64;
  const int64_t clip_left64 = int64_t{area.left()} * 64;
  // QRect::right() is the last pixel inside, so the edge lies one further.
  const int64_t clip_right64 = int64_t{area.right() + 1} * 64;

  for (int row = first_row; row <= last_row; ++row) {
    const size_t i = view.first_line + static_cast<size_t>(row);
    if (i >= view.lines.size()) break;
    const int y = view.top_margin + row * line_height;
    const std::string_view bytes = view.lines[i];
    const LineSpan span = view.selection.SpanOnLine(i, bytes.size());

    // Only the bytes that reach into the painted area are converted and drawn.
    size_t b = 0;
    int64_t x = left64;
    // Skips bytes that end at or before the left edge; one that straddles it is kept and drawn
    // from its true x.
    while (b < bytes.size() && x + m.Advance64(bytes[b]) <= clip_left64)
      x += m.Advance64(bytes[b++]);
    size_t e = b;
    int64_t x_end = x;
    while (e < bytes.size() && x_end < clip_right64)
      x_end += m.Advance64(bytes[e++]);

    // With bytes 2 to 10 showing and 5 to 20 selected the cuts are 2, 5, 10, 10: two bytes ranges
    // to draw and an empty third, which is skipped. Piece 1 is the selected one.
    const size_t cuts[4] = {b, std::clamp(span.begin, b, e), std::clamp(span.end, b, e), e};
    int64_t piece_x = x;
    for (int k = 0; k < 3; ++k) {
      const size_t from = cuts[k];
      const size_t to = std::max(cuts[k], cuts[k + 1]);
      if (from >= to) continue;
      const std::string_view piece = bytes.substr(from, to - from);
      const int64_t width = m.Width64(piece);
      const bool selected = k == 1;
      if (selected) {
        // Filled for the whole piece before its text, so that selected tabs are highlighted too.
        painter.fillRect(QRectF(piece_x / 64.0, y, width / 64.0, line_height), view.highlight);
      }
      painter.setPen(selected ? view.highlighted_text : view.text);
      // Runs between tabs are drawn one by one; a tab only moves the pen.
      int64_t run_x = piece_x;
      size_t run = 0;
      while (run < piece.size()) {
        const size_t tab = std::min(piece.find('\t', run), piece.size());
        if (tab > run) {
          const std::string_view part = piece.substr(run, tab - run);
          painter.drawText(QPointF(run_x / 64.0, y + m.ascent()), MemoDisplayString(part));
          run_x += m.Width64(part);
        }
        if (tab < piece.size()) run_x += m.Advance64('\t');
        // After the last run tab equals the piece's size, so this steps past the end and stops the
        // loop.
        run = tab + 1;
      }
      piece_x += width;
    }
    // A selected line break shows as a box one blank wide after the text, if the line's last byte
    // was reached.
    if (span.break_selected && e == bytes.size()) {
      painter.fillRect(QRectF(x_end / 64.0, y, std::max(1, m.Advance64(' ') / 64), line_height),
                       view.highlight);
    }
  }

  if (view.caret && view.caret->intersects(area)) painter.fillRect(*view.caret, view.text);
}

}  // namespace dravello
