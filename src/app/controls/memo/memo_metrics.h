// How the memo measures its single-byte text: one advance per byte value in 1/64 pixel, so that
// a line's width is a sum over its bytes, and the widest line's width for the scroll bar.
#ifndef DRAVELLO_APP_CONTROLS_MEMO_MEMO_METRICS_H_
#define DRAVELLO_APP_CONTROLS_MEMO_MEMO_METRICS_H_

#include <QFont>
#include <QString>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/line_buffer.h"

namespace dravello {

// What a byte is drawn as: control bytes as their control pictures, so none is invisible, the
// rest through the Windows-1252 edge. A tab is measured as kTabSpaces blanks and not drawn.
QString MemoDisplayString(std::string_view bytes);

class MemoMetrics {
 public:
  static constexpr int kTabSpaces = 4;

  MemoMetrics();

  // Measures font, drawn without shaping or kerning so that advances add up exactly.
  void SetFont(const QFont& font);
  // The font to draw with.
  const QFont& draw_font() const { return draw_font_; }
  int line_height() const { return line_height_; }
  int ascent() const { return ascent_; }

  int32_t Advance64(char byte) const { return advance64_[static_cast<unsigned char>(byte)]; }
  // Width of bytes in 1/64 pixel.
  int64_t Width64(std::string_view bytes) const;
  // The x of the gap before column (clamped to the line's end) of line, in 1/64 pixel.
  int64_t ColumnX64(std::string_view line, size_t column) const {
    return Width64(line.substr(0, std::min(column, line.size())));
  }
  // The gap of line nearest to x64.
  size_t ColumnAt(std::string_view line, int64_t x64) const;

  // The widest line measured since the last reset, in 1/64 pixel.
  int64_t max_width64() const { return max_width64_; }
  void ResetMaxWidth() { max_width64_ = 0; }
  // Takes lines first to last (as far as there are lines) into the widest width.
  void NoteWidths(const LineBuffer& lines, size_t first, size_t last);
  // The widest width of all lines.
  void RecomputeMaxWidth(const LineBuffer& lines);

 private:
  QFont draw_font_;
  std::array<int32_t, 256> advance64_{};
  int64_t max_width64_ = 0;
  int line_height_ = 1;
  int ascent_ = 0;
};

}  // namespace dravello

#endif  // DRAVELLO_APP_CONTROLS_MEMO_MEMO_METRICS_H_
