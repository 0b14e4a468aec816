// Where the caret goes by character and by word, and what a double click selects. A word is a
// run of one character class (blanks, word characters, others) of the single-byte text.
#ifndef DRAVELLO_TEXT_MOTION_H_
#define DRAVELLO_TEXT_MOTION_H_

#include "text/line_buffer.h"
#include "text/selection.h"

namespace dravello {

// The runs that a double click or Ctrl+arrow treats as one.
enum class CharClass { kBlank, kWord, kOther };

// The class of one Windows-1252 byte: bytes up to the space and the no-break space are blanks;
// letters, digits (superscripts and fractions too) and "_" are word characters; the rest others.
CharClass ClassOf(char byte);

// The positions one character after and before p (p inside lines): across a line break to the
// next or previous line; p itself at the end or the start of the text.
TextPosition NextChar(const LineBuffer& lines, TextPosition p);
TextPosition PreviousChar(const LineBuffer& lines, TextPosition p);

// Ctrl+Right: past the run that starts at p and the blanks after it, within the line; at a line's
// end, the next line's start.
TextPosition WordEnd(const LineBuffer& lines, TextPosition p);
// Ctrl+Left: back over blanks, then to the start of the run before them, within the line; at a
// line's start, the previous line's end.
TextPosition WordStart(const LineBuffer& lines, TextPosition p);

// The run of one class under p (the character before the line's end when p is there), as anchor
// at its start and caret at its end; an empty selection at p on an empty line.
MemoSelection WordAt(const LineBuffer& lines, TextPosition p);

}  // namespace dravello

#endif  // DRAVELLO_TEXT_MOTION_H_
