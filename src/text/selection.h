// Positions in a memo's text and the selection between an anchor and the caret. Plain values:
// they know nothing of the lines, so the memo clamps them to its text before use.
#ifndef DRAVELLO_TEXT_SELECTION_H_
#define DRAVELLO_TEXT_SELECTION_H_

#include <algorithm>
#include <compare>
#include <cstddef>

namespace dravello {

// A place between two characters: line index and byte offset in that line.
struct TextPosition {
  size_t line = 0;
  size_t column = 0;

  friend constexpr auto operator<=>(const TextPosition&, const TextPosition&) = default;
};

// The part of one line a selection covers: bytes [begin, end), and whether it goes on past the
// line's end (the break after the line is selected).
struct LineSpan {
  size_t begin = 0;
  size_t end = 0;
  bool break_selected = false;

  bool IsEmpty() const { return begin == end && !break_selected; }
  friend constexpr bool operator==(const LineSpan&, const LineSpan&) = default;
};

// The anchor stays where the selection began; the caret moves. Empty when both are equal.
class MemoSelection {
 public:
  constexpr MemoSelection() = default;
  constexpr explicit MemoSelection(TextPosition caret) : anchor_(caret), caret_(caret) {}
  constexpr MemoSelection(TextPosition anchor, TextPosition caret)
      : anchor_(anchor), caret_(caret) {}

  constexpr TextPosition anchor() const { return anchor_; }
  constexpr TextPosition caret() const { return caret_; }
  constexpr TextPosition start() const { return std::min(anchor_, caret_); }
  constexpr TextPosition end() const { return std::max(anchor_, caret_); }
  constexpr bool IsEmpty() const { return anchor_ == caret_; }

  // Collapses the selection to p.
  constexpr void MoveTo(TextPosition p) { anchor_ = caret_ = p; }
  // Moves the caret to p, keeping the anchor.
  constexpr void ExtendTo(TextPosition p) { caret_ = p; }

  // The span of line `line` (holding `length` bytes) that the selection covers.
  constexpr LineSpan SpanOnLine(size_t line, size_t length) const {
    const TextPosition s = start();
    const TextPosition e = end();
    if (IsEmpty() || line < s.line || line > e.line) return {};
    LineSpan span;
    span.begin = line == s.line ? std::min(s.column, length) : 0;
    span.end = line == e.line ? std::min(e.column, length) : length;
    span.break_selected = line < e.line;
    return span;
  }

  friend constexpr bool operator==(const MemoSelection&, const MemoSelection&) = default;

 private:
  TextPosition anchor_;
  TextPosition caret_;
};

}  // namespace dravello

#endif  // DRAVELLO_TEXT_SELECTION_H_
