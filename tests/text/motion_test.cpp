// Character and word motion over the single-byte text, and the character classes behind it.
#include "text/motion.h"

#include <gtest/gtest.h>

#include <string>

namespace dravello {
namespace {

// Picks bytes where a simple range test would go wrong. 0xD7 and 0xF7, the multiplication and
// division signs, sit among the accented letters yet are kOther, while 0xB2 and 0xBD, a
// superscript and a fraction, count as kWord. 0xA0, the no-break space, is blank like a plain one.
TEST(MotionTest, ClassesOfWindows1252Bytes) {
  struct Case {
    // Unsigned, so values from 0x80 up fit the braces without narrowing; the cast to char comes
    // only at the call.
    unsigned char byte;
    CharClass cls;
  };
  const Case cases[] = {
      {0x00, CharClass::kBlank}, {'\t', CharClass::kBlank}, {' ', CharClass::kBlank},
      {0xA0, CharClass::kBlank}, {'a', CharClass::kWord},   {'Z', CharClass::kWord},
      {'7', CharClass::kWord},   {'_', CharClass::kWord},   {0x8A, CharClass::kWord},
      {0xB2, CharClass::kWord},  {0xBD, CharClass::kWord},  {0xE9, CharClass::kWord},
      {0xFF, CharClass::kWord},  {';', CharClass::kOther},  {0x7F, CharClass::kOther},
      {0x80, CharClass::kOther}, {0x81, CharClass::kOther}, {0xD7, CharClass::kOther},
      {0xF7, CharClass::kOther}, {0xA9, CharClass::kOther},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClassOf(static_cast<char>(c.byte)), c.cls) << int{c.byte};
}

TEST(MotionTest, MovesByCharacterAndWord) {
  enum class Move { kNextChar, kPreviousChar, kWordEnd, kWordStart };
  struct Case {
    const char* name;
    Move move;
    // Line and column both count from 0, and a column equal to the line's length is valid: {0, 14}
    // lies just after the last "e" of "three".
    TextPosition from;
    TextPosition to;
  };
  // Lines: "one two;;three", "", "  x"
  const Case cases[] = {
      {"next char inside a line", Move::kNextChar, {0, 2}, {0, 3}},
      {"next char across a break", Move::kNextChar, {0, 14}, {1, 0}},
      {"next char at the end stays", Move::kNextChar, {2, 3}, {2, 3}},
      {"previous char across a break", Move::kPreviousChar, {2, 0}, {1, 0}},
      {"previous char at the start stays", Move::kPreviousChar, {0, 0}, {0, 0}},
      {"word end passes the blanks after the word", Move::kWordEnd, {0, 0}, {0, 4}},
      {"word end stops at another class", Move::kWordEnd, {0, 4}, {0, 7}},
      {"word end of a punctuation run", Move::kWordEnd, {0, 7}, {0, 9}},
      {"word end at a line's end goes to the next line", Move::kWordEnd, {0, 14}, {1, 0}},
      {"word start goes back over blanks", Move::kWordStart, {0, 4}, {0, 0}},
      {"word start inside a word", Move::kWordStart, {0, 12}, {0, 9}},
      {"word start of blanks only reaches the line start", Move::kWordStart, {2, 2}, {2, 0}},
      {"word start at a line's start goes to the line before", Move::kWordStart, {2, 0}, {1, 0}},
  };
  LineBuffer lines;
  // The last line has no break after it, so {2, 3} is the end of the text, where kNextChar has
  // nowhere to go.
  lines.Assign("one two;;three\r\n\r\n  x");
  for (const Case& c : cases) {
    // The EXPECT checks let the loop run on after a failure, so the trace has to tell which row
    // failed.
    SCOPED_TRACE(c.name);
    switch (c.move) {
      case Move::kNextChar:
        EXPECT_EQ(NextChar(lines, c.from), c.to);
        break;
      case Move::kPreviousChar:
        EXPECT_EQ(PreviousChar(lines, c.from), c.to);
        break;
      case Move::kWordEnd:
        EXPECT_EQ(WordEnd(lines, c.from), c.to);
        break;
      case Move::kWordStart:
        EXPECT_EQ(WordStart(lines, c.from), c.to);
        break;
    }
  }
}

TEST(MotionTest, WordAtSelectsTheRunUnderThePosition) {
  struct Case {
    TextPosition at;
    // The end is exclusive: "beta" fills columns 0 to 3 and ends at 4. Column 4 itself already
    // belongs to ";;", so a position between two runs takes the one on its right.
    MemoSelection selected;
  };
  const Case cases[] = {
      {{0, 1}, MemoSelection({0, 0}, {0, 4})},      // "beta"
      {{0, 4}, MemoSelection({0, 4}, {0, 6})},      // ";;"
      {{0, 9}, MemoSelection({0, 6}, {0, 9})},      // past the end: the last run, "\xE9t\xE9"
      {{1, 0}, MemoSelection(TextPosition{1, 0})},  // an empty line
  };
  LineBuffer lines;
  lines.Assign("beta;;\xE9t\xE9\r\n");
  for (const Case& c : cases)
    EXPECT_EQ(WordAt(lines, c.at), c.selected) << c.at.line << ":" << c.at.column;
}

}  // namespace
}  // namespace dravello
