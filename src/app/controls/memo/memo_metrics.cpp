/*
 * Turns bytes into the characters drawn and measures them from a table of 256 advances, so that a
 * line's width needs no call to the font. SetFont fills the table; until then each advance is
 * zero. It leaves the widest width as it was, so after a font change that width has to be measured
 * anew with RecomputeMaxWidth.
 */
#include "app/controls/memo/memo_metrics.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <algorithm>

#include "app/controls/ansi_text.h"

namespace dravello {
namespace {

QChar DisplayChar(unsigned char b) {
  // The control pictures follow the byte values, so 0x01 becomes U+2401; delete has its picture
  // apart from them at U+2421.
  if (b < 0x20) return QChar(static_cast<char16_t>(0x2400 + b));
  if (b == 0x7F) return QChar(static_cast<char16_t>(0x2421));
  return AnsiToQChar(b);
}

}  // namespace

QString MemoDisplayString(std::string_view bytes) {
  QString out = AnsiToQString(bytes);
  QChar* p = out.data();
  for (qsizetype i = 0; i < out.size(); ++i) {
    const char16_t u = p[i].unicode();
    if (u < 0x20 || u == 0x7F) p[i] = DisplayChar(static_cast<unsigned char>(u));
  }
  return out;
}

MemoMetrics::MemoMetrics() = default;

void MemoMetrics::SetFont(const QFont& font) {
  draw_font_ = font;
  draw_font_.setStyleStrategy(
      static_cast<QFont::StyleStrategy>(draw_font_.styleStrategy() | QFont::PreferNoShaping));
  draw_font_.setKerning(false);
  const QFontMetricsF metrics(draw_font_);
  for (int b = 0; b < 256; ++b) {
    // Rounded to whole 1/64 pixels: an advance of 7.3 pixels is kept as 467.
    advance64_[static_cast<size_t>(b)] = static_cast<int32_t>(
        qRound(metrics.horizontalAdvance(DisplayChar(static_cast<unsigned char>(b))) * 64));
  }
  // Has to follow the loop, which gave the tab the width of its control picture.
  advance64_['\t'] = advance64_[' '] * kTabSpaces;
  const QFontMetrics whole(draw_font_);
  // At least 1, because the painter and the view divide by the line height.
  line_height_ = std::max(1, whole.lineSpacing());
  ascent_ = whole.ascent();
}

int64_t MemoMetrics::Width64(std::string_view bytes) const {
  int64_t a = 0, b = 0, c = 0, d = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t i = 0;
  // Four independent sums, so that no addition waits for the one before; up to three bytes left
  // over go into the first.
  for (; i + 4 <= bytes.size(); i += 4) {
    a += advance64_[p[i]];
    b += advance64_[p[i + 1]];
    c += advance64_[p[i + 2]];
    d += advance64_[p[i + 3]];
  }
  for (; i < bytes.size(); ++i)
    a += advance64_[p[i]];
  return a + b + c + d;
}

size_t MemoMetrics::ColumnAt(std::string_view line, int64_t x64) const {
  int64_t x = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const int32_t w = Advance64(line[i]);
    // A byte's left half belongs to the gap before it. With a first advance of 640, x64 = 319
    // gives column 0 and 320 gives column 1.
    if (x + w / 2 > x64) return i;
    x += w;
  }
  return line.size();
}

void MemoMetrics::NoteWidths(const LineBuffer& lines, size_t first, size_t last) {
  for (size_t i = first; i <= last && i < lines.size(); ++i)
    max_width64_ = std::max(max_width64_, Width64(lines[i]));
}

void MemoMetrics::RecomputeMaxWidth(const LineBuffer& lines) {
  int64_t widest = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    widest = std::max(widest, Width64(lines[i]));
  max_width64_ = widest;
}

}  // namespace dravello
