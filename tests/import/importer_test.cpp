/*
 * Checks how a card list given as text in the bin-list or ranges layout becomes a database of
 * semicolon-separated lines, together with the counts in its summary and the ImportError messages
 * for input that is refused. Most tests pass a whole input through Import and compare the lines
 * that Lines cuts from the result with lines built by Record or written out. RangeRow supplies
 * input rows where only the numbers and the bank matter. Two tests take another way: one writes
 * the database to a file and loads it with LoadBinFile, the other feeds ListImporter piece by
 * piece before Finish.
 */
#include "import/importer.h"

#include <map>
#include <string>
#include <vector>

#include "base/errors.h"
#include "data/bin_loader.h"
#include "data/bin_store.h"
#include "data/display_list.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "import/import_error.h"
#include "support/faults.h"
#include "support/import_list.h"
#include "support/temp_dir.h"

namespace dravello::importer {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The line end is added here so that rows can be appended directly, each one ending its own line.
const std::string kBinListLine = std::string(kBinListHeading) + "\n";
const std::string kRangesLine = std::string(kRangesHeading) + "\n";
// The ranges heading without number_luhn: 13 columns where the current layout has 14, so every
// field from scheme on stands one column further left.
const std::string kOldRangesLine =
    "iin_start,iin_end,number_length,scheme,brand,type,prepaid,country,bank_name,bank_logo,"
    "bank_url,bank_phone,bank_city\n";

struct Imported {
  ImportSummary summary;
  std::string database;
};

// Each call starts with an empty database. An ImportError is not caught here, so a refused input
// ends the calling test as failed; tests that expect a refusal call ImportBinList themselves.
Imported Import(const std::string& input, InputFormat format = InputFormat::kAuto) {
  Imported result;
  result.summary = ImportBinList(input, format, &result.database);
  return result;
}

// The database's lines, each of which must end with CR LF.
std::vector<std::string> Lines(const std::string& database) {
  std::vector<std::string> lines;
  size_t begin = 0;
  while (begin < database.size()) {
    // Only the pair CR LF ends a line, so a lone LF or CR stays visible inside the line and makes
    // the comparison fail.
    const size_t end = database.find("\r\n", begin);
    if (end == std::string::npos) {
      // A tail without CR LF is reported and left out of the result. The loop has to stop here, as
      // there is no end to go on from.
      ADD_FAILURE() << "no CR LF after " << database.substr(begin);
      break;
    }
    lines.push_back(database.substr(begin, end - begin));
    begin = end + 2;
  }
  return lines;
}

// A record line from its eleven columns.
std::string Record(const std::vector<std::string>& columns) {
  // Eleven columns give ten semicolons; empty columns at the end keep theirs. The order is BIN,
  // brand, bank, type, category, country, alpha-2, alpha-3, numeric code, phone, URL.
  std::string line;
  for (size_t i = 0; i < columns.size(); ++i)
    line += (i == 0 ? "" : ";") + columns[i];
  // Checked after joining so that a wrong column count is reported with the line it belongs to.
  EXPECT_EQ(columns.size(), 11u) << line;
  return line;
}

// The records come out in BIN order, not in the order of the rows. A known country code decides
// the country's name: US turns "United States of America" into UNITED STATES. Without a code, as
// for Atlantis, the list's name stays. Letters become upper case except in the URL, which is
// written as the list has it.
TEST(ImporterTest, BinListRowsBecomeRecords) {
  const std::string input =
      kBinListLine +
      "520000,MasterCard,credit,World Elite,\"Banco Ejemplo, S.A.\",+34 900 000 000,"
      "https://Banco.example/ES,es,ESP,Spain\n"
      "411111,Visa,debit,Classic,\"The \"\"Quoted\"\" Bank\",,,US,USA,United States of America\n"
      "45717360,Visa,debit,,\"Line\nBreak; Bank \",,,DK,DNK,Denmark\n"
      "601100,Discover,credit,,Caf\xC3\xA9 \xE6\x9D\xB1 Bank,,,xk,XKX,Kosovo\n"
      "352800,JCB,credit,,,,,,,\n"
      "370000,Amex,charge card,,,,,,,Atlantis\n";
  const Imported r = Import(input);
  EXPECT_THAT(
      Lines(r.database),
      ElementsAreArray({
          Record({"352800", "JCB", "", "CREDIT", "", "", "", "", "", "", ""}),
          Record({"370000", "AMEX", "", "CHARGE CARD", "", "ATLANTIS", "", "", "", "", ""}),
          Record({"411111", "VISA", "THE \"QUOTED\" BANK", "DEBIT", "CLASSIC", "UNITED STATES",
                  "US", "USA", "840", "", ""}),
          Record({"457173", "VISA", "LINE BREAK, BANK", "DEBIT", "", "DENMARK", "DK", "DNK", "208",
                  "", ""}),
          Record({"520000", "MASTERCARD", "BANCO EJEMPLO, S.A.", "CREDIT", "WORLD ELITE", "SPAIN",
                  "ES", "ESP", "724", "+34 900 000 000", "https://Banco.example/ES"}),
          Record({"601100", "DISCOVER", "CAF\xC9 ? BANK", "CREDIT", "", "KOSOVO", "XK", "XKX", "",
                  "", ""}),
      }));
  EXPECT_EQ(r.summary.rows_read, 6);
  EXPECT_EQ(r.summary.records_written, 6);
  // The one row counted is XK: its name and codes are kept, but the numeric code stays empty. Rows
  // without any country code, such as 352800 and 370000, do not count.
  EXPECT_EQ(r.summary.unknown_countries, 1);
  // No row was skipped or merged, so every outcome count must be 0.
  EXPECT_THAT(r.summary.rows, ::testing::Each(0));
}

// Numbers longer than six digits count by their first six: 45710046 gives 457100, and the range
// 51000000 to 51000299 gives 510000, 510001 and 510002, each with the same other columns.
TEST(ImporterTest, RangesRowsBecomeRecords) {
  const std::string current =
      kRangesLine +
      "45710046,,16,TRUE,visa,Visa/Dankort,debit,,DK,Nordea,,www.nordea.dk,+4570333333,"
      "N\xC3\xA6stved\n"
      "360218,,,,diners,Diners Club International,credit,,EC,\"DINERS CLUB DEL ECUADOR, S.A.\",,"
      "www.dinersclub.com.ec,+593 2 297 3100,Quito\n"
      "51000000,51000299,16,TRUE,mastercard,,credit,y,XX,Example Bank,,,,\n";
  // The ranges layout has no column for a country name, so the unknown code XX leaves name,
  // alpha-3 and numeric code empty and is itself kept as alpha-2.
  const std::string mastercard = "MASTERCARD;EXAMPLE BANK;CREDIT;;;XX;;;;";
  EXPECT_THAT(Lines(Import(current).database),
              ElementsAreArray({
                  Record({"360218", "DINERS", "DINERS CLUB DEL ECUADOR, S.A.", "CREDIT",
                          "DINERS CLUB INTERNATIONAL", "ECUADOR", "EC", "ECU", "218",
                          "+593 2 297 3100", "www.dinersclub.com.ec"}),
                  Record({"457100", "VISA", "NORDEA", "DEBIT", "VISA/DANKORT", "DENMARK", "DK",
                          "DNK", "208", "+4570333333", "www.nordea.dk"}),
                  "510000;" + mastercard,
                  "510001;" + mastercard,
                  "510002;" + mastercard,
              }));

  // The row has 13 columns to match the old heading. Reading it by the current layout would shift
  // the scheme, the country and the bank by one.
  const std::string old =
      kOldRangesLine +
      "400000,400001,16,VISA,TRADITIONAL,CREDIT,,GB,BARCLAYS,,WWW.BARCLAYS.CO.UK,0800 000 000,"
      "LONDON\n";
  const std::string barclays =
      "VISA;BARCLAYS;CREDIT;TRADITIONAL;UNITED KINGDOM;GB;GBR;826;0800 000 000;WWW.BARCLAYS.CO.UK";
  EXPECT_THAT(Lines(Import(old).database),
              ElementsAreArray({"400000;" + barclays, "400001;" + barclays}));
}

// A ranges row of bank, from start to end.
std::string RangeRow(const std::string& start, const std::string& end, const std::string& bank) {
  // Gives the 14 columns of the current layout, so it belongs under kRangesLine and not under
  // kOldRangesLine. The bank is put in without quotes and must hold no comma, double quote or line
  // break. An empty end makes the row a single number instead of a range.
  return start + "," + end + ",,,visa,,debit,,US," + bank + ",,,,\n";
}

// A six-digit entry wins over longer numbers and ranges, whichever comes first; among entries of
// equal rank the first row wins. A row counts as merged only when it gives no BIN at all: a range
// that loses just 400001 to a six-digit entry is not counted. If its BINs are taken partly by an
// earlier range and partly by six-digit entries, it counts as merged into an earlier row.
TEST(ImporterTest, EntriesShareBinsByTheirRules) {
  struct Case {
    std::string name;
    std::vector<std::string> rows;
    // Each bank is a single letter, which names the row that won the BIN.
    std::map<std::string, std::string> banks;  // by BIN
    std::map<RowOutcome, int64_t> outcomes;    // the others are 0
  };
  const std::vector<Case> cases = {
      {"longer numbers: the first wins",
       {RangeRow("41111122", "", "A"), RangeRow("41111133", "", "B")},
       {{"411111", "A"}},
       {{RowOutcome::kMergedIntoEarlierRow, 1}}},
      {"a six-digit entry wins over an earlier longer number",
       {RangeRow("41111122", "", "A"), RangeRow("411111", "", "B")},
       {{"411111", "B"}},
       {{RowOutcome::kMergedIntoSixDigitEntry, 1}}},
      {"a six-digit entry wins over a later longer number",
       {RangeRow("411111", "", "A"), RangeRow("41111122", "", "B")},
       {{"411111", "A"}},
       {{RowOutcome::kMergedIntoSixDigitEntry, 1}}},
      {"two six-digit entries: the first wins",
       {RangeRow("411111", "", "A"), RangeRow("411111", "", "B")},
       {{"411111", "A"}},
       {{RowOutcome::kMergedIntoEarlierRow, 1}}},
      {"a six-digit entry takes its BIN out of a range",
       {RangeRow("400000", "400002", "A"), RangeRow("400001", "", "B")},
       {{"400000", "A"}, {"400001", "B"}, {"400002", "A"}},
       {}},
      {"a range over eight-digit numbers",
       {RangeRow("40000000", "40000299", "A")},
       {{"400000", "A"}, {"400001", "A"}, {"400002", "A"}},
       {}},
      {"a range wholly given by six-digit entries",
       {RangeRow("500000", "", "A"), RangeRow("500001", "", "B"),
        RangeRow("500000", "500001", "C")},
       {{"500000", "A"}, {"500001", "B"}},
       {{RowOutcome::kMergedIntoSixDigitEntry, 1}}},
      {"a range given partly by an earlier range",
       {RangeRow("600000", "600001", "A"), RangeRow("600002", "", "B"),
        RangeRow("600000", "600002", "C")},
       {{"600000", "A"}, {"600001", "A"}, {"600002", "B"}},
       {{RowOutcome::kMergedIntoEarlierRow, 1}}},
      {"a range of one six-digit BIN is exact",
       {RangeRow("800000", "800000", "A"), RangeRow("80000012", "", "B"),
        RangeRow("800000", "", "C")},
       {{"800000", "A"}},
       {{RowOutcome::kMergedIntoSixDigitEntry, 1}, {RowOutcome::kMergedIntoEarlierRow, 1}}},
      {"entries that give no BIN",
       {RangeRow("4111", "", "A"), RangeRow("abc", "", "B"), RangeRow("", "", "C"),
        RangeRow("400000", "4000", "D"), RangeRow("400100", "400099", "E"),
        RangeRow("000000", "", "F"), RangeRow("000000", "000002", "G")},
       {{"000001", "G"}, {"000002", "G"}},
       {{RowOutcome::kSkippedNoSixDigits, 4},
        {RowOutcome::kSkippedEndBelowStart, 1},
        {RowOutcome::kSkippedZeroBin, 1}}},
      {"rows of another width",
       {"411111,,,visa,,debit,,US,A,,,,\n", "411112,,,,visa,,debit,,US,B,,,,,\n",
        RangeRow("411113", "", "C")},
       {{"411113", "C"}},
       {{RowOutcome::kSkippedColumnCount, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string input = kRangesLine;
    for (const std::string& row : c.rows)
      input += row;
    const Imported r = Import(input);
    std::map<std::string, std::string> banks;
    // Every row has the scheme visa, so the bank's letter is the character after "VISA;": in
    // "411111;VISA;A;" that text starts at 7, and 7 + 5 = 12 is the A.
    for (const std::string& line : Lines(r.database))
      banks[line.substr(0, 6)] = line.substr(line.find("VISA;") + 5, 1);
    EXPECT_EQ(banks, c.banks);
    EXPECT_EQ(r.summary.rows_read, static_cast<int64_t>(c.rows.size()));
    // A BIN written twice would fall together in the map above, so the number of records is
    // compared as well.
    EXPECT_EQ(r.summary.records_written, static_cast<int64_t>(c.banks.size()));
    // Goes through all outcomes, not just those a case lists, so that a row counted under an
    // unexpected one fails too. This relies on the enum's values running from 0 up to
    // kOutcomeCount.
    for (int i = 0; i < static_cast<int>(RowOutcome::kOutcomeCount); ++i) {
      const RowOutcome outcome = static_cast<RowOutcome>(i);
      const auto it = c.outcomes.find(outcome);
      EXPECT_EQ(r.summary[outcome], it == c.outcomes.end() ? 0 : it->second) << "outcome " << i;
    }
  }
}

// With kAuto the heading alone decides the layout. A byte order mark before it, blanks around a
// column name, another letter case and a CR LF at its end make no difference.
TEST(ImporterTest, HeadingsNameTheLayout) {
  struct Case {
    std::string input;
    InputFormat format;
    int64_t rows_read;  // each row gives one record
  };
  const std::string bin_list_row = "411111,Visa,debit,,Bank,,,US,USA,\n";
  const std::string ranges_row = RangeRow("411111", "", "Bank");
  // One column shorter than ranges_row. In the last case below it comes without a heading under
  // kRanges, so only the row itself can show that it has the old layout.
  const std::string old_ranges_row = "411111,,,visa,,debit,,US,Bank,,,,\n";
  const std::vector<Case> cases = {
      {kBinListLine + bin_list_row, InputFormat::kAuto, 1},
      {"\xEF\xBB\xBF" + kBinListLine + bin_list_row, InputFormat::kAuto, 1},
      {" bin , BRAND,type,category,issuer,issuerphone,issuerurl,ISOCODE2,isocode3,countryname\r\n" +
           bin_list_row,
       InputFormat::kAuto, 1},
      {kRangesLine + ranges_row, InputFormat::kAuto, 1},
      {kOldRangesLine + old_ranges_row, InputFormat::kAuto, 1},
      {kBinListLine, InputFormat::kAuto, 0},
      {kBinListLine + bin_list_row, InputFormat::kBinList, 1},
      {kRangesLine + ranges_row, InputFormat::kRanges, 1},
      {kOldRangesLine + old_ranges_row, InputFormat::kRanges, 1},
      // With a layout given, the heading may be missing.
      {bin_list_row + bin_list_row, InputFormat::kBinList, 2},
      {ranges_row + ranges_row, InputFormat::kRanges, 2},
      {old_ranges_row, InputFormat::kRanges, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    const Imported r = Import(c.input, c.format);
    EXPECT_EQ(r.summary.rows_read, c.rows_read);
    // All rows of a case have the same BIN, so two rows still give one record: the second is
    // merged into the first.
    EXPECT_EQ(r.summary.records_written, c.rows_read > 0 ? 1 : 0);
    if (c.rows_read > 0) {
      // The first 17 characters are BIN, brand and bank with their semicolons (6+1+4+1+4+1). They
      // come out alike from all three layouts, which shows that the columns were taken from the
      // right places.
      EXPECT_EQ(r.database.substr(0, 17), "411111;VISA;BANK;");
    }
  }
}

// The message names what would have been accepted: both headings under kAuto, but with a layout
// given only its own heading, or a row, since the heading may then be missing.
TEST(ImporterTest, InputsThatAreNoListAreRefused) {
  const std::string both = "the heading \"" + std::string(kBinListHeading) + "\" (bin-list) or \"" +
                           std::string(kRangesHeading) + "\" (ranges; number_luhn may be missing)";
  const std::string bin_list_only =
      "the heading \"" + std::string(kBinListHeading) + "\" (bin-list) or a row";
  const std::string ranges_only = "the heading \"" + std::string(kRangesHeading) +
                                  "\" (ranges; number_luhn may be missing) or a row";
  struct Case {
    std::string input;
    InputFormat format;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"", InputFormat::kAuto, "Empty input: expected " + both},
      {"\r\n\n", InputFormat::kAuto, "Empty input: expected " + both},
      {"\xEF\xBB\xBF", InputFormat::kAuto, "Empty input: expected " + both},
      {"", InputFormat::kRanges, "Empty input: expected " + ranges_only},
      {"BIN;BRAND;BANK;TYPE1;TYPE2;COUNTRY;ALPHA2;ALPHA3;NUMERIC;PHONE;URL\r\n"
       "411111;VISA;BANK;DEBIT;;UNITED STATES;US;USA;840;;\r\n",
       InputFormat::kAuto, "Unknown heading: expected " + both},
      {"BIN,Brand,Type\n411111,Visa,debit\n", InputFormat::kAuto,
       "Unknown heading: expected " + both},
      {kRangesLine.substr(0, kRangesLine.size() - 1) + ",extra\n", InputFormat::kAuto,
       "Unknown heading: expected " + both},
      {"411111,Visa,debit,,Bank,,,US,USA,\n", InputFormat::kAuto,
       "Unknown heading: expected " + both},
      {std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03\xED\x9D", 12), InputFormat::kAuto,
       "Unknown heading: expected " + both},
      {kRangesLine, InputFormat::kBinList, "Unknown heading: expected " + bin_list_only},
      {kBinListLine, InputFormat::kRanges, "Unknown heading: expected " + ranges_only},
      {kBinListLine + "411111,Visa,debit,,Bank,,,US,USA,\n41111,Visa,\"x\"y,,,,,,,\n",
       InputFormat::kAuto, "Not CSV: misplaced double quote in line 3"},
      {kBinListLine + "411111,Visa,debit,,\"Bank,,,US,USA,\n", InputFormat::kAuto,
       "Not CSV: a double quote is never closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    // A value that no import produces, to show below that a refused input leaves the caller's
    // string untouched, even when good rows came before the fault.
    std::string database = "kept";
    try {
      ImportBinList(c.input, c.format, &database);
      // Reached only when no exception was thrown; without it an accepted input would pass
      // unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const ImportError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(database, "kept");
  }
}

// The output as the program loads it: no range error, every line a record, each field where the
// list put it.
TEST(ImporterTest, TheCoreLoaderReadsTheRecordsAsTheListGivesThem) {
  // What the loaded record must return, not what the database text holds. The BIN is a number
  // here, so 002102 is looked up as 2102.
  struct Expected {
    int64_t bin;
    std::string brand, bank, type1, type2, country, alpha2, alpha3, numeric, phone, url;
  };
  const std::string long_bank(300, 'b');
  // The rows bring in what could upset the loader: leading zeros, the highest BIN, a bank name
  // beyond 255 bytes, semicolons and a line break inside fields, and a row with nothing but its
  // BIN. Semicolons must arrive as commas, or the columns after them would shift.
  const std::string input =
      kBinListLine +
      "002102,Private Label,credit,,China Merchants Bank,95555,https://english.cmbchina.com,CN,"
      "CHN,China\n"
      "999999,visa,debit,,\" " +
      long_bank +
      "\",,,BR,BRA,Brazil\n"
      "45717360,Visa,debit,gold,\"Spar;kasse\",\"+45 1;2\",http://x.example/a;b,dk,,\n"
      "400000,\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n"
      "500000,Maestro,\"de\nbit\",\tplatinum ,\"Sj\xC3\xA6lland Bank\",,,ZZ,ZZZ,Nowhere\n";
  // URLs are expected in upper case although the importer writes them unchanged, so it is the
  // loaded record that shows them so. The 300-letter bank name is trimmed of its blank first and
  // then cut to 255 bytes.
  const std::vector<Expected> expected = {
      {2102, "PRIVATE LABEL", "CHINA MERCHANTS BANK", "CREDIT", "", "CHINA", "CN", "CHN", "156",
       "95555", "HTTPS://ENGLISH.CMBCHINA.COM"},
      {400000, "", "", "", "", "", "", "", "", "", ""},
      {457173, "VISA", "SPAR,KASSE", "DEBIT", "GOLD", "DENMARK", "DK", "DNK", "208", "+45 1,2",
       "HTTP://X.EXAMPLE/A,B"},
      {500000, "MAESTRO", "SJ\xC6LLAND BANK", "DE BIT", "PLATINUM", "NOWHERE", "ZZ", "ZZZ", "", "",
       ""},
      {999999, "VISA", std::string(255, 'B'), "DEBIT", "", "BRAZIL", "BR", "BRA", "76", "", ""},
  };
  const Imported r = Import(input);
  // The loader takes a path, so the database has to go through a file. The directory object must
  // live until the load is done.
  dravello::testing::TempDir dir;
  const std::string path = dir.Write("bins.csv", r.database);
  PlainDisplayList list;
  BinStore store;
  // An assertion rather than an expectation: after a failed load, the checks below would only
  // report an incomplete store.
  ASSERT_NO_THROW(LoadBinFile(path, list, store));
  // The load fills both the list and the store, and each must hold exactly the expected number of
  // records.
  EXPECT_EQ(list.Count(), expected.size());
  EXPECT_EQ(store.RecordCount(), expected.size());
  EXPECT_EQ(r.summary.records_written, static_cast<int64_t>(expected.size()));
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.bin);
    const BinRecord* record = store.RecordAt(e.bin);
    // Stops the test for a BIN without a record, before the pointer is used.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Brand(), e.brand);
    EXPECT_EQ(record->Column3(), e.bank);
    EXPECT_EQ(record->Type1(), e.type1);
    EXPECT_EQ(record->Type2(), e.type2);
    EXPECT_EQ(record->Country(), e.country);
    EXPECT_EQ(record->Column7(), e.alpha2);
    EXPECT_EQ(record->Column8(), e.alpha3);
    EXPECT_EQ(record->Column9(), e.numeric);
    EXPECT_EQ(record->Column10(), e.phone);
    EXPECT_EQ(record->Column11(), e.url);
  }
}

// A NUL byte is bad input wherever it is: the import stops and names its line. One in the first
// line of an input that has no heading there is named as the unknown heading instead.
TEST(ImporterTest, ANulByteIsRefusedWithItsLine) {
  const std::string row = "411111,Visa,debit,,Bank,,,US,USA,\n";
  struct Case {
    std::string input;
    std::string message;
  };
  const std::vector<Case> cases = {
      {kBinListLine + row + row + std::string("411112,Visa\0,debit,,Bank,,,US,USA,\n", 35),
       "NUL byte in line 4"},
      {kBinListLine + row + std::string("\0", 1), "NUL byte in line 3"},
      {kBinListLine + "\"a\r\nb\",x\r" + std::string("\0", 1), "NUL byte in line 4"},
      {kBinListLine + std::string("\0", 1) + row, "NUL byte in line 2"},
      {"\xEF\xBB\xBF" + kBinListLine + std::string("\0", 1), "NUL byte in line 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    std::string database = "kept";
    try {
      ImportBinList(c.input, InputFormat::kAuto, &database);
      ADD_FAILURE() << "accepted";
    } catch (const ImportError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
      EXPECT_TRUE(e.nul_byte());
      // The name is passed with its quotes already on and is appended to the message after " of ".
      EXPECT_EQ(ImportErrorText(e, "\"in.csv\""), c.message + " of \"in.csv\"");
    }
    EXPECT_EQ(database, "kept");
  }
}

// The input may arrive in pieces of any size: the same records and the same summary, and a
// fault named at the same line.
TEST(ImporterTest, PiecesOfAnySizeGiveTheSameDatabase) {
  // Holds sequences that a cut may split: the byte order mark, CR LF inside and outside quotes,
  // doubled double quotes, and a lone CR as a row's end.
  const std::string input =
      "\xEF\xBB\xBF" + kRangesLine +
      "45710046,,16,TRUE,visa,Visa/Dankort,debit,,DK,Nordea,,www.nordea.dk,+4570333333,x\r\n"
      "520000,,16,TRUE,mastercard,World,credit,,DE,\"Stadt\r\nsparkasse \"\"D\"\"\",,,0049,y\n"
      "55000000,55000199,16,TRUE,mastercard,,debit,,GB,\"Bank, Example\",,,,\r"
      "550001,,16,TRUE,mastercard,,debit,,GB,Exact,,,,\n"
      "5500,,16,TRUE,mastercard,,debit,,GB,Short,,,,\n";
  const Imported whole = Import(input);
  // 457100, 520000, 550000 and 550001; the last is taken out of the range by its own six-digit
  // row, and 5500 is too short. Checked first so that the loop does not compare against a wrong
  // result.
  ASSERT_EQ(whole.summary.records_written, 4);
  // Size 1 separates every pair of neighbouring bytes; the others put the cuts in different
  // places.
  for (const size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}}) {
    SCOPED_TRACE(piece);
    // An importer gathers one input, so each piece size needs its own.
    ListImporter importer(InputFormat::kAuto);
    for (size_t at = 0; at < input.size(); at += piece)
      importer.Add(std::string_view(input).substr(at, piece));
    std::string database;
    // Finish comes after the last Add, since only then is it known that the input has ended. The
    // callback appends, so the database may arrive in one call or in several.
    const ImportSummary summary = importer.Finish([&](std::string_view bytes) {
      database.append(bytes);
      return true;
    });
    EXPECT_EQ(database, whole.database);
    // Comparing the texts covers all the counts at once.
    EXPECT_EQ(SummaryText(summary), SummaryText(whole.summary));

    ListImporter broken(InputFormat::kAuto);
    const std::string bad = kBinListLine + "411111,Visa,debit,,Bank,,,US,USA,\n\r\n41,\"x\"y\n";
    // Add and Finish are both inside the try, as the test does not fix which of them reports the
    // fault.
    try {
      for (size_t at = 0; at < bad.size(); at += piece)
        broken.Add(std::string_view(bad).substr(at, piece));
      broken.Finish([](std::string_view) { return true; });
      ADD_FAILURE() << "accepted";
    } catch (const ImportError& e) {
      EXPECT_EQ(std::string(e.what()), "Not CSV: misplaced double quote in line 4");
    }
  }
}

// Rows whose BINs are all given already cost no more than their reading: 100,000 rows that each
// cover every BIN end in moments (they took minutes when each row visited each BIN; the bound
// stops such a run). The counts are those of the rules.
TEST(ImporterTest, RowsOfWholeRangesAreMergedInLinearTime) {
  // E and F hold their BINs as six-digit entries, one before and one after the ranges. The first
  // range, A, gives all other BINs, and the 99,999 rows of B find nothing left to give.
  std::string input = kRangesLine + RangeRow("400000", "", "E");
  for (int i = 0; i < 100000; ++i)
    input += RangeRow("000000", "999999", i == 0 ? "A" : "B");
  input += RangeRow("400001", "", "F");
  // Returns a code of its own for each failed check instead of using EXPECT: where the check runs
  // in a forked process, a failure recorded there would not reach this test, but its status does.
  const auto check = [&] {
    const Imported r = Import(input);
    // A million numbers from 000000 to 999999, less 000000, which is no BIN.
    if (r.summary.records_written != 999999) return 1;
    if (r.summary[RowOutcome::kMergedIntoEarlierRow] != 99999) return 2;
    // The B rows meet two six-digit entries, but the rest of their BINs come from A, so they count
    // under the earlier row.
    if (r.summary[RowOutcome::kMergedIntoSixDigitEntry] != 0) return 3;
    const std::vector<std::string> lines = Lines(r.database);
    // The lines start with BIN 000001, so BIN n is at index n - 1: 400000 at 399999 and 400001 at
    // 400000. Character 12 follows "400001;VISA;" and is the bank's letter.
    if (lines[399999].substr(0, 14) != "400000;VISA;E;" || lines[400000][12] != 'F' ||
        lines[0].substr(0, 13) != "000001;VISA;A" ||
        lines.back().substr(0, 13) != "999999;VISA;A") {
      return 4;
    }
    return 0;
  };
#if defined(_WIN32)
  const int status = check();  // no fork to bound it there
#else
  // Inside this namespace testing:: means dravello::testing; GoogleTest's own names are therefore
  // written with ::testing.
  const int status = testing::RunBounded(check, 60);
#endif
  EXPECT_EQ(status, 0);
}

// The summary is filled by hand and its numbers need not add up. They all differ, so that a count
// printed on the wrong line shows.
TEST(ImporterTest, TheSummaryNamesEveryCount) {
  ImportSummary summary;
  summary.rows_read = 5805;
  summary.records_written = 3334;
  summary[RowOutcome::kSkippedNoSixDigits] = 1;
  summary[RowOutcome::kSkippedZeroBin] = 2;
  summary[RowOutcome::kSkippedColumnCount] = 3;
  summary[RowOutcome::kSkippedEndBelowStart] = 4;
  summary[RowOutcome::kMergedIntoSixDigitEntry] = 622;
  summary[RowOutcome::kMergedIntoEarlierRow] = 1954;
  summary.unknown_countries = 7;
  EXPECT_EQ(SummaryText(summary),
            "rows read: 5805\n"
            "records written: 3334\n"
            "rows skipped, no BIN of six digits: 1\n"
            "rows skipped, BIN 000000: 2\n"
            "rows skipped, wrong number of columns: 3\n"
            "rows skipped, range end below its start: 4\n"
            "rows merged, BINs given by six-digit entries: 622\n"
            "rows merged, BINs given by earlier rows: 1954\n"
            "rows with a country code not in the country list: 7\n");
}

}  // namespace
}  // namespace dravello::importer
