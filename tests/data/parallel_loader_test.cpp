#include "data/parallel_loader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "data/bin_loader.h"
#include "support/store_lines.h"
#include "support/temp_dir.h"

namespace dravello {
namespace {

using testing::TempDir;
using namespace std::string_literals;

// What a load left behind: its error, the list's lines and the store.
struct Outcome {
  std::string error;  // empty after a complete load
  int64_t error_line = 0;
};

template <typename LoadFn>
Outcome RunLoad(LoadFn&& load) {
  Outcome outcome;
  try {
    load();
  } catch (const RangeError& e) {
    outcome.error = e.what();
    outcome.error_line = e.line();
  } catch (const std::exception& e) {
    outcome.error = e.what();
  }
  return outcome;
}

// Compares the lines, the bounds, the record count and the records of two loads. Records are
// compared in every slot that a line of the list or of `before` names: with equal counts, no
// other slot can hold a record in one store only.
void ExpectSameLoad(const PlainDisplayList& want_list, const BinStore& want,
                    const PlainDisplayList& got_list, const BinStore& got, const std::string& what,
                    std::initializer_list<std::string_view> before = {}) {
  ASSERT_EQ(got_list.Count(), want_list.Count()) << what;
  for (size_t i = 0; i < want_list.Count(); ++i)
    ASSERT_EQ(got_list.Line(i), want_list.Line(i)) << what << ": line " << i;
  EXPECT_EQ(got.LowestBin(), want.LowestBin()) << what;
  EXPECT_EQ(got.HighestBin(), want.HighestBin()) << what;
  ASSERT_EQ(got.RecordCount(), want.RecordCount()) << what;
  std::string work;
  RecordFields fields;
  std::vector<std::string_view> lines(before);
  for (size_t i = 0; i < want_list.Count(); ++i)
    lines.push_back(want_list.Line(i));
  for (const std::string_view line : lines) {
    const int64_t v = ParseRecordLine(line, &work, &fields);
    const BinRecord* a = want.RecordAt(v);
    const BinRecord* b = got.RecordAt(v);
    ASSERT_EQ(a == nullptr, b == nullptr) << what << ": slot " << v;
    if (a != nullptr) {
      ASSERT_EQ(a->Fields(), b->Fields()) << what << ": slot " << v;
    }
  }
}

class ParallelLoaderTest : public ::testing::Test {
 protected:
  // Loads text with LoadBinFile and with LoadBinFileParallel at 1, 2, 3, 7 and 16 threads (or
  // `thread_counts`) and pieces of several sizes, into fresh stores (or stores that already hold
  // `before`), and expects the same outcome every time. Returns LoadBinFile's outcome.
  Outcome ExpectSameAsSerial(std::string_view text,
                             std::vector<size_t> chunk_sizes = {0, 1, 2, 3, 7, 64},
                             std::initializer_list<std::string_view> before = {},
                             std::initializer_list<unsigned> thread_counts = {1, 2, 3, 7, 16}) {
    const std::string path = dir_.Write("bins.csv", text);
    PlainDisplayList want_list;
    BinStore want;
    testing::StoreLines(&want, before);
    const Outcome expected = RunLoad([&] { LoadBinFile(path, want_list, want); });
    for (const unsigned threads : thread_counts) {
      for (const size_t chunk : chunk_sizes) {
        const std::string what = "threads " + std::to_string(threads) + ", pieces of " +
                                 std::to_string(chunk) + " bytes, text size " +
                                 std::to_string(text.size());
        ParallelLoadOptions options;
        options.threads = threads;
        options.min_parallel_bytes = 0;
        options.chunk_bytes = chunk;
        PlainDisplayList list;
        list.Add("stale line");
        BinStore store;
        testing::StoreLines(&store, before);
        const Outcome got = RunLoad([&] { LoadBinFileParallel(path, list, store, options); });
        EXPECT_EQ(got.error, expected.error) << what;
        EXPECT_EQ(got.error_line, expected.error_line) << what;
        ExpectSameLoad(want_list, want, list, store, what, before);
        if (HasFatalFailure()) return expected;

        // Records only, the text read piece by piece: the same store, and the line count.
        BinStore records;
        testing::StoreLines(&records, before);
        size_t lines = 0;
        const Outcome got_records =
            RunLoad([&] { lines = LoadBinRecordsParallel(path, records, options); });
        EXPECT_EQ(got_records.error, expected.error) << what << ", records only";
        EXPECT_EQ(got_records.error_line, expected.error_line) << what << ", records only";
        if (expected.error.empty()) {
          EXPECT_EQ(lines, want_list.Count()) << what;
        }
        ExpectSameLoad(want_list, want, want_list, records, what + ", records only", before);
        if (HasFatalFailure()) return expected;
      }
    }
    return expected;
  }

  TempDir dir_;
};

// splitmix64: the same inputs on every machine.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  size_t Below(size_t n) { return static_cast<size_t>(Next() % n); }

 private:
  uint64_t state_;
};

// A database text mixing record lines (a small pool of BINs, so duplicates are common, in all
// value forms), headings, blanks, long and odd columns and every kind of break; bad BINs and
// NULs only when asked for.
std::string MakeText(uint64_t seed, size_t lines, bool bad_bins, bool nuls) {
  static const char* const kBins[] = {"412921",  "412922",   "+00001", "$1E240", "x1e240",
                                      "0X1E24",  "200000",   "999999", "12345;", "000000",
                                      "4129210", "41292199", "7",      "abc",    "  5  "};
  static const char* const kRests[] = {
      ";Visa;First Example Bank ; credit;Gold;Ruritania;RT;RTA;0042;extra ten;eleven; and more  ",
      ";VISA;BANK",
      "",
      ";;;;;;;;000;",
      ";a;b;c;d;e;f;g;h;i;j;k;l;m",
      ";Mastercard  ;\tBank of x\t;debit;;US;US;USA;840;+1;http://x.example",
      ";dup"};
  static const char* const kBreaks[] = {"\r\n", "\n", "\r", "\r\n", "\n", "\r\r\n", "\n\r", ""};
  Random random(seed);
  std::string text;
  for (size_t i = 0; i < lines; ++i) {
    const size_t kind = random.Below(20);
    if (kind == 0) {
      text += "BIN;BRAND;BANK";
    } else if (kind == 1) {
      text += std::string(random.Below(4), ' ');
    } else if (kind == 2) {
      text += kBins[random.Below(std::size(kBins))];
      text += ';' + std::string(300 + random.Below(40), 'q') + ";x";
    } else if (kind == 3 && bad_bins) {
      text += random.Below(2) == 0 ? "-12345;bad" : "$FFFFFF;bad";
    } else if (kind == 4 && nuls) {
      text +=
          "41\0"
          "2921;nul"s;
    } else {
      text += kBins[random.Below(std::size(kBins))];
      text += kRests[random.Below(std::size(kRests))];
    }
    text += kBreaks[random.Below(std::size(kBreaks))];
  }
  return text;
}

TEST_F(ParallelLoaderTest, GeneratedTextsLoadAsSerially) {
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string text = MakeText(seed, 40 + seed * 7, false, false);
    const Outcome outcome = ExpectSameAsSerial(text);
    EXPECT_EQ(outcome.error, "");
    if (HasFatalFailure()) return;
  }
}

TEST_F(ParallelLoaderTest, GeneratedTextsWithBadBinsAndNulsLoadAsSerially) {
  for (uint64_t seed = 100; seed <= 115; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ExpectSameAsSerial(MakeText(seed, 60, seed % 2 == 0, seed % 3 == 0));
    if (HasFatalFailure()) return;
  }
}

TEST_F(ParallelLoaderTest, StoreThatAlreadyHoldsRecords) {
  ExpectSameAsSerial("412921;NEW\r\n000100;X\r\n412921;NEWER\r\n", {0, 1, 5},
                     {"412921;OLD", "555555;KEPT", "000100;OLD"});
}

struct EdgeCase {
  const char* what;
  std::string text;
};

const std::string kLongLine = "412921;" + std::string(1 << 20, 'a') + ";b;c\r\n200000;after";

const EdgeCase kEdgeCases[] = {
    {"empty file", ""},
    {"only breaks", "\r\n\n\r\r\n\n\n\r"},
    {"no final break", "412921;A\r\n412922;B"},
    {"lone CR", "412921;A\r412922;B\r\r412923;C\r"},
    {"CR LF pairs everywhere", "1;A\r\n\r\n2;B\r\n\r\r\n\n\r3;C\r\n"},
    {"NUL in the middle",
     "412921;A\r\n4129\0"
     "22;B\r\n412923;C\r\n"s},
    {"NUL first",
     "\0"
     "412921;A\r\n"s},
    {"NUL after CR", "412921;A\r\0\n412922;B"s},
    {"a 1 MB single line", kLongLine},
    {"duplicates across pieces", "5;A\n6;B\n5;C\n7;D\n6;E\n5;F\n"},
};

TEST_F(ParallelLoaderTest, EdgeCasesLoadAsSerially) {
  for (const EdgeCase& c : kEdgeCases) {
    SCOPED_TRACE(c.what);
    ExpectSameAsSerial(c.text, c.text.size() > 4096 ? std::vector<size_t>{0, 1000, 65536}
                                                    : std::vector<size_t>{0, 1, 2, 3, 5, 9});
    if (HasFatalFailure()) return;
  }
}

TEST_F(ParallelLoaderTest, RangeErrorInALaterPieceKeepsTheEarlierLines) {
  std::string text;
  for (int i = 1; i <= 300; ++i)
    text += std::to_string(100000 + i) + ";BANK " + std::to_string(i) + ";\r\n";
  text += "-12345;bad\r\n";
  // Later lines: a lower and a higher BIN, a duplicate of an earlier one, another bad line.
  text += "000001;LOW\r\n999999;HIGH\r\n100001;LATER\r\n$FFFFFF;bad\r\n";
  const Outcome outcome = ExpectSameAsSerial(text, {0, 1, 17, 200, 4096});
  EXPECT_EQ(outcome.error, "Range check error");
  EXPECT_EQ(outcome.error_line, 301);

  // The parallel load itself: the earlier records, their bounds and the whole list.
  ParallelLoadOptions options;
  options.threads = 7;
  options.min_parallel_bytes = 0;
  options.chunk_bytes = 50;
  PlainDisplayList list;
  BinStore store;
  const Outcome got =
      RunLoad([&] { LoadBinFileParallel(dir_.Write("bad.csv", text), list, store, options); });
  EXPECT_EQ(got.error_line, 301);
  EXPECT_EQ(list.Count(), 305u);
  EXPECT_EQ(store.RecordCount(), 300u);
  EXPECT_EQ(store.LowestBin(), 100001);
  EXPECT_EQ(store.HighestBin(), 100300);
  ASSERT_NE(store.RecordAt(100001), nullptr);
  EXPECT_EQ(store.RecordAt(100001)->Brand(), "BANK 1");
  EXPECT_EQ(store.RecordAt(1), nullptr);
  EXPECT_EQ(store.RecordAt(999999), nullptr);
}

TEST_F(ParallelLoaderTest, EmptyingTheStoreAfterwardsClearsEverySlot) {
  const std::string path = dir_.Write("bins.csv", "000005;A\r\n999999;B\r\n000005;C\r\n400000;D");
  ParallelLoadOptions options;
  options.threads = 3;
  options.min_parallel_bytes = 0;
  options.chunk_bytes = 4;
  PlainDisplayList list;
  BinStore store;
  LoadBinFileParallel(path, list, store, options);
  ASSERT_EQ(store.RecordCount(), 3u);
  EXPECT_EQ(store.RecordAt(5)->Column10(), "C");
  store.FreeAllRecords();
  EXPECT_EQ(store.RecordCount(), 0u);
  for (const int32_t v : {5, 400000, 999999})
    EXPECT_EQ(store.RecordAt(v), nullptr) << v;
  // The emptied store takes a load as a new one does.
  LoadBinFileParallel(path, list, store, options);
  EXPECT_EQ(store.RecordCount(), 3u);
  EXPECT_EQ(store.RecordAt(999999)->Column10(), "B");
}

TEST_F(ParallelLoaderTest, LargeFileWithDefaultPieces) {
  // Above the size at which the default options read in parallel.
  std::string text;
  for (uint64_t seed = 1; text.size() < (size_t{3} << 20); ++seed)
    text += MakeText(seed, 2000, false, false);
  const std::string path = dir_.Write("large.csv", text);
  PlainDisplayList want_list;
  BinStore want;
  LoadBinFile(path, want_list, want);
  for (const unsigned threads : {2u, 7u, 16u}) {
    PlainDisplayList list;
    BinStore store;
    LoadBinFileParallel(path, list, store, threads);
    ExpectSameLoad(want_list, want, list, store, "threads " + std::to_string(threads));
    BinStore records;
    ParallelLoadOptions options;
    options.threads = threads;
    EXPECT_EQ(LoadBinRecordsParallel(path, records, options), want_list.Count());
    ExpectSameLoad(want_list, want, want_list, records, "records only, " + std::to_string(threads));
  }
}

// The records-only load sizes its room from the file's size, for lines of a real file's length;
// a larger file of much shorter lines, with texts that all differ or not, needs more and is loaded
// another way, into the store as the load found it. A file of more record lines than the store
// has slots stores only the last line of each BIN, lines of one BIN in a row included, and stops
// at a bad line as any other.
TEST_F(ParallelLoaderTest, LargeFilesOfShortLinesLoadAsSerially) {
  struct Case {
    const char* what;
    size_t lines;
    size_t bins;  // BINs 1 to bins, in turn
    bool distinct_texts;
    size_t bad_line;  // a bad line at this index (0: none)
  };
  const Case cases[] = {
      {"texts alike", 600'000, 999'999, false, 0},
      {"texts all differ", 600'000, 999'999, true, 0},
      {"more lines than slots", 1'000'100, 999'999, true, 0},
      {"more lines than slots, a bad line", 1'000'100, 999'999, false, 1'000'050},
      {"one BIN in a row", 1'000'100, 1, false, 0},
      {"two BINs in turn", 1'000'100, 2, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    for (size_t i = 0; i < c.lines; ++i) {
      if (c.bad_line != 0 && i == c.bad_line) text += "-12345;bad\n";
      text += std::to_string(1 + i % c.bins);
      if (c.distinct_texts) text += ';' + std::to_string(i);
      text += i % 3 == 0 ? "\r\n" : "\n";
    }
    // The files of more lines than slots are large: fewer thread counts.
    if (c.lines > 999'999) {
      ExpectSameAsSerial(text, {0}, {"412921;OLD", "000100;KEPT"}, {3, 16});
    } else {
      ExpectSameAsSerial(text, {0}, {"412921;OLD", "000100;KEPT"});
    }
    if (HasFatalFailure()) return;
  }
}

TEST_F(ParallelLoaderTest, OpenErrorsMatchTheSerialLoader) {
  const std::string missing = (dir_.path() / "missing.csv").string();
  const std::string directory = dir_.path().string();
  for (const std::string& path : {missing, directory}) {
    SCOPED_TRACE(path);
    PlainDisplayList want_list;
    BinStore want;
    const Outcome expected = RunLoad([&] { LoadBinFile(path, want_list, want); });
    ASSERT_NE(expected.error, "");
    EXPECT_EQ(expected.error.rfind("Cannot open file \"" + path + "\". ", 0), 0u);
    for (const unsigned threads : {1u, 2u, 16u}) {
      ParallelLoadOptions options;
      options.threads = threads;
      options.min_parallel_bytes = 0;
      PlainDisplayList list;
      list.Add("stale line");
      BinStore store;
      store.SetLowestBin(7);
      store.SetHighestBin(8);
      const Outcome got = RunLoad([&] { LoadBinFileParallel(path, list, store, options); });
      EXPECT_EQ(got.error, expected.error);
      EXPECT_EQ(list.Count(), 0u);
      EXPECT_EQ(store.LowestBin(), 7);
      EXPECT_EQ(store.HighestBin(), 8);
    }
  }
}

}  // namespace
}  // namespace dravello
