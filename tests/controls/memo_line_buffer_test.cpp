// The memo's line storage against a plain model: a vector of strings edited the obvious way.
#include "app/controls/memo_line_buffer.h"

#include <QTest>
#include <random>
#include <string>
#include <vector>

using dravello::GapVector;
using dravello::LineBuffer;
using dravello::PlainDisplayList;
using dravello::TextPosition;

namespace {

using Model = std::vector<std::string>;

// Copies every line into a string of its own, so the result can be compared with a model and stays
// as it is when the buffer is edited later.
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
  // Starting with one piece keeps front() and back() valid for an empty text, and a text ending in
  // a break gets an empty last piece: "x\n" gives "x" and "".
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      // The LF of a CR LF is skipped, so the pair is one break, while CR CR LF is two.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      pieces.emplace_back();
    } else {
      pieces.back() += text[i];
    }
  }
  // Both ends are copied before the erase, which removes the lines they come from, to.line
  // included.
  const std::string prefix = m[from.line].substr(0, from.column);
  const std::string suffix = m[to.line].substr(to.column);
  m.erase(m.begin() + static_cast<long>(from.line), m.begin() + static_cast<long>(to.line) + 1);
  pieces.front() = prefix + pieces.front();
  // The end column is taken after the prefix went in and before the suffix does, which also holds
  // when front and back are the same piece. Replacing columns 1 to 3 of "abcdef" by "X" makes
  // "aX", end column 2, and then "aXdef".
  const size_t end_column = pieces.back().size();
  pieces.back() += suffix;
  m.insert(m.begin() + static_cast<long>(from.line), pieces.begin(), pieces.end());
  return TextPosition{from.line + pieces.size() - 1, end_column};
}

// The column may equal the line's length, which is the place after its last byte. The model must
// have a line, or size() - 1 would wrap; ModelReplace keeps this true, as it puts in at least one
// piece.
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
    // sizeof counts the closing NUL too, so the last index is sizeof - 2 and no NUL is drawn. CR
    // and LF are drawn one by one, which gives lone breaks as well as pairs.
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
  // The fixed seed makes a failing round come back on the next run.
  std::mt19937 rng(12345);
  Model model;
  for (int i = 0; i < 200; ++i)
    model.push_back("line " + std::to_string(i) + ";x");
  // InitialText() ends with a break, so its 200 lines are followed by an empty one.
  model.emplace_back();

  TextPosition caret{};
  for (int round = 0; round < 20000; ++round) {
    // Half the edits go on where the last one ended, as typing does.
    TextPosition a = round % 2 == 0 ? caret : RandomPosition(model, rng);
    TextPosition b = a;
    // Shapes 0 to 3 type one character, 4 changes nothing, 5 joins lines, 6 inserts random text, 7
    // and 8 delete a range and 9 replaces one. As 10 is even, the even shapes start at the caret
    // and the odd ones at a random place.
    const int shape = round % 10;
    if (shape >= 7) b = RandomPosition(model, rng);
    if (b < a) std::swap(a, b);
    // The range runs from a to the start of the next line, so it takes the rest of a's line along
    // with the break. On the last line there is nothing to join and the edit stays empty.
    if (shape == 5 && a.line + 1 < model.size()) b = {a.line + 1, 0};  // join two lines
    std::string text;
    // The character goes by the round, not the shape, so Enter comes in rounds 3 and 11 alike.
    if (shape < 4) text = std::string(1, "xyz\n"[round % 4]);  // typing and Enter
    // The long texts are rare: the first comes in round 679, which is 7 * 97 and has shape 9.
    if (shape == 6 || shape == 9) text = RandomText(rng, round % 97 == 0 ? 400 : 12);
    const TextPosition got = buffer.Replace(a, b, text);
    const TextPosition want = ModelReplace(model, a, b, text);
    // A mismatch returns from this helper, so no further round edits texts that already differ.
    // The end position is compared in each round, the whole text only in every 500th, since that
    // copies all lines.
    QCOMPARE(got, want);
    caret = got;
    if (round % 500 == 0) QCOMPARE(Lines(buffer), model);
  }
  QCOMPARE(Lines(buffer), model);
  // Only the bytes inside lines are summed, so text_bytes() has to leave the breaks out.
  uint64_t bytes = 0;
  for (const std::string& l : model)
    bytes += l.size();
  QCOMPARE(buffer.text_bytes(), bytes);
}

}  // namespace

class MemoLineBufferTest : public QObject {
  Q_OBJECT

 private slots:
  void gapVectorFollowsInsertsAndRemovalsAnywhere() {
    GapVector<int> gap;
    gap.Adopt(std::vector<int>{0, 1, 2, 3, 4});
    std::vector<int> model{0, 1, 2, 3, 4};
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
      // A position equal to the size is an append; the removal is then capped at 0, as it may not
      // run past the end.
      const size_t pos = std::uniform_int_distribution<size_t>(0, model.size())(rng);
      const size_t remove =
          std::uniform_int_distribution<size_t>(0, std::min<size_t>(3, model.size() - pos))(rng);
      std::vector<int> items(
          std::uniform_int_distribution<size_t>(0, round % 50 == 0 ? 900 : 4)(rng));
      for (int& v : items)
        v = round;
      // When no items were drawn, data() may be null, so a count of 0 must be fine with such a
      // pointer.
      gap.Replace(pos, remove, items.data(), items.size());
      model.erase(model.begin() + static_cast<long>(pos),
                  model.begin() + static_cast<long>(pos + remove));
      model.insert(model.begin() + static_cast<long>(pos), items.begin(), items.end());
      QCOMPARE(gap.size(), model.size());
    }
    for (size_t i = 0; i < model.size(); ++i)
      QCOMPARE(gap[i], model[i]);
  }

  void assignSplitsLikeTheEditorShowsIt_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QByteArray>>("lines");
    using L = QList<QByteArray>;
    // An empty text still has one line here, since the caret needs a place to stand; the memo's
    // own Count() gives 0 for it.
    QTest::newRow("empty") << QByteArray() << L{""};
    QTest::newRow("one line, no break") << QByteArray("abc") << L{"abc"};
    QTest::newRow("final break gives the empty last line") << QByteArray("abc\r\n") << L{"abc", ""};
    QTest::newRow("lone CR, lone LF") << QByteArray("a\rb\nc") << L{"a", "b", "c"};
    // The length is given because the constructor would otherwise stop at the NUL and the row
    // would test plain "ab".
    QTest::newRow("NUL ends the text") << QByteArray("ab\0cd", 5) << L{"ab"};
    QTest::newRow("NUL after a break") << QByteArray("ab\r\n\0cd", 7) << L{"ab", ""};
  }
  void assignSplitsLikeTheEditorShowsIt() {
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, lines);
    std::vector<std::string> expected;
    for (const QByteArray& l : lines)
      expected.push_back(l.toStdString());
    LineBuffer buffer;
    buffer.Assign(text.toStdString());
    QCOMPARE(Lines(buffer), expected);
    // A database's line list, shown without a copy, reads the same.
    PlainDisplayList list;
    // The list is declared before the buffer that shows it, so it is destroyed after it.
    list.SetText(std::string_view(text.constData(), static_cast<size_t>(text.size())));
    LineBuffer shown;
    shown.Show(list);
    QVERIFY(shown.showing());
    QCOMPARE(Lines(shown), expected);
    QCOMPARE(shown.End(), buffer.End());
  }

  // Random replaces of every shape (typing, Enter, joins, multi-line pastes and deletes) on a
  // loaded text keep the lines equal to the model's, with memory reused and compacted.
  void randomEditsMatchTheModel() {
    LineBuffer buffer;
    buffer.Assign(InitialText());
    RandomEdits(buffer);
  }

  // The same edits on a shown line list: the list's own lines never change.
  void randomEditsOnShownLinesLeaveTheListAsItWas() {
    PlainDisplayList list;
    list.SetText(InitialText());
    LineBuffer buffer;
    buffer.Show(list);
    RandomEdits(buffer);
    QVERIFY(!buffer.showing());
    QCOMPARE(list.Text(), InitialText());
  }

  // Each edit that could reuse a line's own bytes copies a shown line instead.
  void editingAShownLineLeavesTheListAsItWas_data() {
    // The columns from and to lie in the middle line "abcdef": deleting 1 to 3 takes "bc" and
    // leaves "adef". The lines around it are compared too.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("delete inside") << 1 << 3 << QByteArray() << QByteArray("adef");
    QTest::newRow("delete the end") << 4 << 6 << QByteArray() << QByteArray("abcd");
    QTest::newRow("shorter text") << 0 << 4 << QByteArray("x") << QByteArray("xef");
    QTest::newRow("same length") << 2 << 3 << QByteArray("Z") << QByteArray("abZdef");
  }
  void editingAShownLineLeavesTheListAsItWas() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, line);
    PlainDisplayList list;
    list.SetText("first\r\nabcdef\r\nlast");
    LineBuffer buffer;
    buffer.Show(list);
    buffer.Replace({1, static_cast<size_t>(from)}, {1, static_cast<size_t>(to)},
                   text.toStdString());
    QCOMPARE(Lines(buffer), (std::vector<std::string>{"first", line.toStdString(), "last"}));
    // Text() closes every line with a break, so the list gives one after "last" although the text
    // set had none.
    QCOMPARE(list.Text(), std::string("first\r\nabcdef\r\nlast\r\n"));
  }

  void typingInOneLineReusesItsBytes() {
    LineBuffer buffer;
    buffer.Assign("first\r\nsecond\r\n");
    TextPosition caret{1, 3};
    for (int i = 0; i < 1000; ++i)
      caret = buffer.Replace(caret, caret, "k");
    // The limit below adds the 15 bytes loaded, the 6 of the line copied once, the 1000 typed and
    // 64 to spare. Copying the line at each key would need around half a million bytes.
    QCOMPARE(std::string(buffer[1]), "sec" + std::string(1000, 'k') + "ond");
    // One copy of the line moved to the edit block; the rest grew in place.
    QVERIFY2(buffer.block_bytes() < 15 + 6 + 1000 + 64, "typing copied the line again");
  }

  void deletedTextIsCompactedAway() {
    LineBuffer buffer;
    const std::string line(1000, 'q');
    // This makes about 100 MB of text. The buffer keeps an empty line after the last break, hence
    // 100001 lines, and replacing them all must bring the blocks below 2 MiB.
    for (int i = 0; i < 100000; ++i)
      buffer.AppendLine(line);
    QCOMPARE(buffer.size(), size_t{100001});
    buffer.Replace({0, 0}, buffer.End(), "short");
    QCOMPARE(buffer.size(), size_t{1});
    QCOMPARE(std::string(buffer[0]), std::string("short"));
    QVERIFY(buffer.block_bytes() < (uint64_t{2} << 20));
  }

  void replaceAcceptsTextViewingItsOwnLines() {
    LineBuffer buffer;
    buffer.Assign("alpha\r\nbeta\r\n");
    // The inserted text is a view into the buffer being edited, so Replace must not lose those
    // bytes before it has used them.
    buffer.Replace({1, 0}, {1, 0}, buffer[0]);
    QCOMPARE(Lines(buffer), (std::vector<std::string>{"alpha", "alphabeta", ""}));
  }

  void appendLineEndsTheTextWithABreak_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QList<QByteArray>>("lines");
    using L = QList<QByteArray>;
    QTest::newRow("empty") << QByteArray() << L{"new", ""};
    // After a final break the new line fills the empty last one; without it, a break goes in
    // first. Both end up the same.
    QTest::newRow("final break") << QByteArray("a\r\n") << L{"a", "new", ""};
    QTest::newRow("no final break") << QByteArray("a") << L{"a", "new", ""};
  }
  void appendLineEndsTheTextWithABreak() {
    QFETCH(QByteArray, before);
    QFETCH(QList<QByteArray>, lines);
    LineBuffer buffer;
    buffer.Assign(before.toStdString());
    buffer.AppendLine("new");
    std::vector<std::string> expected;
    for (const QByteArray& l : lines)
      expected.push_back(l.toStdString());
    QCOMPARE(Lines(buffer), expected);
  }
};

QTEST_APPLESS_MAIN(MemoLineBufferTest)
#include "memo_line_buffer_test.moc"
