// dravello-cli enrich and lookup --format json, end to end: the built program run on fixture
// files.
#if !defined(_WIN32)
#include <signal.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/internal/platform.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "support/faults.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using ::testing::HasSubstr;
using Result = dravello::testing::ProgramResult;
using namespace std::string_literals;

// A heading line, a record below 200000 (found by enrich, not by lookup), a Windows-1252 byte.
const char kDatabase[] =
    "BIN;BRAND;BANK;TYPE1;TYPE2;COUNTRY;A2;A3;NUM;PHONE;URL\r\n"
    "150000;LOCAL;LOW BANK;DEBIT;ATM CARD;FRANCE;FR;FRA;250;;\r\n"
    "493600;SWITCH/MAESTRO;EXAMPLE BANK;CREDIT;CLASSIC;UNITED KINGDOM;GB;GBR;826;;\r\n"
    "560000;Maestro;Caf\xE9 Bank;debit;;GERMANY;DE;DEU;276;+49 1, 2;http://x.example\r\n";

const std::string kNames =
    "bin,brand,bank,type1,type2,country,country_a2,country_a3,country_numeric,bank_phone,"
    "bank_url";
const std::string k150000 = "150000,UNKNOWN BRAND,LOW BANK,DEBIT,ATM CARD,FRANCE,FR,FRA,250,,";
const std::string k493600 =
    "493600,SWITCH/MAESTRO,EXAMPLE BANK,DEBIT,CLASSIC,UNITED KINGDOM,GB,GBR,826,,";
const std::string k560000 =
    "560000,MAESTRO,CAF\xC3\xA9 BANK,DEBIT,,GERMANY,DE,DEU,276,\"+49 1, 2\",HTTP://X.EXAMPLE";
const std::string kNone = ",,,,,,,,,,";

class EnrichTest : public ::testing::Test {
 protected:
  void SetUp() override { db_ = WriteFile("bins.csv", kDatabase); }
  std::string PathOf(const std::string& name) const { return dir_.path().string() + "/" + name; }
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    return dir_.Write(name, bytes);
  }
  Result Run(const std::vector<std::string>& args, const std::string& stdin_text = "",
             const std::function<void()>& in_child = {}) {
    return dravello::testing::RunProgram(DRAVELLO_CLI_PATH, args,
                                         WriteFile("stdin.txt", stdin_text), PathOf("stdout.txt"),
                                         PathOf("stderr.txt"), in_child);
  }
  // The files of the folder but the runs' own standard streams.
  size_t FileCount() const {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      n += entry.path().filename().string().rfind("std", 0) != 0;
    return n;
  }

  dravello::testing::TempDir dir_;
  std::string db_;
};

TEST_F(EnrichTest, EachFormOfTheCommand) {
  const std::string csv =
      "id,Card,merchant\n"
      "1,4936 00XX XXXX 1234,\"Shop, Inc\"\n"
      "2,150000******0000,\"plain\"\n"
      "3,5600-0012,\"say \"\"hi\"\"\"\n"
      "4,12345\n";
  const std::string enriched =
      "id,Card,merchant," + kNames + "\r\n1,4936 00XX XXXX 1234,\"Shop, Inc\"," + k493600 +
      "\r\n2,150000******0000,plain," + k150000 + "\r\n3,5600-0012,\"say \"\"hi\"\"\"," + k560000 +
      "\r\n4,12345," + kNone + "\r\n";
  const std::string summary =
      "Rows read: 4, found: 3, not found: 1, rows with another field count: 1\n";
  const std::string input = WriteFile("cards.csv", csv);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool from_stdin;
  };
  const std::vector<Case> cases = {
      {"a file", {"enrich", "--db", db_, input}, false},
      {"standard input", {"enrich", "--db", db_}, true},
      {"-", {"enrich", "--db", db_, "-"}, true},
      {"column by name", {"enrich", "--db", db_, "--column", "card", input}, false},
      {"column by number", {"enrich", "--db", db_, "--column", "2", input}, false},
      {"--format csv", {"enrich", "--db", db_, "--format", "csv", input}, false},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args, c.from_stdin ? csv : "");
    EXPECT_EQ(r.status, 0) << c.name << r.err;
    EXPECT_EQ(r.out, enriched) << c.name;
    EXPECT_EQ(r.err, summary) << c.name;
  }
  // -o: the file gets the rows, standard output nothing.
  const Result r = Run({"enrich", "--db", db_, "-o", PathOf("out.csv"), input});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, summary);
  EXPECT_EQ(dravello::testing::ReadWholeFile(PathOf("out.csv")), enriched);
  // Without a heading.
  const Result plain = Run({"enrich", "--db", db_, "--no-heading", "--column", "1"}, "4936001\n");
  EXPECT_EQ(plain.out, "4936001," + k493600 + "\r\n");
}

// With a table beside the database, a card's first eight digits are looked up there first; the
// result's bin is the eight-digit key, its brand the group of the first six digits.
TEST_F(EnrichTest, EightDigitKeysBesideTheDatabaseComeFirst) {
  WriteFile("bins.8.csv",
            "49360012;SWITCH/MAESTRO;EIGHT BANK;CREDIT;GOLD;IRELAND;IE;IRL;372;;\r\n");
  const Result r = Run({"enrich", "--db", db_},
                       "card\n4936 0012 3456 7890\n493600******7890\n4936009912345678\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "card," + kNames + "\r\n" +
                       "4936 0012 3456 7890,49360012,SWITCH/MAESTRO,EIGHT BANK,DEBIT,GOLD,IRELAND,"
                       "IE,IRL,372,,\r\n" +
                       "493600******7890," + k493600 + "\r\n" + "4936009912345678," + k493600 +
                       "\r\n");
}

TEST_F(EnrichTest, JsonLinesForEnrichAndLookup) {
  const Result e = Run({"enrich", "--db", db_, "--format", "json"},
                       "card,note\n56000012,\"caf\xC3\xA9 \xFF\"\n99,x\n");
  EXPECT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(
      e.out,
      "{\"row\":{\"card\":\"56000012\",\"note\":\"caf\xC3\xA9 \xEF\xBF\xBD\"},\"found\":true,"
      "\"bin\":\"560000\",\"brand\":\"MAESTRO\",\"bank\":\"CAF\xC3\xA9 BANK\",\"type1\":"
      "\"DEBIT\",\"type2\":\"\",\"country\":\"GERMANY\",\"country_a2\":\"DE\",\"country_a3\":"
      "\"DEU\",\"country_numeric\":\"276\",\"bank_phone\":\"+49 1, 2\",\"bank_url\":"
      "\"HTTP://X.EXAMPLE\"}\n"
      "{\"row\":{\"card\":\"99\",\"note\":\"x\"},\"found\":false,\"bin\":\"\",\"brand\":\"\","
      "\"bank\":\"\",\"type1\":\"\",\"type2\":\"\",\"country\":\"\",\"country_a2\":\"\","
      "\"country_a3\":\"\",\"country_numeric\":\"\",\"bank_phone\":\"\",\"bank_url\":\"\"}\n");

  // lookup: one object per line that is not blank; its rule (from 200000) stays.
  const Result l =
      Run({"lookup", "--db", db_, "--format", "json"}, "493600\n\n150000\n\"\\\x01\xFF\n");
  EXPECT_EQ(l.status, 0) << l.err;
  const std::string none =
      "\"found\":false,\"bin\":\"\",\"brand\":\"\",\"bank\":\"\",\"type1\":\"\",\"type2\":\"\","
      "\"country\":\"\",\"country_a2\":\"\",\"country_a3\":\"\",\"country_numeric\":\"\","
      "\"bank_phone\":\"\",\"bank_url\":\"\"}\n";
  EXPECT_EQ(l.out,
            "{\"input\":\"493600\",\"found\":true,\"bin\":\"493600\",\"brand\":\"SWITCH/MAESTRO\","
            "\"bank\":\"EXAMPLE BANK\",\"type1\":\"DEBIT\",\"type2\":\"CLASSIC\",\"country\":"
            "\"UNITED KINGDOM\",\"country_a2\":\"GB\",\"country_a3\":\"GBR\",\"country_numeric\":"
            "\"826\",\"bank_phone\":\"\",\"bank_url\":\"\"}\n"
            "{\"input\":\"150000\"," +
                none + "{\"input\":\"\\\"\\\\\\u0001\xEF\xBF\xBD\"," + none);
  // The default stays the result line.
  EXPECT_EQ(Run({"lookup", "--db", db_}, "493600\n").out,
            "493600;SWITCH/MAESTRO;EXAMPLE BANK;DEBIT;CLASSIC;UNITED KINGDOM;GB;GBR;826;;\n");
}

// Bad input fails with the line named and status 1; an output file stays as it was and no
// temporary file is left.
TEST_F(EnrichTest, BadInputLeavesTheOutputAsItWas) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> options;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"unterminated quote",
       "card\n493600\n\"4936\n",
       {},
       1,
       "Cannot enrich \"cards.csv\". A quote that is never closed opens in line 3\n"},
      {"NUL byte",
       "card\n493600\n49\x00"
       "36\n"s,
       {},
       1,
       "Cannot enrich \"cards.csv\". A NUL byte in line 3\n"},
      {"invalid UTF-8 in the card column",
       "x,card\n1,\"4936\xC3\"\n",
       {},
       1,
       "Cannot enrich \"cards.csv\". Invalid UTF-8 in the card column in line 2\n"},
      {"no card column",
       "date,amount\n1,2\n",
       {},
       1,
       "Cannot enrich \"cards.csv\". No column is headed card, card_number, pan, bin, cc or "
       "number; the headings are \"date\", \"amount\". Name it with --column NAME or --column N\n"},
      {"no such column",
       "a,b\n",
       {"--column", "c"},
       1,
       "Cannot enrich \"cards.csv\". No column \"c\"; the headings are \"a\", \"b\". Name it "
       "with --column NAME or --column N\n"},
      {"--no-heading without --column",
       "1\n",
       {"--no-heading"},
       64,
       "dravello-cli: --no-heading needs the card column by number (--column N)\n"},
  };
  for (const Case& c : cases) {
    WriteFile("cards.csv", c.input);
    WriteFile("out.csv", "old\n");
    const size_t files = FileCount();
    std::vector<std::string> args = {"enrich", "--db", db_, "-o", PathOf("out.csv")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(PathOf("cards.csv"));
    const Result r = Run(args);
    EXPECT_EQ(r.status, c.status) << c.name;
    std::string err = r.err;
    const std::string at = PathOf("cards.csv");
    if (const size_t p = err.find(at); p != std::string::npos)
      err.replace(p, at.size(), "cards.csv");
    EXPECT_EQ(err, c.message) << c.name;
    EXPECT_EQ(dravello::testing::ReadWholeFile(PathOf("out.csv")), "old\n") << c.name;
    EXPECT_EQ(FileCount(), files) << c.name;
  }
  const Result missing = Run({"enrich", "--db", db_, PathOf("missing.csv")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.err, HasSubstr("missing.csv"));
  EXPECT_EQ(Run({"enrich", "--db", PathOf("missing.db")}, "card\n").status, 2);
}

// A disk that fills up while the rows are written fails the command, and the file stays.
TEST_F(EnrichTest, AFullDiskLeavesTheOutputAsItWas) {
#if defined(_WIN32)
  GTEST_SKIP() << "a limit on the child's files needs setrlimit; the writer's own tests play a "
                  "full disk on Windows";
#else
  std::string csv = "card,merchant\n";
  for (int i = 0; i < 20000; ++i)
    csv +=
        "493600******" + std::to_string(1000 + i % 9000) + ",\"Shop " + std::to_string(i) + "\"\n";
  const std::string input = WriteFile("big.csv", csv);
  WriteFile("out.csv", "old\n");
  const size_t files = FileCount();
  const Result r = Run({"enrich", "--db", db_, "-o", PathOf("out.csv"), input}, "",
                       [] { dravello::testing::LimitFileSize(64 << 10); });
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err,
              HasSubstr("Cannot write to file \"" + PathOf("out.csv") + "\". File too large"));
  EXPECT_EQ(dravello::testing::ReadWholeFile(PathOf("out.csv")), "old\n");
  EXPECT_EQ(FileCount(), files);
#endif
}

}  // namespace
