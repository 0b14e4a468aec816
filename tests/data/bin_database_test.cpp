#include "data/bin_database.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <fstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "data/bin_loader.h"
#include "support/temp_dir.h"

namespace dravello {
namespace {

using testing::TempDir;

// A database of `lines` record lines, a heading and a bad line where asked.
std::string Database(int lines, int bad_line = 0) {
  std::string text = "BIN;BRAND;BANK\r\n";
  for (int i = 1; i <= lines; ++i) {
    if (i == bad_line) {
      text += "-12345;BAD\r\n";
      continue;
    }
    text += std::to_string(400000 + i) + ";VISA;BANK " + std::to_string(i % 7) + "\r\n";
  }
  return text;
}

struct Loaded {
  std::string error;
  int64_t error_line = 0;
  std::vector<std::string> lines;
  size_t line_count = 0;
  size_t records = 0;
  int32_t lowest = 0, highest = 0;
};

Loaded Load(const std::string& path, const DatabaseLoadOptions& options) {
  BinDatabase db;
  Loaded out;
  try {
    db.Load(path, options);
  } catch (const RangeError& e) {
    out.error = e.what();
    out.error_line = e.line();
  } catch (const std::exception& e) {
    out.error = e.what();
  }
  for (size_t i = 0; i < db.Lines().Count(); ++i)
    out.lines.emplace_back(db.Lines().Line(i));
  out.line_count = db.LineCount();
  out.records = db.Store().RecordCount();
  out.lowest = db.Store().LowestBin();
  out.highest = db.Store().HighestBin();
  return out;
}

// One thread or many: the same lines, records, bounds and errors, as LoadBinFile gives them.
TEST(BinDatabaseTest, LoadsAlikeOnOneOrManyThreads) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"small", Database(3)},
      {"large", Database(60000)},  // over a megabyte: the parallel path
      {"bad line", Database(60000, 41234)},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Write(std::string(c.name) + ".csv", c.text);
    PlainDisplayList list;
    BinStore store;
    Loaded want;
    try {
      LoadBinFile(path, list, store);
    } catch (const RangeError& e) {
      want.error = e.what();
      want.error_line = e.line();
    }
    for (size_t i = 0; i < list.Count(); ++i)
      want.lines.emplace_back(list.Line(i));
    want.records = store.RecordCount();
    for (const unsigned threads : {1u, 4u}) {
      for (const bool keep_lines : {true, false}) {
        const std::string what = std::string(c.name) + ", threads " + std::to_string(threads) +
                                 (keep_lines ? "" : ", lines not kept");
        const Loaded got = Load(path, {.threads = threads, .keep_lines = keep_lines});
        EXPECT_EQ(got.error, want.error) << what;
        EXPECT_EQ(got.error_line, want.error_line) << what;
        EXPECT_EQ(got.lines, keep_lines ? want.lines : std::vector<std::string>()) << what;
        if (want.error.empty()) {
          EXPECT_EQ(got.line_count, want.lines.size()) << what;
        }
        EXPECT_EQ(got.records, want.records) << what;
        EXPECT_EQ(got.lowest, store.LowestBin()) << what;
        EXPECT_EQ(got.highest, store.HighestBin()) << what;
      }
    }
  }
}

// Only a regular file is opened when asked: a pipe without a writer would block the load for
// ever, a directory cannot be read; a link to a file is fine.
TEST(BinDatabaseTest, RegularFileOnlyRefusesPipesAndFolders) {
  TempDir dir;
  const std::string file = dir.Write("bins.csv", Database(2));
#if !defined(_WIN32)  // Windows has neither named pipes in folders nor links without a privilege
  const std::string fifo = (dir.path() / "fifo.csv").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = (dir.path() / "link.csv").string();
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
#else
  const std::string link = file;
#endif
  const std::string folder = dir.path().string();
  const std::string missing = (dir.path() / "missing.csv").string();

  const DatabaseLoadOptions only_files{.threads = 2, .regular_file_only = true};
#if !defined(_WIN32)
  EXPECT_EQ(Load(fifo, only_files).error, "Cannot open file \"" + fifo + "\". Not a regular file");
#endif
  EXPECT_EQ(Load(folder, only_files).error, "Cannot open file \"" + folder + "\". Is a directory");
  EXPECT_EQ(Load(missing, only_files).error,
            "Cannot open file \"" + missing + "\". No such file or directory");
  const Loaded linked = Load(link, only_files);
  EXPECT_EQ(linked.error, "");
  EXPECT_EQ(linked.records, 2u);
}

#if !defined(_WIN32)  // /proc and sparse files through truncate
// Bytes this process has read from files so far (the rchar of /proc/self/io), or -1.
int64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = -1;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The peak of this process's resident memory (VmHWM), in bytes, or -1; reset by ResetPeak.
int64_t PeakMemory() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    int64_t kb = 0;
    if (key == "VmHWM:" && status >> kb) return kb << 10;
    status.ignore(1 << 16, '\n');
  }
  return -1;
}
void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

#endif

// A NUL ends the text, so the loaders stop reading there: a 4 GB sparse file whose first NUL
// comes early is loaded as its text before the NUL, reading little of the rest. The lines,
// records and bounds are those of that text, on one thread or many, lines kept or not.
TEST(BinDatabaseTest, ReadingStopsAtTheFirstNulOfAHugeSparseFile) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs /proc/self/io and /proc/self/status, and a sparse file made by truncate";
#else
  if (BytesRead() < 0) GTEST_SKIP() << "no /proc/self/io";
  const TempDir dir;
  struct Case {
    const char* name;
    std::string head;  // the bytes before the file's zeros
    size_t lines, records;
    int32_t lowest, highest;
  };
  const std::string large = Database(60000);  // more than a piece, so the NUL is in a later one
  const Case cases[] = {
      {"NUL at byte 0", "", 0, 0, kLowestBinWhileLoading, 0},
      {"NUL in a line", "400001;VISA\r\n400002;VI", 2, 2, 400001, 400002},
      {"NUL after many lines", large, 60001, 60000, 400001, 460000},
  };
  constexpr off_t kSize = off_t{4} << 30;
  for (const Case& c : cases) {
    const std::string path = dir.Write("sparse.csv", c.head);
    if (truncate(path.c_str(), kSize) != 0) GTEST_SKIP() << "no sparse file of 4 GB here";
    for (const unsigned threads : {1u, 4u}) {
      for (const bool keep_lines : {true, false}) {
        SCOPED_TRACE(::testing::Message() << c.name << ", " << threads << " threads, lines "
                                          << (keep_lines ? "kept" : "not kept"));
        ResetPeak();
        const int64_t peak_before = PeakMemory();
        const int64_t before = BytesRead();
        const Loaded got =
            Load(path, DatabaseLoadOptions{.threads = threads, .keep_lines = keep_lines});
        EXPECT_LT(BytesRead() - before, int64_t{64} << 20);
        // AddressSanitizer marks the shadow of every allocation, an untouched one too.
        if (!kAddressSanitizer) {
          EXPECT_LT(PeakMemory() - peak_before, int64_t{256} << 20);
        }
        EXPECT_EQ(got.error, "");
        EXPECT_EQ(got.line_count, c.lines);
        EXPECT_EQ(got.lines.size(), keep_lines ? c.lines : 0);
        EXPECT_EQ(got.records, c.records);
        EXPECT_EQ(got.lowest, c.lowest);
        EXPECT_EQ(got.highest, c.highest);
      }
    }
  }
#endif
}

TEST(RangeErrorTextTest, NamesTheLineAndTheFile) {
  EXPECT_EQ(RangeErrorText(RangeError(12), "/data/bins.csv"),
            "Range check error in line 12 of \"/data/bins.csv\"");
  EXPECT_EQ(RangeErrorText(RangeError(), "b.csv"), "Range check error of \"b.csv\"");
}

}  // namespace
}  // namespace dravello
