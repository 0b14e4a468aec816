#include "data/eight_digit_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "data/bin_database.h"
#include "data/brand_index.h"
#include "data/bulk_lookup.h"
#include "data/filter.h"
#include "data/result_line.h"
#include "data/selector_lists.h"
#include "data/type_lists.h"
#include "support/store_lines.h"
#include "support/temp_dir.h"

namespace dravello {
namespace {

using namespace std::string_literals;
using testing::StoreLines;

TEST(EightDigitTablePathTest, PutsDotEightBeforeTheExtension) {
  struct Case {
    std::string database;
    std::string table;
  };
  const Case cases[] = {
      {"bins.csv", "bins.8.csv"},
      {"/data/bins.csv", "/data/bins.8.csv"},
      {"bins", "bins.8"},
      {"/data.d/bins", "/data.d/bins.8"},
      {"C:\\lists.d\\bins", "C:\\lists.d\\bins.8"},
      {"a.b.csv", "a.b.8.csv"},
      {".bins", ".bins.8"},
      {"dir/.bins", "dir/.bins.8"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EightDigitTablePath(c.database), c.table) << c.database;
}

TEST(EightDigitKeyOfTest, FirstEightCharactersAllDigits) {
  struct Case {
    std::string line;
    int64_t key;
  };
  const Case cases[] = {
      {"45710812;VISA", 45710812},
      {"45710812", 45710812},
      {"  \t45710812;VISA\r", 45710812},
      {"4571081;VISA", -1},            // seven digits
      {"4571081", -1},                 // seven digits, nothing after
      {"4571 812;VISA", -1},           // a blank among the eight
      {"4571A812;VISA", -1},           // a letter among the eight
      {"4571081a;VISA", -1},           // a lower-case letter
      {"457108123;VISA", 45710812},    // nine digits read by their first eight
      {"45710812345;VISA", 45710812},  // eleven
      {"4571\0"s
       "812;VISA",
       -1},  // a NUL among the eight
      {"00000000;X", 0},
      {"", -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EightDigitKeyOf(c.line), c.key) << c.line;
}

class TableFileTest : public ::testing::Test {
 protected:
  void LoadInto(EightDigitTable* table, const std::string& bytes, unsigned threads = 1) {
    table->Load(dir_.Write("bins.8.csv", bytes), threads);
  }
  testing::TempDir dir_;
};

TEST_F(TableFileTest, KeyRuleDecidesWhichLinesAreRecords) {
  struct Case {
    std::string line;
    int64_t key;          // the key the line is stored at; -1: skipped
    std::string columns;  // the record's Bin, Brand, Column3 and Column10
  };
  const Case cases[] = {
      {"45710812;VISA;NORDEA;DEBIT", 45710812, "45710812|VISA|NORDEA|DEBIT"},
      {"  45710813;visa;lower bank;debit \r", 45710813, "45710813|VISA|LOWER BANK|DEBIT"},
      // The ninth character is the separator, whatever it is: nine digits shift the columns.
      {"457108149;VISA;NINE", 45710814, "45710814||VISA|NINE"},
      {"45710815;VISA;" + std::string(300, 'B'), 45710815,
       "45710815|VISA||" + std::string(255, 'B')},
      {"4571081;VISA;SEVEN", -1, ""},
      {"4571 816;VISA;BLANK", -1, ""},
      {"4571X817;VISA;LETTER", -1, ""},
      {"4571\0"s
       "818;VISA;NUL",
       -1, ""},
      {"00000000;VISA;ZERO", -1, ""},
      {"BIN;BRAND;BANK", -1, ""},
      {"", -1, ""},
  };
  for (const Case& c : cases) {
    EightDigitTable table;
    LoadInto(&table, "45000000;OTHER\n" + c.line + "\n");
    SCOPED_TRACE(c.line);
    EXPECT_EQ(table.RecordCount(), c.key < 0 ? 1u : 2u);
    if (c.key < 0) continue;
    const BinRecord* record = table.RecordAt(c.key);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::string(record->Bin()) + "|" + std::string(record->Brand()) + "|" +
                  std::string(record->Column3()) + "|" + std::string(record->Column10()),
              c.columns);
  }
}

TEST_F(TableFileTest, FieldsFollowTheDatabaseRules) {
  // The same columns after a six-digit BIN and after an eight-digit key give the same record.
  const std::string rest = ";Visa ;Bank;debit; classic ;DENMARK;DK;DNK;0208;+45 1;www.x.dk";
  BinStore store;
  StoreLines(&store, {"457108" + rest});
  EightDigitTable table;
  LoadInto(&table, "45710812" + rest + "\r\n");
  const BinRecord* six = store.RecordAt(457108);
  const BinRecord* eight = table.RecordAt(45710812);
  ASSERT_NE(six, nullptr);
  ASSERT_NE(eight, nullptr);
  for (size_t f = 0; f < BinRecord::kFieldCount; ++f) {
    const auto field = static_cast<BinRecord::Field>(f);
    if (field == BinRecord::kBin) continue;
    EXPECT_EQ(eight->Get(field), six->Get(field)) << f;
  }
  EXPECT_EQ(eight->Bin(), "45710812");
  // Its result line takes the brand group of its first six digits.
  std::string line;
  AppendRecordLine(*eight, BuildBrandIndex().GroupOfValue(457108), &line);
  EXPECT_EQ(line, "45710812" + FormatRecordLine(*six).substr(6));
}

TEST_F(TableFileTest, LaterLineWins) {
  struct Case {
    std::string lines;
    std::string bank;  // Column10 of 45710812 (a line of three columns ends there)
    size_t records;
  };
  const Case cases[] = {
      {"45710812;VISA;FIRST\n45710812;VISA;SECOND\n", "SECOND", 1},
      {"45710812;VISA;FIRST\n45710899;VISA;OTHER\n45710812;VISA;THIRD\n", "THIRD", 2},
      {"45710812;VISA;FIRST\n457108123;VISA;NINE\n", "NINE", 1},  // nine digits: the same key
      {"45710812;VISA;FIRST\n4571081;VISA;SEVEN\n", "FIRST", 1},
  };
  for (const unsigned threads : {1u, 4u}) {
    for (const Case& c : cases) {
      // Many lines before, so that several threads share the work.
      std::string bytes;
      for (int i = 0; i < 6000; ++i)
        bytes += std::to_string(30000000 + i * 7) + ";FILL;BANK " + std::to_string(i) + "\n";
      EightDigitTable table;
      LoadInto(&table, bytes + c.lines, threads);
      const BinRecord* record = table.RecordAt(45710812);
      ASSERT_NE(record, nullptr) << c.lines;
      EXPECT_EQ(record->Column10(), c.bank) << c.lines;
      EXPECT_EQ(table.RecordCount(), 6000 + c.records) << c.lines;
      EXPECT_EQ(table.RecordAt(30000000 + 5999 * 7)->Column10(), "BANK 5999");
    }
  }
}

TEST_F(TableFileTest, BlocksOnlyForPrefixesWithKeys) {
  EightDigitTable table;
  LoadInto(&table, "99999999;B\n45710801;A\n45710899;C\n12345600;D\n");
  EXPECT_EQ(table.RecordCount(), 4u);
  EXPECT_EQ(table.PrefixCount(), 3u);
  EXPECT_EQ(table.LowestPrefix(), 123456);
  EXPECT_EQ(table.HighestPrefix(), 999999);
  EXPECT_TRUE(table.HasPrefix(457108));
  EXPECT_FALSE(table.HasPrefix(457109));
  EXPECT_EQ(table.RecordAt(45710800), nullptr);
  EXPECT_EQ(table.RecordAt(45710899)->Column10(), "C");  // a line of two columns ends there
  EXPECT_EQ(table.RecordAt(-1), nullptr);
  EXPECT_EQ(table.RecordAt(100000000), nullptr);
  std::string keys;
  table.ForEachRecordOf(457108, [&](int64_t key, const BinRecord& r) {
    keys += std::to_string(key) + "=" + std::string(r.Column10()) + " ";
  });
  EXPECT_EQ(keys, "45710801=A 45710899=C ");
  // Far less than the 100,000,000 slots a flat table would take.
  EXPECT_LT(table.MemoryBytes(), size_t{1} << 20);
}

TEST_F(TableFileTest, ErrorsLeaveTheTableEmpty) {
  EightDigitTable table;
  LoadInto(&table, "45710812;VISA\n");
  // A key of prefix 000000 lies outside the database's BINs: the line is named.
  try {
    LoadInto(&table, "45710812;VISA\nBIN\n00000012;X\n00000099;Y\n");
    FAIL() << "no RangeError";
  } catch (const RangeError& e) {
    EXPECT_EQ(e.line(), 3);
  }
  EXPECT_TRUE(table.Empty());
  EXPECT_EQ(table.RecordAt(45710812), nullptr);
  EXPECT_TRUE(table.FileName().empty());
  LoadInto(&table, "45710812;VISA\n");
  EXPECT_THROW(table.Load(dir_.path().string() + "/missing.8.csv"), FileOpenError);
  EXPECT_TRUE(table.Empty());
}

// The stores of the scan tests: 457108 has a six-digit record and keys; 500000 has keys only.
class TableScanTest : public TableFileTest {
 protected:
  void SetUp() override {
    StoreLines(&store_, {"457107;VISA;BANK A;DEBIT;CLASSIC;DENMARK;XX;XXX;1;;",
                         "457108;VISA;BANK B;DEBIT;GOLD;DENMARK;XX;XXX;1;;",
                         "457109;VISA;BANK C;CREDIT;;DENMARK;XX;XXX;1;;",
                         "500001;MC;BANK E;CREDIT;;NORWAY;XX;XXX;1;;"});
    LoadInto(&table_,
             "45710899;VISA;BANK Z;DEBIT;PLATINUM;DENMARK;XX;XXX;1;;\n"
             "45710801;VISA;BANK Y;CREDIT;ELECTRON;DENMARK;XX;XXX;1;;\n"
             "50000012;MC;BANK F;DEBIT;;NORWAY;XX;XXX;1;;\n"
             "99999900;MC;BANK G;PREPAID;;NORWAY;XX;XXX;1;;\n");
  }
  BinStore store_;
  EightDigitTable table_;
};

TEST_F(TableScanTest, EightDigitRecordsFollowTheirPrefix) {
  struct Case {
    int64_t first, last;
    std::string bins;
  };
  const Case cases[] = {
      {0, 999999, "457107 457108 45710801 45710899 457109 50000012 500001 99999900 "},
      {457108, 457108, "457108 45710801 45710899 "},
      {457109, 500000, "457109 50000012 "},
      {500000, 500000, "50000012 "},
      {-5, 457107, "457107 "},
      {999999, 2000000, "99999900 "},
  };
  for (const Case& c : cases) {
    std::string bins;
    ForEachRecordWithTable(store_, table_, c.first, c.last, [&](int64_t b, const BinRecord& r) {
      EXPECT_EQ(r.Bin().substr(0, 6), std::to_string(b));
      bins += std::string(r.Bin()) + " ";
    });
    EXPECT_EQ(bins, c.bins) << c.first << ".." << c.last;
  }
  EXPECT_EQ(FirstScanValue(store_, table_), 457107);
  EXPECT_EQ(LastScanValue(store_, table_), 999999);
  const EightDigitTable none;
  EXPECT_EQ(FirstScanValue(store_, none), 457107);
  EXPECT_EQ(LastScanValue(store_, none), 500001);
}

TEST_F(TableScanTest, FilterListsKeysAfterTheirPrefix) {
  const BrandIndex& brands = BuildBrandIndex();
  struct Case {
    FilterCriteria criteria;
    std::vector<std::string> bins;  // the first field of each line, in order
  };
  FilterCriteria denmark;
  denmark.country = "DENMARK";
  FilterCriteria debit;
  debit.type1 = "DEBIT";
  FilterCriteria credit;
  credit.type1 = "CREDIT";
  const Case cases[] = {
      {FilterCriteria{},
       {"457107", "457108", "45710801", "45710899", "457109", "50000012", "500001", "99999900"}},
      {denmark, {"457107", "457108", "45710801", "45710899", "457109"}},
      {debit, {"457107", "457108", "45710899", "50000012"}},
      {credit, {"45710801", "457109", "500001"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> bins;
    int64_t position = FirstScanValue(store_, table_);
    const int64_t last = LastScanValue(store_, table_);
    for (;;) {
      const std::vector<std::string> lines =
          SearchFilterWithTable(store_, table_, brands, &position, last, c.criteria);
      if (lines.empty()) break;
      for (const std::string& line : lines)
        bins.push_back(line.substr(0, line.find(';')));
    }
    EXPECT_EQ(position, last + 1);
    EXPECT_EQ(bins, c.bins);
  }
  // The line of a key is that of a record of its six digits, the key in its first field.
  int64_t position = 45710;  // below the store
  const std::vector<std::string> lines =
      SearchFilterWithTable(store_, table_, brands, &position, 999999, credit);
  ASSERT_EQ(lines.size(), 1u);
  BinStore six;
  StoreLines(&six, {"457108;VISA;BANK Y;CREDIT;ELECTRON;DENMARK;XX;XXX;1;;"});
  EXPECT_EQ(lines[0], "45710801" + FormatRecordLine(*six.RecordAt(457108), brands).substr(6));
  EXPECT_EQ(position, 457109);
}

TEST_F(TableScanTest, FilterWithoutTableIsSearchFilter) {
  const BrandIndex& brands = BuildBrandIndex();
  const EightDigitTable none;
  int64_t a = 0, b = 0;
  for (;;) {
    const std::string line = SearchFilter(store_, brands, &a, 999999, FilterCriteria{});
    const std::vector<std::string> lines =
        SearchFilterWithTable(store_, none, brands, &b, 999999, FilterCriteria{});
    EXPECT_EQ(a, b);
    if (line.empty()) {
      EXPECT_TRUE(lines.empty());
      break;
    }
    EXPECT_EQ(lines, std::vector<std::string>{line});
  }
}

TEST_F(TableScanTest, TypesAndSelectorListsIncludeTheTable) {
  const TypeLists all = CollectTypeLists(store_, table_, "All");
  EXPECT_EQ(all.type1, (std::vector<std::string>{"All", "DEBIT", "CREDIT", "PREPAID"}));
  EXPECT_EQ(all.type2,
            (std::vector<std::string>{"All", "CLASSIC", "GOLD", "ELECTRON", "PLATINUM"}));
  const TypeLists mc = CollectTypeLists(store_, table_, "MC");
  EXPECT_EQ(mc.type1, (std::vector<std::string>{"All", "DEBIT", "CREDIT", "PREPAID"}));
  const EightDigitTable none;
  EXPECT_EQ(CollectTypeLists(store_, none, "All").type2, CollectTypeLists(store_, "All").type2);

  // The lists of the type criteria, in the criteria's order.
  const SelectorLists lists = CollectSelectorLists(store_, kFilterCriteria, &table_);
  EXPECT_EQ(lists[2], (std::vector<std::string>{"All", "CLASSIC", "ELECTRON", "GOLD", "PLATINUM"}));
  EXPECT_EQ(lists[1], (std::vector<std::string>{"All", "CREDIT", "DEBIT", "PREPAID"}));
  EXPECT_EQ(CollectSelectorLists(store_, kFilterCriteria, &none).lists,
            CollectSelectorLists(store_).lists);
}

TEST_F(TableScanTest, LookupTriesEightDigitsFirst) {
  struct Case {
    std::string line;
    std::string found;  // the Bin of the record found; "-" not found, "" skipped
  };
  const Case cases[] = {
      {"4571080112345678", "45710801"},
      {"  4571089912345678\r", "45710899"},
      {"45710899", "45710899"},
      {"4571080212345678", "457108"},  // no such key: the six-digit record
      {"4571081", "457108"},           // seven digits
      {"457108 99", "457108"},         // a blank among the eight
      {"457108x9", "457108"},
      {"5000001299", "50000012"},  // a prefix that has keys only
      {"5000001399", "-"},
      {"4571070112345678", "457107"},  // a prefix without keys
      {"9999990012345678", "99999900"},
      {"1234567812345678", "-"},
      {"", ""},
  };
  const EightDigitTable none;
  for (const Case& c : cases) {
    const BulkMatch with = MatchCardLine(store_, table_, c.line);
    const std::string found = with.outcome == BulkOutcome::kSkipped ? ""
                              : with.outcome == BulkOutcome::kNotFound
                                  ? "-"
                                  : std::string(with.record->Bin());
    EXPECT_EQ(found, c.found) << c.line;
    // Without a table, the six-digit rule alone.
    const BulkMatch without = MatchCardLine(store_, none, c.line);
    const BulkMatch six = MatchBulkLine(store_, c.line);
    EXPECT_EQ(without.outcome, six.outcome) << c.line;
    EXPECT_EQ(without.record, six.record) << c.line;
  }
  // Keys below the page's range are not found, as six-digit BINs there are not.
  EightDigitTable low;
  LoadInto(&low, "15000012;LOW\n");
  EXPECT_EQ(MatchCardLine(store_, low, "1500001299").outcome, BulkOutcome::kNotFound);
}

TEST_F(TableFileTest, DatabaseLoadsTheTableBesideIt) {
  const std::string db_path = dir_.Write("bins.csv", "457108;VISA;SIX\n");
  BinDatabase db;
  db.Load(db_path, DatabaseLoadOptions{});
  EXPECT_FALSE(db.LoadEightDigitTable(db_path, DatabaseLoadOptions{}));
  EXPECT_TRUE(db.Table().Empty());

  dir_.Write("bins.8.csv", "45710812;VISA;EIGHT\n");
  EXPECT_TRUE(db.LoadEightDigitTable(db_path, DatabaseLoadOptions{}));
  EXPECT_EQ(db.Table().RecordAt(45710812)->Column10(), "EIGHT");
  EXPECT_EQ(db.Table().FileName(), EightDigitTablePath(db_path));

  // A bad table leaves the database as it was and the table empty.
  dir_.Write("bins.8.csv", "45710812;VISA;EIGHT\n00000001;BAD\n");
  try {
    db.LoadEightDigitTable(db_path, DatabaseLoadOptions{});
    FAIL() << "no RangeError";
  } catch (const RangeError& e) {
    EXPECT_EQ(RangeErrorText(e, EightDigitTablePath(db_path)),
              "Range check error in line 2 of \"" + EightDigitTablePath(db_path) + "\"");
  }
  EXPECT_TRUE(db.Table().Empty());
  EXPECT_EQ(db.Store().RecordAt(457108)->Column10(), "SIX");

  std::filesystem::remove(dir_.path() / "bins.8.csv");
  std::filesystem::create_directory(dir_.path() / "bins.8.csv");
  EXPECT_THROW(db.LoadEightDigitTable(db_path, DatabaseLoadOptions{}), FileOpenError);
}

}  // namespace
}  // namespace dravello
