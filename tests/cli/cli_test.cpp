// End-to-end tests of dravello-cli: the built program run on small fixture files.
#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/internal/platform.h"
#include "data/bin_loader.h"
#include "data/bin_store.h"
#include "data/brand_index.h"
#include "data/bulk_lookup.h"
#include "data/display_list.h"
#include "data/filter.h"
#include "data/result_line.h"
#include "data/tables/iso_countries.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "support/faults.h"
#include "support/run_program.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr int kLoadError = 2;

using Result = dravello::testing::ProgramResult;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// Lines joined with the given break, each line followed by it.
// What a filter run lists: the lines SearchFilter finds one after the other, each with LF.
std::string SearchFilterLines(const dravello::BinStore& store, const dravello::BrandIndex& brands,
                              const dravello::FilterCriteria& criteria) {
  std::string lines;
  int64_t position = store.LowestBin();
  for (;;) {
    const std::string line =
        dravello::SearchFilter(store, brands, &position, store.HighestBin(), criteria);
    if (line.empty()) return lines;
    lines += line + "\n";
  }
}

std::string Join(const std::vector<std::string>& lines, const std::string& lf = "\n") {
  std::string text;
  for (const std::string& line : lines)
    text += line + lf;
  return text;
}

// text, count times over.
std::string Repeat(const std::string& text, size_t count) {
  std::string all;
  all.reserve(text.size() * count);
  for (size_t i = 0; i < count; ++i)
    all += text;
  return all;
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = dravello::platform::CreateUniqueFolder(::testing::TempDir() + "dravello_cli_XXXXXX");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }

  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = PathOf(name);
    WriteAll(path, bytes);
    return path;
  }

  // Runs dravello-cli with args; stdin_text, when given, is its standard input (else /dev/null).
  Result Run(const std::vector<std::string>& args, const std::string* stdin_text = nullptr) {
    return RunFrom(args, stdin_text ? WriteFile("stdin.txt", *stdin_text) : "/dev/null");
  }
  // Runs dravello-cli with args and standard input from in_path. in_child, when given, runs in
  // the child just before the program starts, its output files already open (to limit the
  // program, or to give up root).
  Result RunFrom(const std::vector<std::string>& args, const std::string& in_path,
                 const std::function<void()>& in_child = {}) {
    return dravello::testing::RunProgram(cli_path_, args, in_path, PathOf("stdout.txt"),
                                         PathOf("stderr.txt"), in_child);
  }
  Result RunWithInput(const std::vector<std::string>& args, const std::string& stdin_text) {
    return Run(args, &stdin_text);
  }

  std::string dir_;
  // The program that Run and RunFrom start.
  std::string cli_path_ = DRAVELLO_CLI_PATH;
};

// ---- the fixture database and what its records look like as result lines ----------------------

// Line 1 a heading, line 5 blank, line 10 repeats the BIN of line 3 (the later line wins), line 11
// holds BIN 000000; the others are records. Lower-case text, a Windows-1252 byte, a Column9 with a
// leading zero and overriding brand groups are among them.
const std::vector<std::string> kFixtureLines = {
    "BIN;BRAND;BANK;TYPE1;TYPE2;COUNTRY;A2;A3;NUM;PHONE;URL",
    "493600;SWITCH/MAESTRO;EXAMPLE BANK;CREDIT;CLASSIC;UNITED KINGDOM;GB;GBR;826;;",
    "448400;VISA;EXAMPLE BANK;CREDIT;CORPORATE;CANADA;CA;CAN;124;;",
    "200000;PRIVATE LABEL;;CREDIT;;UNITED STATES;US;USA;840;;",
    "",
    "560000;Maestro;Lower Bank;debit;;GERMANY;DE;DEU;276;+4912345;http://www.lower.example",
    "150000;LOCAL BRAND;LOW BIN BANK;DEBIT;ATM CARD;FRANCE;FR;FRA;250;;",
    "352800;JCB;BANQUE \xC9TOILE;DEBIT;GOLD;JAPAN;JP;JPN;392;;",
    "490300;VISA;;DEBIT;;;;;;;",
    "448400;VISA;LATER BANK;DEBIT;BUSINESS;CANADA;CA;CAN;124;;",
    "000000;NOTHING",
    "601100;DISCOVER;;CREDIT;;BRAZIL;BR;BRA;076;;",
};

// Result lines by BIN, in ascending BIN order.
const std::string k150000 = "150000;UNKNOWN BRAND;LOW BIN BANK;DEBIT;ATM CARD;FRANCE;FR;FRA;250;;";
const std::string k200000 = "200000;UNKNOWN BRAND;;CREDIT;;UNITED STATES;US;USA;840;;";
const std::string k352800 = "352800;JCB;BANQUE \xC9TOILE;CREDIT;GOLD;JAPAN;JP;JPN;392;;";
const std::string k448400 = "448400;VISA;LATER BANK;DEBIT;PURCHASING;CANADA;CA;CAN;124;;";
const std::string k490300 = "490300;VISA;;DEBIT;ATM ONLY;;;;;;";
const std::string k493600 =
    "493600;SWITCH/MAESTRO;EXAMPLE BANK;DEBIT;CLASSIC;UNITED KINGDOM;GB;GBR;826;;";
const std::string k560000 =
    "560000;MAESTRO;LOWER BANK;DEBIT;;GERMANY;DE;DEU;276;+4912345;HTTP://WWW.LOWER.EXAMPLE";
const std::string k601100 = "601100;DISCOVER;;CREDIT;;BRAZIL;BR;BRA;76;;";

// A public BIN list of one row, for import.
const std::string kBinList =
    "BIN,Brand,Type,Category,Issuer,IssuerPhone,IssuerUrl,isoCode2,isoCode3,CountryName\n"
    "493600,VISA,DEBIT,CLASSIC,SOME BANK,,,US,USA,UNITED STATES\n";

class FixtureTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    db_ = WriteFile("bins.csv", Join(kFixtureLines, "\r\n"));
  }
  std::string db_;
};

// ---- stats --------------------------------------------------------------------------------------

TEST_F(FixtureTest, StatsCountsLinesRecordsAndBounds) {
  const Result r = Run({"stats", "--db", db_});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "lines=12\nrecords=8\nlowest=150000\nhighest=601100\n");
  EXPECT_THAT(r.err, IsEmpty());
}

TEST_F(CliTest, StatsOfFilesWithoutRecords) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", "lines=0\nrecords=0\nlowest=1000000000\nhighest=0\n"},
      {"BIN;BRAND\r\n\r\n000000;X\r\n", "lines=3\nrecords=0\nlowest=1000000000\nhighest=0\n"},
      // A NUL ends the text: the record after it is neither a line nor stored.
      {std::string("400000;VISA\n\0"
                   "500000;X\n",
                   22),
       "lines=1\nrecords=1\nlowest=400000\nhighest=400000\n"},
      // CR alone and LF alone end lines too.
      {"400000;A\r500000;B\n600000;C", "lines=3\nrecords=3\nlowest=400000\nhighest=600000\n"},
  };
  for (const Case& c : cases) {
    const std::string db = WriteFile("db.csv", c.bytes);
    const Result r = Run({"stats", "--db", db});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.expected) << "file: " << ::testing::PrintToString(c.bytes);
  }
}

// ---- load errors --------------------------------------------------------------------------------

TEST_F(CliTest, LoadErrorsGiveTheLoadersMessageAndStatus2ForEveryCommand) {
  const std::string missing = PathOf("no-such-file.csv");
  const std::string directory = PathOf("folder");
  ASSERT_TRUE(std::filesystem::create_directory(directory));
  const std::string negative =
      WriteFile("negative.csv", "BIN;X\r\n400000;VISA\r\n-12345;BAD\r\n500000;MC\r\n");
  const std::string too_big = WriteFile("hex.csv", "400000;VISA\n$FFFFF;BAD\n");
  const std::string input = WriteFile("input.txt", "400000\n");

  struct Case {
    std::string db;
    std::vector<std::string> expected_parts;
  };
  const std::vector<Case> cases = {
      {missing, {"Cannot open file \"" + missing + "\". No such file or directory"}},
      {directory, {"Cannot open file \"" + directory + "\". Is a directory"}},
      {negative, {"Range check error", "line 3"}},
      {too_big, {"Range check error", "line 2"}},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"stats"}, {"filter"}, {"types"}, {"lookup", input}};
  for (const Case& c : cases) {
    for (std::vector<std::string> args : commands) {
      args.insert(args.begin() + 1, {"--db", c.db});
      const Result r = Run(args);
      EXPECT_EQ(r.status, kLoadError) << args[0] << " " << c.db;
      EXPECT_THAT(r.out, IsEmpty()) << args[0] << " " << c.db;
      for (const std::string& part : c.expected_parts) {
        EXPECT_THAT(r.err, HasSubstr(part)) << args[0] << " " << c.db;
      }
    }
  }
}

// ---- bad usage and help -------------------------------------------------------------------------

TEST_F(FixtureTest, BadUsageShowsUsageOnStandardErrorWithAStatusOtherThan2) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"bogus"},
      {"stats"},
      {"stats", "--db"},
      {"stats", "--db", db_, "extra"},
      {"filter", "--db", db_, "--unknown", "X"},
      {"filter", "--db", db_, "--brand"},
      {"types", "--db", db_, "--type1", "DEBIT"},
      {"brand"},
      {"lookup", "--db", db_, "a.txt", "b.txt"},
      {"lookup", "--not-found", "x.txt"},
      {"lists"},
      {"lists", "--db", db_, "--ini"},
      {"--db", db_},
  };
  for (const std::vector<std::string>& args : cases) {
    const std::string shown = ::testing::PrintToString(args);
    const Result r = Run(args);
    EXPECT_NE(r.status, 0) << shown;
    EXPECT_NE(r.status, kLoadError) << shown;
    EXPECT_LT(r.status, 128) << shown;  // no crash
    EXPECT_THAT(r.out, IsEmpty()) << shown;
    EXPECT_THAT(r.err, HasSubstr("Usage: dravello-cli")) << shown;
  }
}

TEST_F(CliTest, UnknownSubcommandIsNamedWithStatus64) {
  struct Case {
    std::vector<std::string> args;
    std::string name;  // empty: the word is no subcommand's place, the parser's message stands
  };
  const std::vector<Case> cases = {
      {{"bogus"}, "bogus"},       {{"Lookup", "--db", "x.csv"}, "Lookup"},  // letter case counts
      {{"--", "stats"}, ""},      {{"--", "bogus"}, "bogus"},
      {{"--db", "x.csv"}, ""},  // an option the program does not have, then its value
      {{"--bogus", "stats"}, ""},
  };
  for (const Case& c : cases) {
    const std::string shown = ::testing::PrintToString(c.args);
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, 64) << shown;
    EXPECT_THAT(r.out, IsEmpty()) << shown;
    EXPECT_THAT(r.err, HasSubstr("Usage: dravello-cli")) << shown;
    if (c.name.empty()) {
      EXPECT_THAT(r.err, Not(HasSubstr("unknown subcommand"))) << shown;
    } else {
      EXPECT_THAT(r.err, ::testing::StartsWith("dravello-cli: unknown subcommand " + c.name + "\n"))
          << shown;
    }
  }
}

// Every argument reaches the program as it was given, in UTF-8: the unknown subcommand's message
// shows it back. On Windows the test starts the program with a wide command line, as a console
// does; the cases hold what the ANSI code page (1252 under wine in C.UTF-8) has and lacks, and
// what CommandLineToArgvW reads from quotes and from backslashes before them.
TEST_F(CliTest, ArgumentsArriveWhole) {
  const std::vector<std::string> cases = {
      "plain",
      "two words",
      "tab\tinside",
      "caf\xC3\xA9",               // "é", in code page 1252
      "\xE2\x82\xAC",              // "€", in it at 0x80
      "\xE6\x9D\xB1\xE4\xBA\xAC",  // "東京", in no single-byte code page
      "\xF0\x9F\x98\x80",          // a surrogate pair in UTF-16
      "say \"hi\"",
      "\"",
      "back\\slash",        // backslashes before no quote stand as they are
      "\\\\server\\share",  // two at the start too
      "ends\\",             // one before the closing quote
      "ends\\\\",           // two before it
      "\\\"",               // one before a quote of the argument
      "\\\\\"x",            // two before one
      "",
  };
  for (const std::string& arg : cases) {
    const std::string shown = ::testing::PrintToString(arg);
    const Result r = Run({arg});
    EXPECT_EQ(r.status, 64) << shown;
    EXPECT_THAT(r.err, ::testing::StartsWith("dravello-cli: unknown subcommand " + arg + "\n"))
        << shown;
  }
}

TEST_F(CliTest, HelpOnEverySubcommand) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> expected_parts;
  };
  const std::vector<Case> cases = {
      {{"--help"},
       {"Usage: dravello-cli", "lookup", "filter", "types", "brand", "stats", "import", "lists"}},
      {{"lookup", "--help"}, {"Usage: dravello-cli lookup", "--db", "--not-found", "INPUT"}},
      {{"filter", "--help"},
       {"Usage: dravello-cli filter", "--brand", "--type1", "--type2", "--country"}},
      {{"types", "-h"}, {"Usage: dravello-cli types", "--db", "--brand"}},
      {{"brand", "--help"}, {"Usage: dravello-cli brand", "BIN_TEXT"}},
      {{"stats", "--help"}, {"Usage: dravello-cli stats", "--db"}},
      {{"lists", "--help"}, {"Usage: dravello-cli lists", "--db", "--ini", "CR LF"}},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0];
    EXPECT_THAT(r.err, IsEmpty()) << c.args[0];
    for (const std::string& part : c.expected_parts) {
      EXPECT_THAT(r.out, HasSubstr(part)) << ::testing::PrintToString(c.args);
    }
  }
}

TEST_F(CliTest, VersionPrintsTheProjectVersion) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--version"}, {"--version", "stats"}}) {
    const Result r = Run(args);
    EXPECT_EQ(r.status, 0) << ::testing::PrintToString(args);
    EXPECT_EQ(r.out, "dravello-cli " DRAVELLO_PROJECT_VERSION "\n")
        << ::testing::PrintToString(args);
    EXPECT_THAT(r.err, IsEmpty()) << ::testing::PrintToString(args);
  }
}

// ---- filter -------------------------------------------------------------------------------------

TEST_F(FixtureTest, FilterCriteria) {
  struct Case {
    std::vector<std::string> criteria;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> all = {k150000, k200000, k352800, k448400,
                                        k490300, k493600, k560000, k601100};
  const std::vector<Case> cases = {
      {{}, all},
      {{"--brand", "All", "--type1", "All", "--type2", "All", "--country", "All"}, all},
      // The brand is found within the record's brand: MAESTRO also lists SWITCH/MAESTRO.
      {{"--brand", "MAESTRO"}, {k493600, k560000}},
      {{"--brand", "SWITCH"}, {k493600}},
      // The empty brand is a real criterion that no record passes, in either spelling.
      {{"--brand", ""}, {}},
      {{"--brand="}, {}},
      // Letter case counts; records hold capitals only.
      {{"--brand", "maestro"}, {}},
      // "ALL" is a brand text, not the wildcard.
      {{"--brand", "ALL"}, {}},
      // The tests look at the loaded fields, not at what the result line shows: 352800 is
      // listed as DEBIT although its line shows CREDIT.
      {{"--type1", "DEBIT"}, {k150000, k352800, k448400, k490300, k560000}},
      {{"--type1", "CREDIT"}, {k200000, k493600, k601100}},
      {{"--type2", ""}, {k200000, k490300, k560000, k601100}},
      {{"--type2", "PURCHASING"}, {}},
      {{"--country", "CANADA"}, {k448400}},
      {{"--country", "Canada"}, {}},
      {{"--country", ""}, {k490300}},
      {{"--brand", "VISA", "--type1", "DEBIT", "--country", "CANADA", "--type2", "BUSINESS"},
       {k448400}},
      {{"--brand=VISA", "--type2=BUSINESS"}, {k448400}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"filter", "--db", db_};
    args.insert(args.end(), c.criteria.begin(), c.criteria.end());
    const Result r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Join(c.expected)) << ::testing::PrintToString(c.criteria);
    EXPECT_THAT(r.err, IsEmpty());
  }
}

// ---- types --------------------------------------------------------------------------------------

TEST_F(FixtureTest, TypesListsInSelectorOrder) {
  struct Case {
    std::vector<std::string> brand;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      // "All" sorts among the entries ignoring letter case: before "ATM CARD".
      {{},
       {"TYPE1;All", "TYPE1;CREDIT", "TYPE1;DEBIT", "TYPE2;All", "TYPE2;ATM CARD", "TYPE2;BUSINESS",
        "TYPE2;CLASSIC", "TYPE2;GOLD"}},
      {{"--brand", "VISA"}, {"TYPE1;All", "TYPE1;DEBIT", "TYPE2;All", "TYPE2;BUSINESS"}},
      // Here the brand must equal the record's: SWITCH/MAESTRO does not count for MAESTRO.
      {{"--brand", "MAESTRO"}, {"TYPE1;All", "TYPE1;DEBIT", "TYPE2;All"}},
      {{"--brand", "NO SUCH BRAND"}, {"TYPE1;All", "TYPE2;All"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"types", "--db", db_};
    args.insert(args.end(), c.brand.begin(), c.brand.end());
    const Result r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Join(c.expected)) << ::testing::PrintToString(c.brand);
  }
}

// ---- brand --------------------------------------------------------------------------------------

TEST_F(CliTest, BrandOfBinTexts) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"199999", "199999;UNKNOWN BRAND;;;"},
      {"201400", "201400;DINERS CLUB ENROUTE(INACTIVE);;;"},
      {"490300", "490300;VISA;;;ATM ONLY"},
      {"490302", "490302;SWITCH/MAESTRO;;DEBIT;"},
      {"490599", "490599;VISA;;;ATM ONLY"},
      {"400626", "400626;VISA;;DEBIT;"},
      {"400000", "400000;VISA;;;"},
      {"352800", "352800;JCB;;CREDIT;"},
      {"448400", "448400;VISA;;;PURCHASING"},
      {"560221", "560221;BANKCARD(INACTIVE);;;"},
      {"707665", "707665;RED LIQUID FUEL CARD;;;"},
      {"982614", "982614;UNKNOWN BRAND;;;"},
      {"982615", "982615;GE CAPITAL;;;"},
      {"999999", "999999;UNKNOWN BRAND;;;"},
      {"$78820", "$78820;SWITCH/MAESTRO;;DEBIT;"},
      {"1000000", "1000000;UNKNOWN BRAND;;;"},
      {"abc", "abc;UNKNOWN BRAND;;;"},
      {"", ";UNKNOWN BRAND;;;"},
  };
  std::vector<std::string> args = {"brand"};
  std::string expected;
  for (const auto& [text, line] : cases) {
    args.push_back(text);
    expected += line + "\n";
  }
  const Result r = Run(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);
}

// ---- lookup -------------------------------------------------------------------------------------

// Input lines and where each goes: found (its result line), not found (exactly as read), or
// nowhere (blank).
struct LookupLine {
  std::string text;
  std::string found;  // the expected result line, or empty
  bool not_found;
};

const std::vector<LookupLine> kLookupLines = {
    {"4936001234567890", k493600, false},
    {"", "", false},
    {"   448400", k448400, false},         // blanks before the number
    {"abc", "", true},                     // small letters stay small in the not-found output
    {"150000", "", true},                  // stored, but below 200000
    {"  12 3456", "", true},               // a blank within the first six: leading blanks kept
    {"999999  ", "", true},                // no record; trailing blanks kept
    {"4936001111111111", k493600, false},  // the same BIN again
    {" \t ", "", false},                   // blanks only
    {"$78820", k493600, false},            // hexadecimal
    {"x78820", k493600, false},            // hexadecimal, small x
    {"352800xyz", k352800, false},         // only six characters count
    {"+49360", "", true},                  // a sign leaves too few digits
    {"601100", k601100, false},
};

TEST_F(FixtureTest, LookupSortsLinesIntoFoundAndNotFound) {
  const std::string not_found_path = PathOf("not-found.txt");
  for (const std::string lf : {"\n", "\r\n", "\r"}) {
    std::string input;
    std::string expected_found;
    std::string expected_not_found;
    for (const LookupLine& line : kLookupLines) {
      input += line.text + lf;
      if (!line.found.empty()) expected_found += line.found + "\n";
      if (line.not_found) expected_not_found += line.text + "\n";
    }
    struct Mode {
      std::string name;
      std::vector<std::string> input_args;
      bool use_stdin;
    };
    const std::string input_path = WriteFile("input.txt", input);
    const std::vector<Mode> modes = {
        {"file", {input_path}, false}, {"stdin", {}, true}, {"dash", {"-"}, true}};
    for (const Mode& mode : modes) {
      std::vector<std::string> args = {"lookup", "--db", db_, "--not-found", not_found_path};
      args.insert(args.end(), mode.input_args.begin(), mode.input_args.end());
      const Result r = mode.use_stdin ? RunWithInput(args, input) : Run(args);
      const std::string shown = mode.name + " with " + ::testing::PrintToString(lf);
      EXPECT_EQ(r.status, 0) << shown << ": " << r.err;
      EXPECT_EQ(r.out, expected_found) << shown;
      EXPECT_EQ(ReadAll(not_found_path), expected_not_found) << shown;
      EXPECT_THAT(r.err, IsEmpty()) << shown;
    }
  }
}

TEST_F(FixtureTest, LookupWithoutNotFoundFileWritesFoundLinesOnly) {
  const Result r = RunWithInput({"lookup", "--db", db_}, "abc\n493600\n\n150000\n601100");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Join({k493600, k601100}));
}

TEST_F(FixtureTest, LookupInputEndsAtNul) {
  const Result r = RunWithInput({"lookup", "--db", db_, "--not-found", PathOf("nf.txt")},
                                std::string("493600\nab\0"
                                            "601100\nxyz\n",
                                            21));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Join({k493600}));
  EXPECT_EQ(ReadAll(PathOf("nf.txt")), "ab\n");
}

TEST_F(FixtureTest, LookupOfAnEmptyInputCreatesAnEmptyNotFoundFile) {
  WriteFile("nf.txt", "old contents\n");
  const Result r = RunWithInput({"lookup", "--db", db_, "--not-found", PathOf("nf.txt")}, "\n\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, IsEmpty());
  EXPECT_EQ(ReadAll(PathOf("nf.txt")), "");
}

// A long input is handled in pieces; the output must keep the input's order across them.
TEST_F(FixtureTest, LookupKeepsOrderInALongInput) {
  std::string input;
  std::string expected_found;
  std::string expected_not_found;
  for (int i = 0; i < 120000; ++i) {
    const LookupLine& line = kLookupLines[static_cast<size_t>(i) % kLookupLines.size()];
    // Numbered lines make any reordering visible in the not-found output.
    const std::string text = line.not_found ? line.text + " #" + std::to_string(i) : line.text;
    input += text + (i % 3 == 0 ? "\r\n" : "\n");
    if (!line.found.empty()) expected_found += line.found + "\n";
    if (line.not_found) expected_not_found += text + "\n";
  }
  ASSERT_GT(input.size(), size_t{1} << 20);
  const std::string input_path = WriteFile("long.txt", input);
  const Result r = Run({"lookup", "--db", db_, "--not-found", PathOf("nf.txt"), input_path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == expected_found) << "found lines differ";
  EXPECT_TRUE(ReadAll(PathOf("nf.txt")) == expected_not_found) << "not-found lines differ";
}

// Without a not-found file the input is read piece by piece as the lookup goes: lines longer than
// a piece, a last line without a break and a NUL deep in a piece come out as when read whole.
TEST_F(FixtureTest, StreamedLookupOfLinesLongerThanAPiece) {
  const std::string long_line(200000, 'x');  // a not-found line longer than a piece
  struct Case {
    std::string name;
    std::string input;
    std::string expected;
  };
  std::vector<Case> cases = {
      {"long lines between found ones",
       "4936001234567890\n" + long_line + "\n601100\n" + long_line + "\r\n352800\n",
       k493600 + "\n" + k601100 + "\n" + k352800 + "\n"},
      {"a found line longer than a piece", "601100" + std::string(150000, 'z') + "\n352800\n",
       k601100 + "\n" + k352800 + "\n"},
      {"a long last line without a break", "601100\n" + std::string(100000, 'y'), k601100 + "\n"},
      {"a found last line without a break after a long one", long_line + "\n601100",
       k601100 + "\n"},
      {"a found last line longer than a piece without a break",
       "352800\n" + std::string(70000, 'x') + "\n601100" + std::string(150000, 'z'),
       k352800 + "\n" + k601100 + "\n"},
      {"a NUL after a long line", long_line + "\n601100\n" + std::string(1, '\0') + "352800\n",
       k601100 + "\n"},
      {"CR breaks only", "601100\r" + long_line + "\r352800\r", k601100 + "\n" + k352800 + "\n"},
      // Pieces after the NUL are read side by side with the one that holds it; none of their
      // lines may come out.
      {"a NUL before many pieces of found lines",
       "601100\n" + std::string(1, '\0') + Repeat("352800\n", 40000), k601100 + "\n"},
      {"a NUL deep in the input, in the middle of a line",
       Repeat("601100\n", 30000) + "352800" + std::string(1, '\0') + Repeat("352800\n", 30000),
       Repeat(k601100 + "\n", 30000) + k352800 + "\n"},
  };
  // Line breaks at, just before and just after the ends of 64 KB and 128 KB: where pieces read
  // side by side meet, a line must be in exactly one of them.
  for (const size_t at : {65535, 65536, 65537, 131071, 131072, 131073}) {
    const std::string x(at - 8, 'x');  // the break after it is at offset at - 1
    cases.push_back({"a break at offset " + std::to_string(at - 1),
                     "601100\n" + x + "\n352800\n" + x + "\r\n601100",
                     k601100 + "\n" + k352800 + "\n" + k601100 + "\n"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input_path = WriteFile("input.txt", c.input);
    for (const std::string& from : {input_path, std::string("-")}) {
      const Result r = RunFrom({"lookup", "--db", db_, from}, input_path);
      EXPECT_EQ(r.status, 0) << from << ": " << r.err;
      EXPECT_TRUE(r.out == c.expected) << "found lines differ, input " << from;
    }
  }
}

// A line far longer than a piece counts only by its key: the lookup finds what it finds when the
// input is read whole (as with a not-found file), whatever comes before, in and after the key.
TEST_F(FixtureTest, LongLinesAreLookedUpByTheirKeysAlone) {
  const std::string tail(300000, 'x');
  const std::string blanks(300000, ' ');
  const std::vector<std::string> lines = {
      "601100" + tail,
      blanks + "\t601100" + tail,
      blanks + "601100" + blanks,             // the key, then blanks only
      "6011  " + blanks,                      // a short key: not found
      "60 110" + blanks + "x",                // blanks in the key, more after it
      "4936" + blanks,                        // four characters then blanks
      blanks,                                 // no key: skipped
      "352800" + tail + "\r601100\r" + tail,  // CR breaks inside the long line
      "352800" + tail + "\r",                 // ends at CR LF
      "\x01\x02" + blanks + "352800" + tail,  // controls first
  };
  std::string input;
  for (const std::string& line : lines)
    input += line + "\n";
  input += "601100" + tail;  // the last line, without a break
  const std::string input_path = WriteFile("input.txt", input);
  const Result whole = Run({"lookup", "--db", db_, "--not-found", PathOf("nf.txt"), input_path});
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_FALSE(whole.out.empty());
  for (const std::string& from : {input_path, std::string("-")}) {
    const Result r = RunFrom({"lookup", "--db", db_, from}, input_path);
    EXPECT_EQ(r.status, 0) << from << ": " << r.err;
    EXPECT_TRUE(r.out == whole.out) << "found lines differ, input " << from;
  }
}

// Sanitizers keep memory of their own beside the program's: the figure holds without them.
#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The peak resident memory in KB of the program run with args, standard input from in_path and
// its output to the null device; -1 when it does not end with status 0. The child starts its
// count afresh from what is resident when it starts the program (the peak it has from this
// process is reset), so this process should hold little then.
long PeakKilobytesOfRun(const std::string& program, const std::vector<std::string>& args,
                        const std::string& in_path) {
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int in = open(in_path.c_str(), O_RDONLY);
    const int null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0 || dup2(in, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(125);
    const int clear = open("/proc/self/clear_refs", O_WRONLY);
    if (clear < 0 || write(clear, "5", 1) != 1) _exit(125);
    execv(program.c_str(), argv.data());
    _exit(126);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

// One input line of 64 MB, read from a file or from standard input: the lookup holds its key,
// not the line (it took two to three times the line).
TEST_F(FixtureTest, ALongLookupLineCostsMemoryOnlyForItsKey) {
  constexpr size_t kLine = size_t{64} << 20;
  std::string input = "601100";
  input.resize(kLine, 'x');
  input += "\n352800\n";
  const std::string input_path = WriteFile("input.txt", input);
  std::string().swap(input);
  for (const std::string& from : {input_path, std::string("-")}) {
    const long peak = PeakKilobytesOfRun(cli_path_, {"lookup", "--db", db_, from}, input_path);
    ASSERT_GT(peak, 0) << from;
    EXPECT_LT(peak, static_cast<long>(kLine / 4 / 1024)) << from;
  }
}
#endif

TEST_F(FixtureTest, LookupFileErrors) {
  const std::string folder = PathOf("folder");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const std::string input = WriteFile("input.txt", "493600\nabc\n");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> expected_parts;
  };
  const std::string missing_input = PathOf("missing.txt");
  const std::string no_dir = PathOf("no-dir/nf.txt");
  const std::vector<Case> cases = {
      {{missing_input}, {"Cannot open file \"" + missing_input + "\". No such file or directory"}},
      {{folder}, {"Cannot open file \"" + folder + "\". Is a directory"}},
      {{"--not-found", folder, input}, {"Cannot create file \"" + folder + "\". Is a directory"}},
      {{"--not-found", no_dir, input},
       {"Cannot create file \"" + no_dir + "\". No such file or directory"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"lookup", "--db", db_};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Run(args);
    const std::string shown = ::testing::PrintToString(c.args);
    EXPECT_NE(r.status, 0) << shown;
    EXPECT_NE(r.status, kLoadError) << shown;
    EXPECT_LT(r.status, 128) << shown;
    EXPECT_THAT(r.out, IsEmpty()) << shown;
    for (const std::string& part : c.expected_parts)
      EXPECT_THAT(r.err, HasSubstr(part)) << shown;
  }
}

TEST_F(FixtureTest, LookupNotFoundFileMayBeTheInput) {
  const std::string path = WriteFile("both.txt", "abc\n493600\ndef\n");
  const Result r = Run({"lookup", "--db", db_, "--not-found", path, path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Join({k493600}));
  EXPECT_EQ(ReadAll(path), "abc\ndef\n");
}

// A full disk (a file size limit set in the child): the not-found file is written beside the old
// one, so the failed run reports the system's reason with status 1 and leaves the old file
// exactly as it was, with nothing beside it.
TEST_F(FixtureTest, LookupOnAFullDiskLeavesTheOldNotFoundFile) {
#if defined(_WIN32)
  GTEST_SKIP() << "a limit on the child's files needs setrlimit; the writer's own tests play a "
                  "full disk on Windows";
#else
  std::string input;
  for (int i = 0; i < 20000; ++i)
    input += "not a bin #" + std::to_string(i) + "\n";
  const std::string input_path = WriteFile("input.txt", input);
  const std::string old_content = "old not-found lines\n";
  const std::string nf = WriteFile("nf.txt", old_content);
  const auto names_before = std::distance(std::filesystem::directory_iterator(dir_), {});
  const Result r = RunFrom({"lookup", "--db", db_, "--not-found", nf, input_path}, "/dev/null",
                           [] { dravello::testing::LimitFileSize(64 << 10); });
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_THAT(r.out, IsEmpty());
  EXPECT_THAT(r.err, HasSubstr("Cannot write to file \"" + nf + "\". File too large"));
  const std::string after = ReadAll(nf);
  EXPECT_TRUE(after == old_content) << "the old file holds " << after.size() << " bytes";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}),
            names_before + 2);  // stdout.txt and stderr.txt
#endif
}

// A folder the program may not write to: the old not-found file in it stays (though the file
// itself is writable), and the run fails with the system's reason.
#if defined(_WIN32)
// Windows' form of a place that cannot be written: a read-only not-found file is not replaced,
// and the run fails with the system's reason before the input is read.
TEST_F(FixtureTest, LookupLeavesAReadOnlyNotFoundFile) {
  const std::string nf = WriteFile("nf.txt", "old\n");
  std::filesystem::permissions(nf, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  const std::string input_path = WriteFile("input.txt", "abc\n493600\n");
  const Result r = Run({"lookup", "--db", db_, "--not-found", nf, input_path});
  std::filesystem::permissions(nf, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Cannot create file \"" + nf + "\". Permission denied\n");
  EXPECT_EQ(ReadAll(nf), "old\n");
}
#endif

TEST_F(FixtureTest, LookupInAnUnwritableFolderLeavesTheOldNotFoundFile) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs folder permissions and a change of user (setuid in the child)";
#else
  const std::string folder = PathOf("read-only");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const std::string nf = folder + "/nf.txt";
  WriteAll(nf, "old\n");
  ASSERT_EQ(chmod(nf.c_str(), 0666), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  const std::string input_path = WriteFile("input.txt", "abc\n493600\n");
  // A copy of the program in the test's folder, which any user may enter, unlike the build's.
  cli_path_ = PathOf("dravello-cli");
  std::filesystem::copy_file(DRAVELLO_CLI_PATH, cli_path_);
  ASSERT_EQ(chmod(cli_path_.c_str(), 0755), 0);
  const Result r = RunFrom({"lookup", "--db", db_, "--not-found", nf, input_path}, "/dev/null", [] {
    if (!dravello::testing::GiveUpRoot()) _exit(77);
  });
  chmod(folder.c_str(), 0755);
  if (r.status == 77) GTEST_SKIP() << "cannot run without root's privileges";
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr("Cannot create file \"" + nf + "\". Permission denied"));
  EXPECT_EQ(ReadAll(nf), "old\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
#endif
}

// A named pipe as the input file is read as a stream, to the end of what its writer wrote: a
// writer that writes its lines and goes at once loses none of them. An alarm ends a run that
// would not stop.
TEST_F(FixtureTest, LookupOfANamedPipeReadsWhatItsWriterWrote) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs a named pipe";
#else
  const std::string fifo = PathOf("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    alarm(20);
    const int fd = open(fifo.c_str(), O_WRONLY);  // waits for the lookup to open it
    const std::string lines = "493600\nabc\n601100\n";
    const bool written =
        fd >= 0 && write(fd, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
    _exit(written && close(fd) == 0 ? 0 : 1);
  }
  const Result r = RunFrom({"lookup", "--db", db_, fifo}, "/dev/null", [] { alarm(20); });
  int writer_status = 0;
  ASSERT_EQ(waitpid(writer, &writer_status, 0), writer);
  EXPECT_TRUE(WIFEXITED(writer_status) && WEXITSTATUS(writer_status) == 0);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Join({k493600, k601100}));
#endif
}

// An endless input ends at its first NUL: /dev/zero as the input file and as standard input.
// An alarm ends a run that would not stop.
TEST_F(FixtureTest, LookupOfAnEndlessInputEndsAtItsFirstNul) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs /dev/zero and a child that an alarm ends";
#else
  const std::string nf = PathOf("nf.txt");
  auto bounded = [] {
    alarm(20);
#if !defined(DRAVELLO_TESTS_ASAN)
    const struct rlimit memory = {rlim_t{4} << 30, rlim_t{4} << 30};
    setrlimit(RLIMIT_AS, &memory);
#endif
  };
  for (const bool from_stdin : {false, true}) {
    std::vector<std::string> args = {"lookup", "--db", db_, "--not-found", nf};
    if (!from_stdin) args.push_back("/dev/zero");
    WriteAll(nf, "old\n");
    const Result r = RunFrom(args, from_stdin ? "/dev/zero" : "/dev/null", bounded);
    EXPECT_EQ(r.status, 0) << (from_stdin ? "stdin: " : "file: ") << r.err;
    EXPECT_THAT(r.out, IsEmpty());
    EXPECT_EQ(ReadAll(nf), "");
  }
#endif
}

// A write to standard output that fails is named, with status 1, by every command that writes
// there: the full device, and a pipe whose reader is gone (SIGPIPE ignored, as a shell may start
// a command; else the signal ends the process, see SignalsLeaveTheOldNotFoundFile).
TEST_F(FixtureTest, WriteErrorOnStandardOutputIsReported) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs /dev/full and a pipe as standard output (fork, dup2)";
#else
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const std::string input = WriteFile("input.txt", "493600\nabc\n");
  const std::string list = WriteFile("list.csv", kBinList);
  const std::vector<std::vector<std::string>> commands = {
      {"lookup", "--db", db_, input},
      {"lookup", "--db", db_, "--not-found", PathOf("nf.txt"), input},
      {"filter", "--db", db_},
      {"types", "--db", db_},
      {"brand", "493600"},
      {"stats", "--db", db_},
      {"lists", "--db", db_},
      {"import", list},
      {"--help"},
  };
  struct Target {
    const char* name;
    std::function<void()> in_child;
    std::string reason;
  };
  const std::vector<Target> targets = {
      {"/dev/full", [] { dup2(open("/dev/full", O_WRONLY), 1); }, "No space left on device"},
      {"a pipe without a reader",
       [] {
         int ends[2];
         if (pipe(ends) != 0) _exit(124);
         close(ends[0]);
         dup2(ends[1], 1);
         signal(SIGPIPE, SIG_IGN);
       },
       "Broken pipe"},
  };
  for (const Target& target : targets) {
    for (const std::vector<std::string>& args : commands) {
      SCOPED_TRACE(std::string(target.name) + ": " + ::testing::PrintToString(args));
      const Result r = RunFrom(args, "/dev/null", [&] {
        alarm(20);
        target.in_child();
      });
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "Cannot write to standard output. " + target.reason + "\n");
    }
  }
#endif
}

// A standard stream closed when a command starts (the shell's >&-, 2>&-, <&-). A command that
// writes to a closed stream fails before it does anything else: status 1, the message on the
// stream still open (none when that is standard output, which may be the data's), and nothing
// written elsewhere in the stream's place: no file created or changed, nor opened on the closed
// number. A command that does not use the closed stream works. The fixture's files each hold
// "old\n" before a case; only the one a case names may change, and no file is added.
TEST_F(FixtureTest, ClosedStandardStreams) {
#if defined(_WIN32)
  GTEST_SKIP() << "closes descriptors in a forked child (the shell's >&-); RunProgram's Windows "
                  "form starts every child with a handle for each stream, and /dev/stdout and "
                  "/dev/stderr name nothing there";
#else
  const std::string input = WriteFile("input.txt", "493600\nabc\n");
  const std::string list = WriteFile("list.csv", kBinList);
  const std::string missing = PathOf("missing.csv");
  const std::string closed_output = "Cannot write to standard output. Bad file descriptor\n";
  const std::string imported = "493600;VISA;SOME BANK;DEBIT;CLASSIC;UNITED STATES;US;USA;840;;\r\n";
  const auto summary = ::testing::StartsWith("rows read: 1\nrecords written: 1\n");
  using ::testing::Eq;
  using ::testing::Matcher;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<int> closed;  // the descriptors closed
    int status;
    Matcher<std::string> out;  // what standard output got, when open
    Matcher<std::string> err;  // what standard error got, when open
    std::string changed;       // the fixture file that may change, and what it then holds
    Matcher<std::string> changed_to = IsEmpty();
  };
  const std::vector<Case> cases = {
      // Standard output closed.
      {"lookup with a not-found file",
       {"lookup", "--db", db_, "--not-found", "nf.txt", input},
       {1},
       1,
       IsEmpty(),
       Eq(closed_output),
       ""},
      {"lookup of an empty standard input",
       {"lookup", "--db", db_},
       {1},
       1,
       IsEmpty(),
       Eq(closed_output),
       ""},
      {"filter", {"filter", "--db", db_}, {1}, 1, IsEmpty(), Eq(closed_output), ""},
      {"types", {"types", "--db", db_}, {1}, 1, IsEmpty(), Eq(closed_output), ""},
      {"brand", {"brand", "493600"}, {1}, 1, IsEmpty(), Eq(closed_output), ""},
      {"stats", {"stats", "--db", db_}, {1}, 1, IsEmpty(), Eq(closed_output), ""},
      {"stats, before the database is read",
       {"stats", "--db", missing},
       {1},
       1,
       IsEmpty(),
       Eq(closed_output),
       ""},
      {"lists", {"lists", "--db", db_}, {1}, 1, IsEmpty(), Eq(closed_output), ""},
      {"import to standard output", {"import", list}, {1}, 1, IsEmpty(), Eq(closed_output), ""},
      {"import to /dev/stdout",
       {"import", list, "-o", "/dev/stdout"},
       {1},
       1,
       IsEmpty(),
       Eq("Cannot create file \"/dev/stdout\". Bad file descriptor\n"),
       ""},
      {"enrich", {"enrich", "--db", db_, "cards.csv"}, {1}, 1, IsEmpty(), Eq(closed_output), ""},
      {"enrich to a file: no standard output needed",
       {"enrich", "--db", db_, "cards.csv", "-o", "out.csv"},
       {1},
       0,
       IsEmpty(),
       HasSubstr("Rows read: 1, found: 1,"),
       "out.csv",
       HasSubstr("4936001234,493600,SWITCH/MAESTRO,")},
      {"help", {"--help"}, {1}, 1, IsEmpty(), Eq(closed_output), ""},
      {"version", {"--version"}, {1}, 1, IsEmpty(), Eq(closed_output), ""},
      {"import to a file: no standard output needed",
       {"import", list, "-o", "out.csv"},
       {1},
       0,
       IsEmpty(),
       summary,
       "out.csv",
       Eq(imported)},
      {"lists into an INI file: no standard output needed",
       {"lists", "--db", db_, "--ini", "Dravello.ini"},
       {1},
       0,
       IsEmpty(),
       IsEmpty(),
       "Dravello.ini",
       HasSubstr("old\n[BRANDS]\nNumOfBrands=8\n")},
      // Standard error closed.
      {"lookup with nothing to say",
       {"lookup", "--db", db_, "--not-found", "nf.txt", input},
       {2},
       0,
       Eq(Join({k493600})),
       IsEmpty(),
       "nf.txt",
       Eq("abc\n")},
      {"lookup with not-found lines to standard error",
       {"lookup", "--db", db_, "--not-found", "/dev/stderr", input},
       {2},
       1,
       IsEmpty(),
       IsEmpty(),
       ""},
      {"stats keeps the status of a failed load",
       {"stats", "--db", missing},
       {2},
       kLoadError,
       IsEmpty(),
       IsEmpty(),
       ""},
      {"enrich: its summary goes there",
       {"enrich", "--db", db_, "cards.csv", "-o", "out.csv"},
       {2},
       1,
       IsEmpty(),
       IsEmpty(),
       ""},
      {"import: its summary goes there",
       {"import", list, "-o", "out.csv"},
       {2},
       1,
       IsEmpty(),
       IsEmpty(),
       ""},
      {"import to standard output: not even the database is written",
       {"import", list},
       {2},
       1,
       IsEmpty(),
       IsEmpty(),
       ""},
      // Both closed: the not-found file is not opened on either number.
      {"lookup, standard output and error",
       {"lookup", "--db", db_, "--not-found", "nf.txt", input},
       {1, 2},
       1,
       IsEmpty(),
       IsEmpty(),
       ""},
      // Standard input closed: read, it fails as a closed input.
      {"lookup of standard input",
       {"lookup", "--db", db_, "--not-found", "nf.txt"},
       {0},
       1,
       IsEmpty(),
       Eq("Cannot read standard input. Bad file descriptor\n"),
       ""},
      {"stats, which does not read it",
       {"stats", "--db", db_},
       {0},
       0,
       Eq("lines=12\nrecords=8\nlowest=150000\nhighest=601100\n"),
       IsEmpty(),
       ""},
  };
  const std::vector<std::string> fixture = {"nf.txt", "out.csv", "Dravello.ini"};
  WriteFile("cards.csv", "card\n4936001234\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", closed " + ::testing::PrintToString(c.closed));
    for (const std::string& name : fixture)
      WriteFile(name, "old\n");
    // The cases name the fixture's files relative to its folder, the child's working folder.
    const std::vector<int> closed = c.closed;
    const std::string dir = dir_;
    const Result r = RunFrom(c.args, "/dev/null", [closed, dir] {
      alarm(20);
      if (chdir(dir.c_str()) != 0) _exit(124);
      for (const int fd : closed)
        close(fd);
    });
    EXPECT_EQ(r.status, c.status);
    EXPECT_THAT(r.out, c.out);
    EXPECT_THAT(r.err, c.err);
    for (const std::string& name : fixture) {
      if (name == c.changed) {
        EXPECT_THAT(ReadAll(PathOf(name)), c.changed_to) << name;
      } else {
        EXPECT_EQ(ReadAll(PathOf(name)), "old\n") << name;
      }
    }
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      names.insert(entry.path().filename().string());
    EXPECT_EQ(names,
              (std::set<std::string>{"Dravello.ini", "bins.csv", "cards.csv", "input.txt",
                                     "list.csv", "nf.txt", "out.csv", "stderr.txt", "stdout.txt"}));
  }
#endif
}

// ---- output targets that are no plain file, and signals -------------------------------------

// Each target of --not-found with what the caller sees and what is on disk after. Standard output
// is stdout.txt, the found lines' file, unless the case changes it in the child.
TEST_F(FixtureTest, LookupNotFoundTargets) {
#if defined(_WIN32)
  // The targets Windows has; /dev and /proc names, named pipes and closed descriptors it has not.
  const std::string input = WriteFile("input.txt", "493600\nabc\n");
  const std::string nf = PathOf("nf.txt");
  struct Case {
    const char* name;
    std::string target;
    int status;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"the null device: found lines only, no file made", "NUL", 0, Join({k493600}), ""},
      {"an empty name", "", 1, "", "Cannot create file \"\". No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(nf, "old\n");
    const Result r = RunFrom({"lookup", "--db", db_, "--not-found", c.target, input}, "/dev/null");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(ReadAll(nf), "old\n");
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"bins.csv", "input.txt", "nf.txt", "stderr.txt",
                                            "stdout.txt"}));
  }
#else
  const std::string input = WriteFile("input.txt", "493600\nabc\n");
  const std::string fifo = PathOf("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string nf = PathOf("nf.txt");
  const std::string all = PathOf("stdout.txt");
  struct Case {
    const char* name;
    std::string target;
    int status;
    std::string out;  // on standard output, or in stdout.txt
    std::string err;
    std::function<void()> in_child;
    std::string nf;  // in nf.txt after
  };
  auto bounded = [] { alarm(20); };
  const std::vector<Case> cases = {
      {"/dev/stdout redirected to a file: found and not found lines, in order", "/dev/stdout", 0,
       Join({k493600}) + "abc\n", "", bounded, "old\n"},
      {"the file standard output is open on, by its name", all, 0, Join({k493600}) + "abc\n", "",
       bounded, "old\n"},
      {"standard output closed: the found lines cannot be written, and no line goes into the "
       "not-found file in their place",
       nf, 1, "", "Cannot write to standard output. Bad file descriptor\n",
       [] {
         alarm(20);
         close(1);
       },
       "old\n"},
      {"a pipe without a reader", fifo, 1, "",
       "Cannot create file \"" + fifo + "\". Not a regular file\n", bounded, "old\n"},
      {"an empty name", "", 1, "", "Cannot create file \"\". No such file or directory\n", bounded,
       "old\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(nf, "old\n");
    const Result r =
        RunFrom({"lookup", "--db", db_, "--not-found", c.target, input}, "/dev/null", c.in_child);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(ReadAll(nf), c.nf);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"bins.csv", "fifo", "input.txt", "nf.txt", "stderr.txt",
                                            "stdout.txt"}));
  }
#endif
}

// An existing file the caller may not write is refused, though its folder may be written.
TEST_F(FixtureTest, LookupRefusesAFileTheCallerMayNotWrite) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs a change of user (fork, setuid); Windows' form of a file the caller may "
                  "not write is LookupLeavesAReadOnlyNotFoundFile";
#else
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  const std::string nf = WriteFile("nf.txt", "old\n");
  ASSERT_EQ(chmod(nf.c_str(), 0444), 0);
  const std::string input_path = WriteFile("input.txt", "abc\n493600\n");
  cli_path_ = PathOf("dravello-cli");  // a copy any user may start
  std::filesystem::copy_file(DRAVELLO_CLI_PATH, cli_path_);
  ASSERT_EQ(chmod(cli_path_.c_str(), 0755), 0);
  ASSERT_EQ(chmod(db_.c_str(), 0644), 0);
  const Result r = RunFrom({"lookup", "--db", db_, "--not-found", nf, input_path}, "/dev/null", [] {
    if (!dravello::testing::GiveUpRoot()) _exit(77);
  });
  if (r.status == 77) GTEST_SKIP() << "cannot run without root's privileges";
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot create file \"" + nf + "\". Permission denied\n");
  EXPECT_EQ(ReadAll(nf), "old\n");
#endif
}

// A signal that ends a lookup while its not-found file is being written leaves the old file and
// nothing beside it. The child's standard output is a pipe that this test stops reading after one
// byte: the not-found file is open by then (it is opened before any output), and the child then
// waits on the full pipe until the signal comes. SIGPIPE comes from closing the pipe. A file size
// limit (SIGXFSZ not ignored by the parent) makes the write fail with its reason instead.
TEST_F(FixtureTest, SignalsLeaveTheOldNotFoundFile) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs fork and POSIX signals";
#else
  std::string input;
  for (int i = 0; i < 40000; ++i)
    input += i % 2 == 0 ? "493600\n" : "not a bin " + std::to_string(i) + "\n";
  const std::string input_path = WriteFile("input.txt", input);
  const std::string nf = PathOf("nf.txt");
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) {
    SCOPED_TRACE(strsignal(signal_number));
    WriteAll(nf, "old\n");
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      alarm(30);
      const int err = open(PathOf("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(signal_number == SIGXFSZ ? open("/dev/null", O_WRONLY) : out[1], 1);
      dup2(err, 2);
      close(out[0]);
      close(out[1]);
      if (signal_number == SIGXFSZ) {
        signal(SIGXFSZ, SIG_DFL);
        const struct rlimit limit = {64 << 10, 64 << 10};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      execl(DRAVELLO_CLI_PATH, DRAVELLO_CLI_PATH, "lookup", "--db", db_.c_str(), "--not-found",
            nf.c_str(), input_path.c_str(), static_cast<char*>(nullptr));
      _exit(126);
    }
    close(out[1]);
    if (signal_number != SIGXFSZ) {
      char byte;
      ASSERT_EQ(read(out[0], &byte, 1), 1);
      if (signal_number != SIGPIPE) kill(pid, signal_number);
    }
    // The pipe closes before the end only for SIGPIPE: a closed pipe would add a SIGPIPE to the
    // signal sent.
    if (signal_number == SIGPIPE || signal_number == SIGXFSZ) close(out[0]);
    int status = 0;
    const pid_t waited = waitpid(pid, &status, 0);
    if (signal_number != SIGPIPE && signal_number != SIGXFSZ) close(out[0]);
    ASSERT_EQ(waited, pid);
    if (signal_number == SIGXFSZ) {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 1);
      EXPECT_THAT(ReadAll(PathOf("stderr.txt")),
                  HasSubstr("Cannot write to file \"" + nf + "\". File too large"));
    } else {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), signal_number);
    }
    EXPECT_EQ(ReadAll(nf), "old\n");
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"bins.csv", "input.txt", "nf.txt", "stderr.txt"}));
  }
#endif
}

TEST_F(CliTest, HelpToAFullDeviceSaysSo) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs /dev/full";
#else
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"lookup", "--help"}, {"--version"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const Result r = RunFrom(args, "/dev/null", [] { dup2(open("/dev/full", O_WRONLY), 1); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot write to standard output. No space left on device\n");
  }
#endif
}

// ---- the demo database --------------------------------------------------------------------------

class DemoDatabaseTest : public CliTest {};

TEST_F(DemoDatabaseTest, LoadsWithRecordsOfEveryBrandGroup) {
  const std::string demo = DRAVELLO_DEMO_DB_PATH;
  const Result r = Run({"stats", "--db", demo});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, IsEmpty());
  std::istringstream stats(r.out);
  long lines = -1, records = -1, lowest = -1, highest = -1;
  std::string line;
  while (std::getline(stats, line)) {
    std::sscanf(line.c_str(), "lines=%ld", &lines);
    std::sscanf(line.c_str(), "records=%ld", &records);
    std::sscanf(line.c_str(), "lowest=%ld", &lowest);
    std::sscanf(line.c_str(), "highest=%ld", &highest);
  }
  EXPECT_GE(records, 1000);
  EXPECT_LE(records, 20000);
  EXPECT_GE(lines, records + 1);  // a heading line at least
  EXPECT_GE(lowest, 100000);
  EXPECT_LE(highest, 999999);
  EXPECT_LT(lowest, highest);

  // The first line is a heading, the file has CR LF breaks and is fully loaded by the core.
  const std::string bytes = ReadAll(demo);
  EXPECT_EQ(bytes.rfind("BIN;", 0), 0u);
  EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);
  dravello::PlainDisplayList list;
  dravello::BinStore store;
  dravello::LoadBinFile(demo, list, store);
  const dravello::BrandIndex& brands = dravello::BuildBrandIndex();
  std::set<int> groups;
  std::set<std::string> countries;
  std::set<std::string> listed;
  for (const dravello::TypeIsoRecord& row : dravello::IsoCountries) {
    listed.insert(std::string(row.CountryName));
  }
  for (int v = store.LowestBin(); v <= store.HighestBin(); ++v) {
    const dravello::BinRecord* record = store.RecordAt(v);
    if (record == nullptr) continue;
    groups.insert(brands.GroupNumberOf(v));
    const std::string country(record->Country());
    if (listed.count(country) != 0) countries.insert(country);
  }
  for (int g = 0; g <= brands.GroupCount(); ++g)
    EXPECT_EQ(groups.count(g), 1u) << "group " << g;
  EXPECT_GE(countries.size(), 24u);
}

// The filter of the CLI lists exactly the lines that SearchFilter finds one after the other.
TEST_F(DemoDatabaseTest, FilterAgreesWithSearchFilter) {
  const std::string demo = DRAVELLO_DEMO_DB_PATH;
  dravello::PlainDisplayList list;
  dravello::BinStore store;
  dravello::LoadBinFile(demo, list, store);
  const dravello::BrandIndex& brands = dravello::BuildBrandIndex();
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--brand", "MAESTRO"},
      {"--brand", "VISA", "--type1", "DEBIT"},
      {"--country", "UNITED STATES", "--type2", ""},
      {"--type2", "CLASSIC", "--country", "CANADA"},
  };
  for (const std::vector<std::string>& criteria_args : cases) {
    dravello::FilterCriteria criteria;
    for (size_t i = 0; i + 1 < criteria_args.size(); i += 2) {
      const std::string_view value = criteria_args[i + 1];
      if (criteria_args[i] == "--brand") criteria.brand = value;
      if (criteria_args[i] == "--type1") criteria.type1 = value;
      if (criteria_args[i] == "--type2") criteria.type2 = value;
      if (criteria_args[i] == "--country") criteria.country = value;
    }
    const std::string expected = SearchFilterLines(store, brands, criteria);
    std::vector<std::string> args = {"filter", "--db", demo};
    args.insert(args.end(), criteria_args.begin(), criteria_args.end());
    const Result r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(expected, Not(IsEmpty())) << ::testing::PrintToString(criteria_args);
    EXPECT_TRUE(r.out == expected) << ::testing::PrintToString(criteria_args);
  }
}

// ---- streamed output against a simple reference ---------------------------------------------

// A random database of `lines` lines (BINs repeated now and then, small letters, blank and
// heading-like lines, texts up to long_text bytes) and a random lookup input of `inputs` lines.
struct RandomCase {
  unsigned seed;
  int lines;
  int inputs;
  size_t long_text;
};

std::string RandomText(std::mt19937& rng, size_t longest) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdez 0123456789-./\xC9";
  const size_t n = std::uniform_int_distribution<size_t>(0, longest)(rng);
  std::string text;
  for (size_t i = 0; i < n; ++i)
    text.push_back(kLetters[rng() % (sizeof kLetters - 1)]);
  return text;
}

std::string RandomDatabase(std::mt19937& rng, const RandomCase& c) {
  static const char* const kBrands[] = {"VISA", "MASTERCARD", "Maestro", "AMEX", "VISA ELECTRON"};
  static const char* const kTypes[] = {"DEBIT", "CREDIT", "", "GOLD", "CLASSIC"};
  static const char* const kCountries[] = {"UNITED STATES", "CANADA", "", "JAPAN"};
  std::string db = "BIN;BRAND;BANK;TYPE1;TYPE2;COUNTRY;A2;A3;NUM;PHONE;URL\r\n";
  int bin = 100000;
  for (int i = 0; i < c.lines; ++i) {
    const unsigned kind = rng() % 100;
    if (kind == 0) {
      db += "\r\n";
      continue;
    }
    if (kind > 3) bin = std::min(999999, bin + 1 + static_cast<int>(rng() % 60));
    db += std::to_string(bin) + ";" + kBrands[rng() % 5] + ";" + RandomText(rng, 30) + ";" +
          kTypes[rng() % 5] + ";" + kTypes[rng() % 5] + ";" + kCountries[rng() % 4] + ";US;USA;0" +
          std::to_string(rng() % 900) + ";" + RandomText(rng, 12) + ";" +
          RandomText(rng, c.long_text) + (rng() % 2 ? "\r\n" : "\n");
  }
  return db;
}

// Each thread's output is written in bounded pieces and in input order: whatever the database,
// the input and the pieces' sizes, lookup and filter write exactly what the page's rules give one
// line after the other (MatchBulkLine and FormatRecordLine, SearchFilter) on a serial load.
TEST_F(CliTest, StreamedOutputEqualsASimpleReferenceOnRandomInputs) {
  const RandomCase cases[] = {
      {1, 30000, 150000, 40},   // many short lines: many chunks per thread
      {2, 20000, 120000, 600},  // long result lines: a thread's output fills before its chunk ends
      {3, 40000, 20000, 5},     // few lines per chunk found
  };
  const dravello::BrandIndex& brands = dravello::BuildBrandIndex();
  for (const RandomCase& c : cases) {
    SCOPED_TRACE(c.seed);
    std::mt19937 rng(c.seed);
    const std::string db_path = WriteFile("random.csv", RandomDatabase(rng, c));
    ASSERT_GT(std::filesystem::file_size(db_path), size_t{1} << 20);  // loaded in parallel
    dravello::PlainDisplayList list;
    dravello::BinStore store;
    dravello::LoadBinFile(db_path, list, store);

    std::string input;
    for (int i = 0; i < c.inputs; ++i) {
      const unsigned kind = rng() % 10;
      if (kind < 5) {  // a BIN the database may hold, as a card number
        const int64_t v = store.LowestBin() + static_cast<int64_t>(rng() % 200000);
        input += std::to_string(v) + "1234567890";
      } else if (kind < 8) {
        input += RandomText(rng, 20);
      } else if (kind == 8) {
        input += "  " + std::to_string(200000 + rng() % 800000);
      }
      input += rng() % 3 == 0 ? "\r\n" : "\n";
    }
    std::string expected_found;
    std::string expected_not_found;
    dravello::ForEachLine(input, [&](size_t begin, size_t end) {
      const std::string_view line(input.data() + begin, end - begin);
      const dravello::BulkMatch m = dravello::MatchBulkLine(store, line);
      if (m.outcome == dravello::BulkOutcome::kFound) {
        expected_found += dravello::FormatRecordLine(*m.record, brands) + "\n";
      } else if (m.outcome == dravello::BulkOutcome::kNotFound) {
        expected_not_found += std::string(line) + "\n";
      }
    });
    const std::string input_path = WriteFile("input.txt", input);
    const Result r = Run({"lookup", "--db", db_path, "--not-found", PathOf("nf.txt"), input_path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(expected_found.empty());
    EXPECT_TRUE(r.out == expected_found) << "found lines differ";
    EXPECT_TRUE(ReadAll(PathOf("nf.txt")) == expected_not_found) << "not-found lines differ";
    // Without a not-found file the input is read as the lookup goes, from a file or stdin.
    for (const std::string& from : {input_path, std::string("-")}) {
      const Result s = RunFrom({"lookup", "--db", db_path, from}, input_path);
      EXPECT_EQ(s.status, 0) << s.err;
      EXPECT_TRUE(s.out == expected_found) << "found lines differ, input " << from;
    }

    for (const char* country : {"All", "UNITED STATES", ""}) {
      dravello::FilterCriteria criteria;
      criteria.country = country;
      const std::string expected = SearchFilterLines(store, brands, criteria);
      const Result f = Run({"filter", "--db", db_path, "--country", country});
      EXPECT_EQ(f.status, 0) << f.err;
      EXPECT_TRUE(f.out == expected) << "filter lines differ for country " << country;
    }
  }
}

}  // namespace
