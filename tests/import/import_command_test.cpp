// dravello-cli import run end to end on fixture lists, its output read back by dravello-cli.
#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "import/importer.h"
#include "support/import_list.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

using Result = dravello::testing::ProgramResult;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ImportCommandTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return (dir_.path() / name).string(); }

  std::set<std::string> FileNames() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      names.insert(entry.path().filename().string());
    return names;
  }

  // Runs dravello-cli with args and stdin_text as its standard input. file_size_limit > 0 (POSIX
  // systems only): the program may write no file beyond that many bytes, and SIGXFSZ is ignored,
  // as on a full disk.
  Result Run(const std::vector<std::string>& args, const std::string& stdin_text = "",
             size_t file_size_limit = 0) {
    const std::string in_path = dir_.Write("stdin.txt", stdin_text);
    const std::string out_path = PathOf("stdout.txt");
    const std::string err_path = PathOf("stderr.txt");
    std::function<void()> in_child;
#if defined(_WIN32)
    (void)file_size_limit;
#else
    if (file_size_limit != 0) {
      in_child = [file_size_limit] {
        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {file_size_limit, file_size_limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(124);
      };
    }
#endif
    const Result result = dravello::testing::RunProgram(DRAVELLO_CLI_PATH, args, in_path, out_path,
                                                        err_path, in_child);
    std::filesystem::remove(in_path);
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);
    return result;
  }

  dravello::testing::TempDir dir_;
};

// A ranges list: two exact BINs, an eight-digit one, a range and a row skipped.
const std::string kRangesList =
    std::string(dravello::importer::kRangesHeading) +
    "\n"
    "45710046,,16,TRUE,visa,Visa/Dankort,debit,,DK,Nordea,,www.nordea.dk,+4570333333,"
    "N\xC3\xA6stved\n"
    "520000,,16,TRUE,mastercard,World,credit,,DE,\"Stadtsparkasse D\xC3\xBCsseldorf\",,,"
    "0049 211,D\xC3\xBCsseldorf\n"
    "55000000,55000199,16,TRUE,mastercard,,debit,,GB,\"Bank, Example\",,http://bank.example,,\n"
    "5500,,16,TRUE,mastercard,,debit,,GB,Short,,,,\n";

TEST_F(ImportCommandTest, ImportedRecordsAreFoundByLookup) {
  const std::string list = dir_.Write("ranges.csv", kRangesList);
  const std::string db = PathOf("bins.csv");
  const Result import = Run({"import", list, "-o", db});
  ASSERT_EQ(import.status, 0) << import.err;
  EXPECT_THAT(import.out, IsEmpty());
  EXPECT_THAT(import.err, StartsWith("rows read: 4\nrecords written: 4\n"
                                     "rows skipped, no BIN of six digits: 1\n"));

  // The eight-digit row is also the table's record beside the database.
  const Result stats = Run({"stats", "--db", db});
  EXPECT_EQ(stats.out, "lines=4\nrecords=4\nlowest=457100\nhighest=550001\nrecords8=1\n");
  EXPECT_THAT(stats.err, IsEmpty());

  // The brand and, in some brand groups, the card types of a result line come from the built-in
  // brand table; the BIN, the bank, the country and its codes, the phone and the URL are the
  // list's.
  const Result lookup =
      Run({"lookup", "--db", db}, "4571004500000000\n5200001234567890\n5500019999999999\n");
  ASSERT_EQ(lookup.status, 0) << lookup.err;
  const std::vector<std::string> lines = {
      "457100;VISA;NORDEA;DEBIT;VISA/DANKORT;DENMARK;DK;DNK;208;+4570333333;WWW.NORDEA.DK",
      "520000;MASTERCARD;STADTSPARKASSE D\xDCSSELDORF;CREDIT;WORLD;GERMANY;DE;DEU;276;0049 211;",
      "550001;MASTERCARD;BANK, EXAMPLE;DEBIT;;UNITED KINGDOM;GB;GBR;826;;HTTP://BANK.EXAMPLE",
  };
  EXPECT_EQ(lookup.out, lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n");
}

TEST_F(ImportCommandTest, StandardInputToStandardOutput) {
  const Result r = Run({"import", "--format", "ranges"}, kRangesList);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string expected;
  dravello::importer::ImportBinList(kRangesList, dravello::importer::InputFormat::kRanges,
                                    &expected);
  EXPECT_EQ(r.out, expected);
  EXPECT_THAT(r.err, HasSubstr("records written: 4\n"));
  EXPECT_EQ(Run({"import", "-"}, kRangesList).out, expected);
}

TEST_F(ImportCommandTest, FailuresLeaveTheOutputFileAsItWas) {
  const std::string old_db = "400000;OLD\r\n";
  const std::string db = dir_.Write("bins.csv", old_db);
  const std::string list = dir_.Write("ranges.csv", kRangesList);
  const std::string semicolons = dir_.Write("db.csv", old_db);
  const std::string missing = PathOf("missing.csv");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
    size_t file_size_limit = 0;
  };
  const std::vector<Case> cases = {
      {{"import", semicolons, "-o", db},
       1,
       "Cannot import \"" + semicolons + "\". Unknown heading: expected the heading"},
      {{"import", "-o", db}, 1, "Cannot import standard input. Empty input: expected"},
      {{"import", missing, "-o", db}, 1, "Cannot open file \"" + missing + "\"."},
      {{"import", list, "-o", db}, 1, "Cannot write to file \"" + db + "\". File too large\n", 200},
      {{"import", list}, 1, "Cannot write to standard output. File too large\n", 200},
      {{"import", "--format", "csv", list, "-o", db}, 64, "--format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
#if defined(_WIN32)
    if (c.file_size_limit != 0) continue;  // a limit on the child's files needs setrlimit
#endif
    const Result r = Run(c.args, "", c.file_size_limit);
    EXPECT_EQ(r.status, c.status);
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_THAT(r.err, ::testing::Not(HasSubstr("records written")));
    EXPECT_EQ(ReadAll(db), old_db);
    EXPECT_EQ(FileNames(), (std::set<std::string>{"bins.csv", "ranges.csv", "db.csv"}));
  }
}

// A NUL byte makes the input no list: its line is named, and nothing is written.
TEST_F(ImportCommandTest, ANulByteIsNamedAndNothingIsWritten) {
  const std::string old_db = "400000;OLD\r\n";
  const std::string db = dir_.Write("bins.csv", old_db);
  const std::string with_nul = kRangesList + std::string("\0", 1) + "550002,,16\n";
  const std::string list = dir_.Write("with-nul.csv", with_nul);
  const Result from_file = Run({"import", list, "-o", db});
  EXPECT_EQ(from_file.status, 1);
  EXPECT_EQ(from_file.err, "NUL byte in line 6 of \"" + list + "\"\n");
  EXPECT_EQ(ReadAll(db), old_db);
  const Result from_stdin = Run({"import"}, with_nul);
  EXPECT_EQ(from_stdin.status, 1);
  EXPECT_EQ(from_stdin.err, "NUL byte in line 6 of standard input\n");
  EXPECT_THAT(from_stdin.out, IsEmpty());
  EXPECT_EQ(FileNames(), (std::set<std::string>{"bins.csv", "with-nul.csv"}));
}

// Names are bytes, on Windows UTF-8, for the list read as for the database written: given on the
// command line they name the files the core names by them. On Windows they travel in a wide
// command line, as a console gives them; main's narrow arguments would have "?" for what the ANSI
// code page (1252 under wine in C.UTF-8) lacks.
TEST_F(ImportCommandTest, NonAsciiNamesNameTheSameFileForInputAndOutput) {
  struct Case {
    std::string list_name;
    std::string out_name;
  };
  // "été" is in code page 1252 and "東" is not; "€" and "é" are in it, with spaces around them;
  // "東 К" is in no single-byte code page, and the face is a surrogate pair in UTF-16.
  const std::vector<Case> cases = {
      {"liste-\xC3\xA9t\xC3\xA9.csv", "base-\xE6\x9D\xB1.csv"},
      {"\xE2\x82\xAC list.csv", "caf\xC3\xA9 base.csv"},
      {"\xE6\x9D\xB1 \xD0\x9A.csv", "\xF0\x9F\x98\x80.csv"},
  };
  const auto native = [&](const std::string& name) {
    return dir_.path() / std::u8string(reinterpret_cast<const char8_t*>(name.data()), name.size());
  };
  std::string database;
  dravello::importer::ImportBinList(kRangesList, dravello::importer::InputFormat::kAuto, &database);
  for (const Case& c : cases) {
    const std::string shown = c.list_name + " -> " + c.out_name;
    { std::ofstream(native(c.list_name), std::ios::binary) << kRangesList; }
    const Result r = Run({"import", PathOf("") + c.list_name, "-o", PathOf("") + c.out_name});
    EXPECT_EQ(r.status, 0) << shown << ": " << r.err;
    std::ifstream in(native(c.out_name), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              database)
        << shown;
    in.close();
    std::filesystem::remove(native(c.list_name));
    std::filesystem::remove(native(c.out_name));
  }
}

// Targets of -o that are no plain file: the database is appended to a log that standard output
// is open on, a pipe without a reader and an empty name are refused before the input is read.
TEST_F(ImportCommandTest, OutputTargets) {
#if defined(_WIN32)
  // The targets Windows has: the null device takes the database, an empty name is refused.
  // Named pipes, /dev names and descriptors that append it has not.
  const std::string list = dir_.Write("ranges.csv", kRangesList);
  Result r = Run({"import", list, "-o", "NUL"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("records written: 4\n"));
  r = Run({"import", list, "-o", ""});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot create file \"\". No such file or directory\n");
  EXPECT_EQ(FileNames(), std::set<std::string>{"ranges.csv"});
#else
  const std::string list = dir_.Write("ranges.csv", kRangesList);
  std::string database;
  dravello::importer::ImportBinList(kRangesList, dravello::importer::InputFormat::kAuto, &database);
  const std::string log = dir_.Write("app.log", "earlier lines\n");
  const std::string fifo = PathOf("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string out_path = PathOf("stdout.txt");
  const std::string err_path = PathOf("stderr.txt");
  auto run = [&](const std::vector<std::string>& args, const std::function<void()>& in_child) {
    return dravello::testing::RunProgram(DRAVELLO_CLI_PATH, args, "/dev/null", out_path, err_path,
                                         in_child);
  };
  // >> app.log
  Result r = run({"import", list, "-o", "/dev/stdout"}, [&] {
    alarm(20);
    dup2(open(log.c_str(), O_WRONLY | O_APPEND), 1);
  });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(log), "earlier lines\n" + database);

  r = run({"import", list, "-o", fifo}, [] { alarm(20); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot create file \"" + fifo + "\". Not a regular file\n");

  // An endless input is never read: the empty name is refused first.
  r = run({"import", "/dev/zero", "-o", ""}, [] { alarm(20); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot create file \"\". No such file or directory\n");
  EXPECT_EQ(FileNames(),
            (std::set<std::string>{"ranges.csv", "app.log", "fifo", "stdout.txt", "stderr.txt"}));
#endif
}

}  // namespace
