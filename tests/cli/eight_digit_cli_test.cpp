// dravello-cli with an eight-digit table beside its database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using dravello::testing::ProgramResult;

// 457108 has a record and keys, 500000 keys only; 457109 neither.
const std::string kDatabase =
    "BIN;BRAND;BANK;TYPE1;TYPE2;COUNTRY;A2;A3;NUM;PHONE;URL\r\n"
    "457108;VISA;HANDELSBANKEN;DEBIT;;DENMARK;DK;DNK;208;;\r\n"
    "457110;VISA;DANSKE BANK;DEBIT;;DENMARK;DK;DNK;208;;\r\n"
    "500001;MC;SIX BANK;CREDIT;;NORWAY;NO;NOR;578;;\r\n";
const std::string kTable =
    "45710808;VISA;NORDEA;DEBIT;VISA/DANKORT;DENMARK;DK;DNK;208;;\r\n"
    "45710800;VISA;FLEMLOSE SPAREKASSE;DEBIT;VISA/DANKORT;DENMARK;DK;DNK;208;;\r\n"
    "45710850;VISA;LAN OG SPAR;DEBIT;VISA/DANKORT;DENMARK;DK;DNK;208;;\r\n"
    "50000012;MC;EIGHT BANK;PREPAID;GIFT;NORWAY;NO;NOR;578;;\r\n";

class EightDigitCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = dir_.Write("bins.csv", kDatabase);
    table_ = dir_.Write("bins.8.csv", kTable);
  }
  ProgramResult Run(const std::vector<std::string>& args, const std::string& input = "") {
    const std::string in = dir_.Write("in.txt", input);
    const std::string base = dir_.path().string();
    return dravello::testing::RunProgram(DRAVELLO_CLI_PATH, args, in, base + "/out.txt",
                                         base + "/err.txt");
  }
  dravello::testing::TempDir dir_;
  std::string db_;
  std::string table_;
};

TEST_F(EightDigitCliTest, StatsCountsTheTablesRecords) {
  ProgramResult r = Run({"stats", "--db", db_});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "lines=4\nrecords=3\nlowest=457108\nhighest=500001\nrecords8=4\n");
  // An empty table is loaded all the same; without one, the output of old.
  dir_.Write("bins.8.csv", "");
  EXPECT_EQ(Run({"stats", "--db", db_}).out,
            "lines=4\nrecords=3\nlowest=457108\nhighest=500001\nrecords8=0\n");
  std::filesystem::remove(table_);
  EXPECT_EQ(Run({"stats", "--db", db_}).out, "lines=4\nrecords=3\nlowest=457108\nhighest=500001\n");
}

TEST_F(EightDigitCliTest, LookupTriesEightDigitsFirst) {
  struct Case {
    std::string line;
    std::string found;  // the result line's first three fields; "" not found
  };
  const std::vector<Case> cases = {
      {"4571080012345678", "45710800;VISA;FLEMLOSE SPAREKASSE"},
      {"4571080812345678", "45710808;VISA;NORDEA"},
      {" 4571085012345678", "45710850;VISA;LAN OG SPAR"},
      {"4571080112345678", "457108;VISA;HANDELSBANKEN"},  // no such key
      {"4571080", "457108;VISA;HANDELSBANKEN"},
      {"5000001299", "50000012;MAESTRO;EIGHT BANK"},  // the group of 500000
      {"5000001399", ""},
      {"4571101234", "457110;VISA;DANSKE BANK"},
  };
  std::string input, expected, not_found;
  for (const Case& c : cases) {
    input += c.line + "\n";
    if (c.found.empty()) {
      not_found += c.line + "\n";
      continue;
    }
    const ProgramResult one = Run({"lookup", "--db", db_}, c.line + "\n");
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out.substr(0, c.found.size() + 1), c.found + ";") << c.line;
    expected += one.out;
  }
  const std::string not_found_path = dir_.path().string() + "/nf.txt";
  const ProgramResult all = Run({"lookup", "--db", db_, "--not-found", not_found_path}, input);
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.out, expected);
  EXPECT_EQ(dravello::testing::ReadWholeFile(not_found_path), not_found);
}

TEST_F(EightDigitCliTest, FilterTypesAndListsIncludeTheTable) {
  const ProgramResult filter = Run({"filter", "--db", db_});
  EXPECT_EQ(filter.status, 0) << filter.err;
  std::string bins;
  for (size_t at = 0; at < filter.out.size(); at = filter.out.find('\n', at) + 1)
    bins += filter.out.substr(at, filter.out.find(';', at) - at) + " ";
  EXPECT_EQ(bins, "457108 45710800 45710808 45710850 457110 50000012 500001 ");

  const ProgramResult types = Run({"types", "--db", db_, "--brand", "MC"});
  EXPECT_EQ(types.out, "TYPE1;All\nTYPE1;CREDIT\nTYPE1;PREPAID\nTYPE2;All\nTYPE2;GIFT\n");
  const ProgramResult lists = Run({"lists", "--db", db_});
  EXPECT_NE(lists.out.find("Type3=VISA/DANKORT"), std::string::npos) << lists.out;
}

TEST_F(EightDigitCliTest, BadTableFailsWithItsFileAndLine) {
  dir_.Write("bins.8.csv", "45710800;VISA;A\n00000042;VISA;B\n");
  for (const char* command : {"stats", "lookup", "filter", "types", "lists"}) {
    const ProgramResult r = Run({command, "--db", db_});
    EXPECT_EQ(r.status, 2) << command;
    EXPECT_EQ(r.out, "") << command;
    EXPECT_NE(r.err.find("Range check error in line 2 of \"" + table_ + "\""), std::string::npos)
        << command << ": " << r.err;
  }
}

}  // namespace
