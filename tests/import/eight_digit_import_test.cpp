// The eight-digit table an import writes beside the database.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/bin_database.h"
#include "import/importer.h"
#include "support/temp_dir.h"

namespace dravello::importer {
namespace {

const std::string kRanges = std::string(kRangesHeading) + "\n";
const std::string kBinList = std::string(kBinListHeading) + "\n";

// A ranges row of bank `bank`.
std::string Row(const std::string& start, const std::string& end, const std::string& bank) {
  return start + "," + end + ",16,,visa,,debit,,DK," + bank + ",,,,\n";
}

struct Imported {
  ImportSummary summary;
  std::string database;
  std::map<std::string, std::string> table;  // key to bank
};

Imported Import(const std::string& input) {
  Imported r;
  ListImporter importer(InputFormat::kAuto);
  importer.Add(input);
  r.summary = importer.Finish([&](std::string_view piece) {
    r.database.append(piece);
    return true;
  });
  std::string table;
  EXPECT_TRUE(importer.FinishTable([&](std::string_view piece) {
    table.append(piece);
    return true;
  }));
  EXPECT_EQ(importer.HasEightDigitKeys(), !table.empty());
  for (size_t at = 0; at < table.size();) {
    const size_t end = table.find("\r\n", at);
    const std::string line = table.substr(at, end - at);
    const size_t bank = line.find(';', 9) + 1;
    r.table[line.substr(0, 8)] = line.substr(bank, line.find(';', bank) - bank);
    EXPECT_EQ(line[8], ';');
    at = end + 2;
  }
  return r;
}

TEST(EightDigitImportTest, KeysByTheirRules) {
  struct Case {
    std::string rows;
    std::map<std::string, std::string> table;
    int64_t longer = 0;  // rows of 9 or more digits
  };
  const std::vector<Case> cases = {
      {Row("45710812", "", "A"), {{"45710812", "A"}}},
      {Row("457108123", "", "A"), {{"45710812", "A"}}, 1},
      {Row("45710812345", "", "A"), {{"45710812", "A"}}, 1},
      {Row("4571081", "", "A"), {}},  // seven digits: a six-digit BIN alone
      {Row("457108", "", "A"), {}},
      // A range gives the keys of the prefixes it covers in part, none of one it covers whole.
      {Row("45710840", "45710842", "A"), {{"45710840", "A"}, {"45710841", "A"}, {"45710842", "A"}}},
      {Row("45710800", "45710899", "A"), {}},
      {Row("45710898", "45710901", "A"),
       {{"45710898", "A"}, {"45710899", "A"}, {"45710900", "A"}, {"45710901", "A"}}},
      {Row("45710898", "45711000", "A"),  // 457109 whole
       {{"45710898", "A"}, {"45710899", "A"}, {"45711000", "A"}}},
      {Row("457108", "45710901", "A"), {{"45710900", "A"}, {"45710901", "A"}}},
      {Row("45710898", "457109", "A"), {{"45710898", "A"}, {"45710899", "A"}}},
      {Row("45710842", "45710840", "A"), {}},  // end below start
      // An exact entry wins over a range in either order; otherwise the first row.
      {Row("45710840", "45710841", "RANGE") + Row("45710841", "", "EXACT"),
       {{"45710840", "RANGE"}, {"45710841", "EXACT"}}},
      {Row("45710841", "", "EXACT") + Row("45710840", "45710841", "RANGE"),
       {{"45710840", "RANGE"}, {"45710841", "EXACT"}}},
      {Row("45710841", "", "FIRST") + Row("45710841", "", "SECOND"), {{"45710841", "FIRST"}}},
      {Row("45710840", "45710841", "FIRST") + Row("45710841", "45710842", "SECOND"),
       {{"45710840", "FIRST"}, {"45710841", "FIRST"}, {"45710842", "SECOND"}}},
      // Prefix 000000 is no BIN of a database.
      {Row("00000012", "", "A"), {}},
  };
  for (const Case& c : cases) {
    const Imported r = Import(kRanges + c.rows);
    EXPECT_EQ(r.table, c.table) << c.rows;
    EXPECT_EQ(r.summary.records8, static_cast<int64_t>(c.table.size())) << c.rows;
    EXPECT_EQ(r.summary.rows_longer_than_eight, c.longer) << c.rows;
  }
  // The bin-list layout's eight-digit BINs too.
  const Imported list = Import(kBinList + "45710812,VISA,DEBIT,CLASSIC,NORDEA,,,DK,DNK,DENMARK\n");
  EXPECT_EQ(list.table, (std::map<std::string, std::string>{{"45710812", "NORDEA"}}));
}

// The six-digit database is the one of old, and a list without eight-digit keys has the summary
// of old.
TEST(EightDigitImportTest, TheDatabaseStaysAsItWas) {
  const Imported eight = Import(kRanges + Row("45710812", "", "EIGHT") + Row("457109", "", "SIX"));
  EXPECT_EQ(eight.database,
            "457108;VISA;EIGHT;DEBIT;;DENMARK;DK;DNK;208;;\r\n"
            "457109;VISA;SIX;DEBIT;;DENMARK;DK;DNK;208;;\r\n");
  const Imported six = Import(kRanges + Row("457109", "", "SIX"));
  EXPECT_TRUE(six.table.empty());
  EXPECT_EQ(SummaryText(six.summary).find("eight"), std::string::npos);
}

class ImportFileTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
};

// A cut of the public ranges list: the rows of 457108 (one six-digit row, 55 of eight digits
// naming several banks, 12 of them ranges) and of 457100.
TEST_F(ImportFileTest, RangesListWritesTheTableBesideTheDatabase) {
  const std::string out = dir_.path().string() + "/bins.csv";
  const ImportResult r = ImportFile(DRAVELLO_RANGES_FIXTURE, InputFormat::kAuto, out);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.summary.rows_read, 65);
  EXPECT_EQ(r.summary.records_written, 3);  // 341142, 457100, 457108
  EXPECT_EQ(r.summary.records8, 88);
  EXPECT_EQ(r.summary.table_path, dir_.path().string() + "/bins.8.csv");
  EXPECT_NE(SummaryText(r.summary).find("eight-digit records written to \"" + r.summary.table_path +
                                        "\": 88\n"),
            std::string::npos);

  BinDatabase db;
  db.Load(out, DatabaseLoadOptions{});
  ASSERT_TRUE(db.LoadEightDigitTable(out, DatabaseLoadOptions{}));
  EXPECT_EQ(db.Table().RecordCount(), 88u);
  EXPECT_EQ(db.Store().RecordAt(457108)->Column3(), "HANDELSBANKEN");
  std::set<std::string> banks;
  db.Table().ForEachRecordOf(457108, [&](int64_t, const BinRecord& record) {
    banks.insert(std::string(record.Column3()));
  });
  EXPECT_GE(banks.size(), 3u);
  EXPECT_EQ(db.Table().RecordAt(45710802)->Column3(), "NORDEA");
  EXPECT_EQ(db.Table().RecordAt(45710899)->Column3(), "HANDELSBANKEN");
  EXPECT_EQ(db.Table().RecordAt(45710826)->Column3(), "NORDEA");  // within a range
}

TEST_F(ImportFileTest, StandardOutputGetsNoTable) {
  const std::string list = dir_.Write("list.csv", kRanges + Row("45710812", "", "A"));
  // The summary of a run to standard output, without writing there.
  ListImporter importer(InputFormat::kAuto);
  importer.Add(kRanges + Row("45710812", "", "A"));
  const ImportSummary summary = importer.Finish([](std::string_view) { return true; });
  EXPECT_NE(SummaryText(summary).find(
                "eight-digit records not written (no table beside standard output): 1\n"),
            std::string::npos);
  (void)list;
}

TEST_F(ImportFileTest, AnOldTableIsEmptiedByAListWithoutKeys) {
  const std::string out = dir_.path().string() + "/bins.csv";
  const std::string list8 = dir_.Write("list8.csv", kRanges + Row("45710812", "", "A"));
  ASSERT_TRUE(ImportFile(list8, InputFormat::kAuto, out).ok);
  EXPECT_EQ(std::filesystem::file_size(dir_.path() / "bins.8.csv"), 45u);
  const std::string list6 = dir_.Write("list6.csv", kRanges + Row("457108", "", "A"));
  const ImportResult r = ImportFile(list6, InputFormat::kAuto, out);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(std::filesystem::file_size(dir_.path() / "bins.8.csv"), 0u);
  // Without an old table, none is made.
  const std::string other = dir_.path().string() + "/other.csv";
  ASSERT_TRUE(ImportFile(list6, InputFormat::kAuto, other).ok);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "other.8.csv"));
  EXPECT_EQ(SummaryText(ImportFile(list6, InputFormat::kAuto, other).summary).find("eight"),
            std::string::npos);
}

}  // namespace
}  // namespace dravello::importer
