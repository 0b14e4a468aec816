// The memo's line storage against a plain model: a vector of strings edited the obvious way.
#include "text/line_buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/gap_vector.h"

namespace dravello {
namespace {

using Model = std::vector<std::string>;

// Copies each line out, the empty last one included, so that a whole buffer can be compared with a
// Model by ==.
std::vector<std::string> Lines(const LineBuffer& buffer) {
  std::vector<std::string> out;
  for (size_t i = 0; i < buffer.size(); ++i)
    out.emplace_back(buffer[i]);
  return out;
}

// The model's answer for Replace: lines split at CR LF, LF or CR; a NUL ends the text.
TextPosition ModelReplace(Model& m, TextPosition from, TextPosition to, std::string text) {
  // Without a NUL, find gives npos and substr keeps the whole text.
  text = text.substr(0, text.find('\0'));
  // Starting with one piece means that even an empty text leaves front() and back() valid, so a
  // pure delete joins prefix and suffix through the same path as an insert.
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      // CR LF is one break, so the LF is skipped here. "a\r\nb" gives two pieces, while "a\n\rb"
      // gives three.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      pieces.emplace_back();
    } else {
      pieces.back() += text[i];
    }
  }
  // Both ends are copied out before the erase below destroys the lines they come from.
  const std::string prefix = m[from.line].substr(0, from.column);
  const std::string suffix = m[to.line].substr(to.column);
  m.erase(m.begin() + static_cast<long>(from.line), m.begin() + static_cast<long>(to.line) + 1);
  pieces.front() = prefix + pieces.front();
  // Must be taken after the prefix is added and before the suffix is, since with one piece front
  // and back are the same string. Putting "x" over columns 1 to 3 of "abcdef" makes "ax", so the
  // column is 2, and then "axdef".
  const size_t end_column = pieces.back().size();
  pieces.back() += suffix;
  m.insert(m.begin() + static_cast<long>(from.line), pieces.begin(), pieces.end());
  return TextPosition{from.line + pieces.size() - 1, end_column};
}

// The model keeps at least one line, as ModelReplace inserts at least one piece, so size() - 1
// can't wrap. The column may equal the line's length, the place after its last character.
TextPosition RandomPosition(const Model& m, std::mt19937& rng) {
  const size_t line = std::uniform_int_distribution<size_t>(0, m.size() - 1)(rng);
  const size_t column = std::uniform_int_distribution<size_t>(0, m[line].size())(rng);
  return {line, column};
}

std::string RandomText(std::mt19937& rng, int max_length) {
  static const char kAlphabet[] = "ab;\xE9\x81 \r\n";
  const int length = std::uniform_int_distribution<int>(0, max_length)(rng);
  std::string out;
  for (int i = 0; i < length; ++i) {
    // sizeof counts the literal's closing NUL, so sizeof - 2 is the index of '\n' and no NUL is
    // drawn. CR and LF are drawn separately, which gives lone breaks as well as pairs.
    out += kAlphabet[std::uniform_int_distribution<size_t>(0, sizeof kAlphabet - 2)(rng)];
  }
  return out;
}

std::string InitialText() {
  std::string initial;
  for (int i = 0; i < 200; ++i)
    initial += "line " + std::to_string(i) + ";x\r\n";
  return initial;
}

// Edits a buffer that holds InitialText() at random and compares it with the model.
void RandomEdits(LineBuffer& buffer) {
  // The fixed seed repeats the same edits on each run, so a round number in a failure can be
  // reached again.
  std::mt19937 rng(12345);
  Model model;
  for (int i = 0; i < 200; ++i)
    model.push_back("line " + std::to_string(i) + ";x");
  // The empty line after the final break, which makes 201 lines in all.
  model.emplace_back();

  TextPosition caret{};
  for (int round = 0; round < 20000; ++round) {
    // Half the edits go on where the last one ended, as typing does.
    TextPosition a = round % 2 == 0 ? caret : RandomPosition(model, rng);
    TextPosition b = a;
    // The last digit of the round picks the edit: 0 to 3 type one character, 4 changes nothing, 5
    // deletes through the next break, 6 inserts random text, 7 and 8 delete a range, 9 replaces
    // one. Even digits start at the caret, odd ones at a random place.
    const int shape = round % 10;
    if (shape >= 7) b = RandomPosition(model, rng);
    if (b < a) std::swap(a, b);
    if (shape == 5 && a.line + 1 < model.size()) b = {a.line + 1, 0};  // join two lines
    std::string text;
    if (shape < 4) text = std::string(1, "xyz\n"[round % 4]);  // typing and Enter
    if (shape == 6 || shape == 9) text = RandomText(rng, round % 97 == 0 ? 400 : 12);
    const TextPosition got = buffer.Replace(a, b, text);
    const TextPosition want = ModelReplace(model, a, b, text);
    // Positions are drawn from the model, so the run stops at the first difference. ASSERT leaves
    // only this helper: the calling test goes on with its own checks.
    ASSERT_EQ(got, want) << "round " << round;
    caret = got;
    if (round % 500 == 0) {
      ASSERT_EQ(Lines(buffer), model) << "round " << round;
    }
  }
  EXPECT_EQ(Lines(buffer), model);
  // Breaks are left out of the sum, so text_bytes() has to count the characters of the lines
  // alone.
  uint64_t bytes = 0;
  for (const std::string& l : model)
    bytes += l.size();
  EXPECT_EQ(buffer.text_bytes(), bytes);
}

TEST(GapVectorTest, FollowsInsertsAndRemovalsAnywhere) {
  GapVector<int> gap;
  gap.Adopt(std::vector<int>{0, 1, 2, 3, 4});
  std::vector<int> model{0, 1, 2, 3, 4};
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    const size_t pos = std::uniform_int_distribution<size_t>(0, model.size())(rng);
    // Capped at what follows pos, so the removal stays in range. At pos == size() it is 0 and the
    // round only appends.
    const size_t remove =
        std::uniform_int_distribution<size_t>(0, std::min<size_t>(3, model.size() - pos))(rng);
    std::vector<int> items(
        std::uniform_int_distribution<size_t>(0, round % 50 == 0 ? 900 : 4)(rng));
    for (int& v : items)
      v = round;
    gap.Replace(pos, remove, items.data(), items.size());
    model.erase(model.begin() + static_cast<long>(pos),
                model.begin() + static_cast<long>(pos + remove));
    model.insert(model.begin() + static_cast<long>(pos), items.begin(), items.end());
    // Sizes are compared each round but values only at the end, where equal sizes keep gap[i] in
    // range.
    ASSERT_EQ(gap.size(), model.size());
  }
  for (size_t i = 0; i < model.size(); ++i)
    EXPECT_EQ(gap[i], model[i]) << i;
}

TEST(LineBufferTest, AssignSplitsLikeTheEditorShowsIt) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  // Texts with a NUL are given their length, because a plain literal would stop at it.
  const Case cases[] = {
      {"empty", "", {""}},
      {"one line, no break", "abc", {"abc"}},
      {"final break gives the empty last line", "abc\r\n", {"abc", ""}},
      {"lone CR, lone LF", "a\rb\nc", {"a", "b", "c"}},
      {"NUL ends the text", std::string("ab\0cd", 5), {"ab"}},
      {"NUL after a break", std::string("ab\r\n\0cd", 7), {"ab", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineBuffer buffer;
    buffer.Assign(c.text);
    EXPECT_EQ(Lines(buffer), c.lines);
    // A database's line list, shown without a copy, reads the same.
    PlainDisplayList list;
    // The list is declared before the buffer that shows its lines uncopied, and so outlives it.
    list.SetText(c.text);
    LineBuffer shown;
    shown.Show(list);
    EXPECT_TRUE(shown.showing());
    EXPECT_EQ(Lines(shown), c.lines);
    EXPECT_EQ(shown.End(), buffer.End());
  }
}

// Random replaces of every shape (typing, Enter, joins, multi-line pastes and deletes) on a
// loaded text keep the lines equal to the model's, with memory reused and compacted.
TEST(LineBufferTest, RandomEditsMatchTheModel) {
  LineBuffer buffer;
  buffer.Assign(InitialText());
  RandomEdits(buffer);
}

// The same edits on a shown line list: the list's own lines never change.
TEST(LineBufferTest, RandomEditsOnShownLinesLeaveTheListAsItWas) {
  PlainDisplayList list;
  list.SetText(InitialText());
  LineBuffer buffer;
  buffer.Show(list);
  RandomEdits(buffer);
  EXPECT_FALSE(buffer.showing());
  EXPECT_EQ(list.Text(), InitialText());
}

// Each edit that could reuse a line's own bytes copies a shown line instead.
TEST(LineBufferTest, EditingAShownLineLeavesTheListAsItWas) {
  struct Case {
    const char* name;
    size_t from;
    size_t to;
    std::string text;
    std::string line;
  };
  // No new text is longer than what it replaces, so each result would fit in the bytes of the old
  // line.
  const Case cases[] = {
      {"delete inside", 1, 3, "", "adef"},
      {"delete the end", 4, 6, "", "abcd"},
      {"shorter text", 0, 4, "x", "xef"},
      {"same length", 2, 3, "Z", "abZdef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlainDisplayList list;
    list.SetText("first\r\nabcdef\r\nlast");
    LineBuffer buffer;
    buffer.Show(list);
    buffer.Replace({1, c.from}, {1, c.to}, c.text);
    EXPECT_EQ(Lines(buffer), (std::vector<std::string>{"first", c.line, "last"}));
    // Text() ends the last line with a break, although SetText was given none.
    EXPECT_EQ(list.Text(), std::string("first\r\nabcdef\r\nlast\r\n"));
  }
}

// The block limit is the 15 bytes loaded, 6 for one copy of "second", 1000 typed and 64 spare. A
// fresh copy per key would add 7, 8, up to 1006 bytes, 506,500 in all.
TEST(LineBufferTest, TypingInOneLineReusesItsBytes) {
  LineBuffer buffer;
  buffer.Assign("first\r\nsecond\r\n");
  TextPosition caret{1, 3};
  for (int i = 0; i < 1000; ++i)
    caret = buffer.Replace(caret, caret, "k");
  EXPECT_EQ(std::string(buffer[1]), "sec" + std::string(1000, 'k') + "ond");
  // One copy of the line moved to the edit block; the rest grew in place.
  EXPECT_LT(buffer.block_bytes(), 15u + 6 + 1000 + 64) << "typing copied the line again";
}

// The lines hold 100,000,000 bytes before the replace. Afterwards five characters are left, and
// the blocks must have shrunk below 2 MiB.
TEST(LineBufferTest, DeletedTextIsCompactedAway) {
  LineBuffer buffer;
  const std::string line(1000, 'q');
  for (int i = 0; i < 100000; ++i)
    buffer.AppendLine(line);
  ASSERT_EQ(buffer.size(), size_t{100001});
  buffer.Replace({0, 0}, buffer.End(), "short");
  EXPECT_EQ(buffer.size(), size_t{1});
  EXPECT_EQ(std::string(buffer[0]), std::string("short"));
  EXPECT_LT(buffer.block_bytes(), uint64_t{2} << 20);
}

// The inserted text points into the buffer being changed, so Replace must not lose those bytes
// before it has used them.
TEST(LineBufferTest, ReplaceAcceptsTextViewingItsOwnLines) {
  LineBuffer buffer;
  buffer.Assign("alpha\r\nbeta\r\n");
  buffer.Replace({1, 0}, {1, 0}, buffer[0]);
  EXPECT_EQ(Lines(buffer), (std::vector<std::string>{"alpha", "alphabeta", ""}));
}

TEST(LineBufferTest, AppendLineEndsTheTextWithABreak) {
  struct Case {
    const char* name;
    std::string before;
    std::vector<std::string> lines;
  };
  // An empty last line is filled, not kept above the new one, so "a" and "a\r\n" end up the same.
  const Case cases[] = {
      {"empty", "", {"new", ""}},
      {"final break", "a\r\n", {"a", "new", ""}},
      {"no final break", "a", {"a", "new", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineBuffer buffer;
    buffer.Assign(c.before);
    buffer.AppendLine("new");
    EXPECT_EQ(Lines(buffer), c.lines);
  }
}

}  // namespace
}  // namespace dravello
