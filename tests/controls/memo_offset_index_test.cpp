// The offset index against a plain model: a vector of line lengths whose offsets are summed up.
#include "app/controls/memo_offset_index.h"

#include <QTest>
#include <random>
#include <vector>

using dravello::LineOffsetIndex;

namespace {

// Every line's start and every offset's line, by brute force.
void CheckAgainst(LineOffsetIndex& index, const std::vector<size_t>& lengths) {
  QCOMPARE(index.LineCount(), lengths.size());
  uint64_t start = 0;
  for (size_t i = 0; i < lengths.size(); ++i) {
    QCOMPARE(index.Start(i), start);
    for (uint64_t o = start; o <= start + lengths[i]; ++o)
      QCOMPARE(index.LineAt(o), i);
    start += lengths[i] + 1;
  }
  // Start also takes the line count itself and then counts a break after the last line. Size
  // leaves that break out, and the case without lines keeps start - 1 from wrapping.
  QCOMPARE(index.Start(lengths.size()), start);
  QCOMPARE(index.Size(), lengths.empty() ? 0 : start - 1);
}

}  // namespace

// The index holds no lengths given by the tests: it asks for them through a callback that reads
// the test's vector. The vector is therefore changed first and the index told afterwards.
class MemoOffsetIndexTest : public QObject {
  Q_OBJECT

 private slots:
  void smallTexts_data() {
    QTest::addColumn<std::vector<size_t>>("lengths");
    QTest::newRow("no line") << std::vector<size_t>{};
    QTest::newRow("one empty line") << std::vector<size_t>{0};
    QTest::newRow("empty lines") << std::vector<size_t>{0, 0, 0};
    QTest::newRow("mixed") << std::vector<size_t>{3, 0, 5, 1, 0};
  }
  void smallTexts() {
    QFETCH(std::vector<size_t>, lengths);
    LineOffsetIndex index([&](size_t i) { return lengths[i]; }, lengths.size());
    CheckAgainst(index, lengths);
  }

  // Replacements of every size at every place, over texts of several blocks, queried between
  // the changes (so that measured blocks must follow) and after runs of changes.
  void randomReplacements() {
    std::mt19937 rng(5);
    // The upper bound is included, so an index into a vector is picked with size() - 1.
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n)(rng); };
    std::vector<size_t> lengths(4000);
    for (size_t& l : lengths)
      l = pick(40);
    LineOffsetIndex index([&](size_t i) { return lengths[i]; }, lengths.size());
    for (int step = 0; step < 400; ++step) {
      const size_t kind = pick(9);
      size_t first = pick(lengths.size());
      size_t removed =
          first == lengths.size() ? 0 : pick(std::min<size_t>(lengths.size() - first, 3));
      size_t added = pick(3);
      if (kind == 0)
        removed = first == lengths.size() ? 0 : pick(lengths.size() - first);  // big cut
      if (kind == 1) added = pick(3000);                                       // paste
      if (kind == 2) first = lengths.size(), removed = 0;                      // append
      std::vector<size_t> fresh(added);
      for (size_t& l : fresh)
        l = pick(40);
      lengths.erase(lengths.begin() + static_cast<long>(first),
                    lengths.begin() + static_cast<long>(first + removed));
      lengths.insert(lengths.begin() + static_cast<long>(first), fresh.begin(), fresh.end());
      // The callback already gives the new lengths here, while first and removed still describe
      // the old lines.
      index.Replace(first, removed, added);
      if (kind == 3) {
        index.Reset(lengths.size());
      }
      // Two of three steps go by without this query, so several changes can pile up before the
      // index has to answer.
      if (step % 3 == 0) {
        const size_t probe = lengths.empty() ? 0 : pick(lengths.size() - 1);
        uint64_t start = 0;
        for (size_t i = 0; i < probe; ++i)
          start += lengths[i] + 1;
        QCOMPARE(index.Start(probe), start);
        // The picked column may be the line's length, so the offset of its break is tried too.
        if (!lengths.empty()) QCOMPARE(index.LineAt(start + pick(lengths[probe])), probe);
      }
      if (step % 40 == 0) CheckAgainst(index, lengths);
    }
    CheckAgainst(index, lengths);
  }
};

QTEST_MAIN(MemoOffsetIndexTest)
#include "memo_offset_index_test.moc"
