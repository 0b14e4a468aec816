/*
 * Runs CSV text with a card column through the enricher and compares the CSV or JSON output, the
 * summary counts and the error messages with expected values. The fixture stores three records;
 * Enrich feeds text in pieces to a CsvEnricher, calls Finish and then reads the summary, while
 * Appended builds the expected extra fields from the same store. EnrichCsv, which pulls its input
 * through a callback and works on several threads, is measured against that single stream.
 */
#include "import/csv_enrich.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data/bin_store.h"
#include "data/brand_index.h"
#include "data/csv_text.h"
#include "data/json_text.h"
#include "data/result_line.h"
#include "gtest/gtest.h"
#include "import/windows1252.h"

namespace dravello::importer {
namespace {

using namespace std::string_literals;

class CsvEnrichTest : public ::testing::Test {
 protected:
  // The texts are chosen to need work on output: bytes 0xC9 and 0x80 change when turned into
  // UTF-8, the phone number holds a comma and the address holds double quotes. Some fields are
  // empty even in a found record.
  void SetUp() override {
    Store(411111, {"VISA", "BANQUE \xC9TOILE", "CREDIT", "CLASSIC", "FRANCE", "FR", "FRA", "250",
                   "+33 1, 2", "http://x.example/\"q\""});
    Store(150000, {"LOCAL", "LOW BANK", "DEBIT", "", "GERMANY", "DE", "DEU", "276", "", ""});
    Store(545454, {"MASTERCARD", "SOME \x80 BANK", "DEBIT", "GOLD", "", "", "", "", "", ""});
  }

  void Store(int32_t v, const std::vector<std::string>& texts) {
    // Gives the field for each position in texts, which may therefore hold at most ten entries;
    // the BIN itself comes from v.
    static constexpr BinRecord::Field kLineOrder[] = {
        BinRecord::kBrand,    BinRecord::kColumn3, BinRecord::kType1,   BinRecord::kType2,
        BinRecord::kCountry,  BinRecord::kColumn7, BinRecord::kColumn8, BinRecord::kColumn9,
        BinRecord::kColumn10, BinRecord::kColumn11};
    RecordFields fields{};
    const std::string bin = std::to_string(v);
    fields[BinRecord::kBin] = bin;
    for (size_t i = 0; i < texts.size(); ++i)
      fields[kLineOrder[i]] = texts[i];
    store_.StoreRecord(v, fields);
  }

  // The eleven appended fields of BIN v, as the result line gives them: each after a comma, in
  // UTF-8, quoted where needed.
  std::string Appended(int32_t v) const {
    // The record is dereferenced unchecked, so v must be one of the BINs stored in SetUp.
    // Splitting at semicolons also needs field texts without one. After the last semicolon find
    // gives npos, and substr then takes the rest of the line as the final field.
    const std::string line = FormatRecordLine(*store_.RecordAt(v), BuildBrandIndex());
    std::string out;
    size_t begin = 0;
    for (;;) {
      const size_t end = line.find(';', begin);
      std::string utf8;
      AppendWindows1252AsUtf8(line.substr(begin, end - begin), &utf8);
      out += ',';
      AppendCsvField(utf8, &out);
      if (end == std::string::npos) break;
      begin = end + 1;
    }
    return out;
  }

  // Enriches text, given in pieces of `piece` bytes.
  std::string Enrich(std::string_view text, const EnrichOptions& options, size_t piece = 1000,
                     EnrichSummary* summary = nullptr) {
    std::string out;
    CsvEnricher enricher(store_, BuildBrandIndex(), options,
                         [&](std::string_view bytes) { out.append(bytes); });
    for (size_t i = 0; i < text.size(); i += piece)
      enricher.Add(text.substr(i, piece));
    // Finish has to come before the summary is read: a last row without a line break can't be
    // known to be complete until the input ends.
    enricher.Finish();
    if (summary != nullptr) *summary = enricher.summary();
    return out;
  }

  BinStore store_;
};

// Starts with a comma, as kEmpty and the result of Appended do, so each can be put straight after
// a row's own fields. A row without a record gets kEmpty and so gains as many columns as a found
// one.
const std::string kNames =
    ",bin,brand,bank,type1,type2,country,country_a2,country_a3,country_numeric,bank_phone,"
    "bank_url";
const std::string kEmpty = ",,,,,,,,,,,";

TEST_F(CsvEnrichTest, AppendsTheResultLinesFieldsToEveryRow) {
  struct Case {
    const char* name;
    std::string input;
    std::string column;
    bool heading;
    std::string output;
    EnrichSummary summary;
  };
  const std::string f411 = Appended(411111);
  const std::string f150 = Appended(150000);
  const std::string f545 = Appended(545454);
  // An empty column name means that the heading is searched for. The four counts are rows, found,
  // not found and rows whose field count differs from the heading's. The last is independent of
  // the others: among the ragged rows, "1" has no card field and is both not found and of another
  // count, which gives 3, 2, 1, 3. Spaces and dashes within a number are skipped, so "4111-11" is
  // looked up as 411111, while "41111" is too short to be found.
  const std::vector<Case> cases = {
      {"LF in, CR LF out",
       "id,card\n1,4111111111111111\n2,999999\n",
       "",
       true,
       "id,card" + kNames + "\r\n1,4111111111111111" + f411 + "\r\n2,999999" + kEmpty + "\r\n",
       {2, 1, 1, 0}},
      {"CR LF and no break at the end",
       "card\r\n545454\r\n150000",
       "",
       true,
       "card" + kNames + "\r\n545454" + f545 + "\r\n150000" + f150 + "\r\n",
       {2, 2, 0, 0}},
      {"masked and spaced numbers",
       "pan\n411111******1111\n4111 11XX XXXX 1111\n4111-11\n41111\n",
       "",
       true,
       "pan" + kNames + "\r\n411111******1111" + f411 + "\r\n4111 11XX XXXX 1111" + f411 +
           "\r\n4111-11" + f411 + "\r\n41111" + kEmpty + "\r\n",
       {4, 3, 1, 0}},
      {"quoted fields kept, needless quotes dropped",
       "card,merchant,note\n\"411111\",\"Shop, Inc\",\"say "
       "\"\"hi\"\"\"\n411111,\"plain\",\"l1\nl2\"\n",
       "",
       true,
       "card,merchant,note" + kNames + "\r\n411111,\"Shop, Inc\",\"say \"\"hi\"\"\"" + f411 +
           "\r\n411111,plain,\"l1\nl2\"" + f411 + "\r\n",
       {2, 2, 0, 0}},
      {"BOM kept before the heading",
       "\xEF\xBB\xBF"
       "card\n411111\n",
       "",
       true,
       "\xEF\xBB\xBF"
       "card" +
           kNames + "\r\n411111" + f411 + "\r\n",
       {1, 1, 0, 0}},
      {"ragged rows kept and counted",
       "a,card,b\n1,411111\n1,411111,2,3\n1\n",
       "",
       true,
       "a,card,b" + kNames + "\r\n1,411111" + f411 + "\r\n1,411111,2,3" + f411 + "\r\n1" + kEmpty +
           "\r\n",
       {3, 2, 1, 3}},
      {"column by name",
       "cc,x\n1,411111\n",
       "x",
       true,
       "cc,x" + kNames + "\r\n1,411111" + f411 + "\r\n",
       {1, 1, 0, 0}},
      {"column by name in any case",
       "A,Card No\n1,411111\n",
       "card no",
       true,
       "A,Card No" + kNames + "\r\n1,411111" + f411 + "\r\n",
       {1, 1, 0, 0}},
      {"column by number",
       "a,b\n411111,545454\n",
       "2",
       true,
       "a,b" + kNames + "\r\n411111,545454" + f545 + "\r\n",
       {1, 1, 0, 0}},
      {"no heading",
       "411111,x\n545454,y\n",
       "1",
       false,
       "411111,x" + f411 + "\r\n545454,y" + f545 + "\r\n",
       {2, 2, 0, 0}},
      {"invalid UTF-8 elsewhere passes",
       "card,m\n411111,\xFF\xFE\n",
       "",
       true,
       "card,m" + kNames + "\r\n411111,\xFF\xFE" + f411 + "\r\n",
       {1, 1, 0, 0}},
      {"heading only", "card\n", "", true, "card" + kNames + "\r\n", {0, 0, 0, 0}},
      {"empty input", "", "", true, "", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Pieces of one byte cut through CR LF, doubled quotes and the byte order mark, so the state
    // between two calls of Add is tested; 1000 bytes hold any of these inputs whole.
    for (const size_t piece : {size_t{1}, size_t{7}, size_t{1000}}) {
      EnrichOptions options;
      options.column = c.column;
      options.heading = c.heading;
      EnrichSummary summary;
      EXPECT_EQ(Enrich(c.input, options, piece, &summary), c.output) << c.name;
      EXPECT_EQ(summary.rows, c.summary.rows) << c.name;
      EXPECT_EQ(summary.found, c.summary.found) << c.name;
      EXPECT_EQ(summary.not_found, c.summary.not_found) << c.name;
      EXPECT_EQ(summary.other_field_count, c.summary.other_field_count) << c.name;
    }
  }
  // The expected texts come from the program's own formatting, so these literal checks make sure
  // that they really hold the record, the quoting and the conversion.
  EXPECT_EQ(f411.substr(0, 12), ",411111,VISA") << "the found record is the fixture's";
  EXPECT_NE(f411.find("\"+33 1, 2\""), std::string::npos) << "appended fields quoted";
  EXPECT_NE(f411.find("BANQUE \xC3\x89TOILE"), std::string::npos) << "Windows-1252 to UTF-8";
  EXPECT_NE(f545.find("SOME \xE2\x82\xAC BANK"), std::string::npos) << "0x80 is the euro sign";
}

TEST_F(CsvEnrichTest, TheCardHeadingIsFoundInAnyCase) {
  // Blanks around a heading don't hinder the match, but they stay in the heading that is written
  // out.
  for (const std::string heading :
       {"card", "CARD_NUMBER", "Pan", "bin", "cC", "Number", " card "}) {
    EXPECT_EQ(Enrich("x," + heading + "\n1,411111\n", {}),
              "x," + heading + kNames + "\r\n1,411111" + Appended(411111) + "\r\n")
        << heading;
  }
  // The first such column wins.
  EXPECT_EQ(Enrich("pan,card\n411111,545454\n", {}),
            "pan,card" + kNames + "\r\n411111,545454" + Appended(411111) + "\r\n");
}

TEST_F(CsvEnrichTest, AMissingCardColumnNamesTheHeadings) {
  struct Case {
    std::string input;
    std::string column;
    bool heading;
    std::string message;
  };
  // The number "3" lies past the two columns and is reported in the same words as an unknown name.
  // Without a heading row there are no names to search, so "card" is refused before any lookup.
  const std::vector<Case> cases = {
      {"date,cards,\"x,y\"\n1,2,3\n", "", true,
       "No column is headed card, card_number, pan, bin, cc or number; the headings are \"date\", "
       "\"cards\", \"x,y\""},
      {"a,b\n", "c", true, "No column \"c\"; the headings are \"a\", \"b\""},
      {"a,b\n", "3", true, "No column \"3\"; the headings are \"a\", \"b\""},
      {"a,b\n", "card", false,
       "A file without a heading row needs its card column by number, not \"card\""},
  };
  for (const Case& c : cases) {
    EnrichOptions options;
    options.column = c.column;
    options.heading = c.heading;
    try {
      Enrich(c.input, options);
      ADD_FAILURE() << c.input << ": no error";
    } catch (const EnrichColumnError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST_F(CsvEnrichTest, BadInputNamesItsLineAndWritesNothingAfter) {
  struct Case {
    const char* name;
    std::string input;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"unterminated quote", "card,m\n411111,\"open\n411111,x\n",
       "A quote that is never closed opens in line 2"},
      {"NUL byte", "card,m\n411111,ok\n411111,a\x00\n"s, "A NUL byte in line 3"},
      {"invalid UTF-8 in the card column", "m,card\nok,411111\nx,\"4111\n\xFF\"\n",
       "Invalid UTF-8 in the card column in line 3"},
  };
  for (const Case& c : cases) {
    for (const auto format : {EnrichFormat::kCsv, EnrichFormat::kJson}) {
      EnrichOptions options;
      options.format = format;
      std::string out;
      try {
        // Built here and not through Enrich, so that what was written before the exception can
        // still be looked at.
        CsvEnricher enricher(store_, BuildBrandIndex(), options,
                             [&](std::string_view bytes) { out.append(bytes); });
        enricher.Add(c.input);
        enricher.Finish();
        ADD_FAILURE() << c.name << ": no error";
      } catch (const CsvError& e) {
        EXPECT_EQ(std::string(e.what()), c.message) << c.name;
      }
      EXPECT_EQ(out, "") << c.name << ": rows are written in large stretches, none yet";
    }
  }
}

TEST_F(CsvEnrichTest, JsonLinesHoldTheRowByHeadingAndAreValidUtf8) {
  EnrichOptions options;
  options.format = EnrichFormat::kJson;
  // The byte order mark is dropped and each invalid byte becomes U+FFFD. That makes two headings
  // equal, so the second gets "_2". The fifth field has no heading and is named by its position,
  // and the short second row has members just for the fields it holds.
  const std::string out = Enrich(
      "\xEF\xBB\xBF"
      "card,m\xFF,m\xFF,\"q\"\"\"\n"
      "411111,\"a\\b\",\"\x01\tz\",\"l1\nl2\",extra\n"
      "999999\n",
      options);
  std::string found_members;
  AppendJsonResultMembers(store_.RecordAt(411111), BuildBrandIndex().GroupOfValue(411111),
                          &found_members);
  std::string empty_members;
  AppendJsonResultMembers(nullptr, BuildBrandIndex().Group(0), &empty_members);
  EXPECT_EQ(out,
            "{\"row\":{\"card\":\"411111\",\"m\xEF\xBF\xBD\":\"a\\\\b\",\"m\xEF\xBF\xBD_2\":"
            "\"\\u0001\\tz\",\"q\\\"\":\"l1\\nl2\",\"column_5\":\"extra\"},\"found\":true," +
                found_members + "}\n{\"row\":{\"card\":\"999999\"},\"found\":false," +
                empty_members + "}\n");
  EXPECT_TRUE(IsValidUtf8(out));
  EXPECT_EQ(found_members.substr(0, 23), "\"bin\":\"411111\",\"brand\":");
  EXPECT_NE(found_members.find("\"bank\":\"BANQUE \xC3\x89TOILE\""), std::string::npos);
  EXPECT_NE(found_members.find("\"bank_url\":\"http://x.example/\\\"q\\\"\""), std::string::npos);
  EXPECT_EQ(empty_members.substr(0, 20), "\"bin\":\"\",\"brand\":\"\",");

  // Without a heading the first row is data, and all its members are named by position.
  options.heading = false;
  options.column = "1";
  EXPECT_EQ(Enrich("411111,b\n", options),
            "{\"row\":{\"column_1\":\"411111\",\"column_2\":\"b\"},\"found\":true," +
                found_members + "}\n");
}

// Many rows: the output comes in stretches, in order, and the cache of appended texts gives each
// record its own.
TEST_F(CsvEnrichTest, ManyRowsKeepTheirOrder) {
  std::string input = "card,n\n";
  std::string expected = "card,n" + kNames + "\r\n";
  // The fixture has no record for 123456, so three rows of four are found: 22500 of 30000.
  // Neighbouring rows have different BINs and each row has its own number, so a wrong cached text
  // or a swapped row would show.
  const int32_t bins[] = {411111, 150000, 545454, 123456};
  for (int i = 0; i < 30000; ++i) {
    const int32_t v = bins[i % 4];
    input += std::to_string(v) + "******1234,\"" + std::to_string(i) + ", n\"\n";
    expected += std::to_string(v) + "******1234,\"" + std::to_string(i) + ", n\"" +
                (v == 123456 ? kEmpty : Appended(v)) + "\r\n";
  }
  EnrichSummary summary;
  EXPECT_EQ(Enrich(input, {}, 65536, &summary), expected);
  EXPECT_EQ(summary.rows, 30000);
  EXPECT_EQ(summary.found, 22500);
  EXPECT_EQ(EnrichSummaryText(summary),
            "Rows read: 30000, found: 22500, not found: 7500, rows with another field count: 0");
}

// EnrichCsv on several threads gives what CsvEnricher gives, whatever the stretches the text is
// cut into: quoted line breaks and rows longer than a stretch across the cuts, CR LF, LF and
// lone CR, a byte order mark; and the first bad line in input order is the one named.
TEST_F(CsvEnrichTest, OnThreadsTheSameAsInOneStream) {
  auto sequential = [&](const std::string& input, EnrichSummary* summary) {
    return Enrich(input, {}, 65536, summary);
  };
  auto parallel = [&](const std::string& input, unsigned threads, size_t read_size,
                      EnrichSummary* summary) {
    // Appended to without a lock, so the calls that deliver output must not overlap, however many
    // threads work.
    std::string out;
    size_t at = 0;
    *summary = EnrichCsv(
        store_, BuildBrandIndex(), {},
        [&](char* buffer, size_t n) {
          // May give fewer bytes than asked for, at most read_size; once the input is used up it
          // returns 0, which marks the end.
          const size_t k = std::min({n, read_size, input.size() - at});
          std::memcpy(buffer, input.data() + at, k);
          at += k;
          return k;
        },
        [&](std::string_view bytes) { out.append(bytes); }, threads);
    return out;
  };
  const std::string long_field(200000, 'z');
  for (const std::string brk : {"\r\n", "\n", "\r"}) {
    std::string input =
        "\xEF\xBB\xBF"
        "card,\"note\"" +
        brk;
    for (int i = 0; i < 40000; ++i) {
      input += std::to_string(i % 3 == 0 ? 411111 : 545454) + "******1234,";
      // Takes 41 of the rows, from 0 to 39880. Row 20000 is no multiple of 997 and so reaches the
      // branch with the long field.
      if (i % 997 == 0) {
        input += "\"multi" + brk + "line, \"\"quoted\"\"" + brk + "\"";
      } else if (i == 20000) {
        input += "\"" + long_field + "\"";
      } else {
        input += 'n';
        input += std::to_string(i);
      }
      input += brk;
      if (i % 5000 == 0) input += brk;  // a blank line
    }
    EnrichSummary one;
    const std::string expected = sequential(input, &one);
    // Blank lines are not counted as rows. The count is checked before the comparisons, since two
    // runs that lost the same rows would still agree.
    ASSERT_EQ(one.rows, 40000);
    for (const unsigned threads : {1u, 3u, 8u}) {
      for (const size_t read_size : {size_t{4096}, size_t{1} << 20}) {
        EnrichSummary many;
        EXPECT_EQ(parallel(input, threads, read_size, &many), expected)
            << threads << " threads, reads of " << read_size;
        EXPECT_EQ(many.rows, one.rows);
        EXPECT_EQ(many.found, one.found);
      }
    }
  }
  // Errors far into the text, two of them: the first is named, with its line.
  std::string input = "card\n";
  for (int i = 0; i < 50000; ++i)
    input += i == 30000 ? "\"4111\n11\xFF\"\n" : (i == 45000 ? "41\"1\n" : "411111\n");
  for (const unsigned threads : {1u, 4u}) {
    try {
      EnrichSummary summary;
      parallel(input, threads, 1 << 16, &summary);
      ADD_FAILURE() << "no error";
    } catch (const CsvError& e) {
      EXPECT_EQ(std::string(e.what()), "Invalid UTF-8 in the card column in line 30002");
    }
  }
}

}  // namespace
}  // namespace dravello::importer
