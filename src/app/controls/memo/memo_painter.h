// Painting the memo's visible lines: the text, the selection in the palette's highlight colours
// and the caret. Only the rows and the bytes that reach into the painted area are drawn.
#ifndef DRAVELLO_APP_CONTROLS_MEMO_MEMO_PAINTER_H_
#define DRAVELLO_APP_CONTROLS_MEMO_MEMO_PAINTER_H_

#include <QBrush>
#include <QColor>
#include <QRect>
#include <cstddef>
#include <optional>

#include "app/controls/memo/memo_metrics.h"
#include "text/line_buffer.h"
#include "text/selection.h"

class QPainter;

namespace dravello {

// What one paint of the memo's viewport shows.
struct MemoView {
  const LineBuffer& lines;
  const MemoMetrics& metrics;
  MemoSelection selection;
  size_t first_line = 0;  // the line in the top row
  int text_left = 0;      // x of the lines' start, scrolling included
  int top_margin = 0;     // y of the top row
  QBrush base;
  QBrush highlight;
  QColor text;
  QColor highlighted_text;
  std::optional<QRect> caret;  // the caret's rectangle while it shows
};

// Paints area of the viewport.
void PaintMemoView(QPainter& painter, const QRect& area, const MemoView& view);

}  // namespace dravello

#endif  // DRAVELLO_APP_CONTROLS_MEMO_MEMO_PAINTER_H_
