/*
 * Feeds CSV text to CsvReader and checks the rows, line numbers and errors that come back, then
 * reads the output of AppendCsvField with the same reader. Text goes in through Add in pieces,
 * rows arrive through a callback, and Finish ends the text. Where the text is cut must change
 * neither the rows nor the errors.
 */
#include "data/csv_text.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace dravello {
namespace {

using namespace std::string_literals;

// The rows of text read in pieces of `piece` bytes: each row's values joined by "|", its start
// line after "@", and "*" when its raw bytes are not its written form.
std::vector<std::string> Rows(std::string_view text, size_t piece, bool* bom = nullptr) {
  std::vector<std::string> rows;
  CsvReader reader;
  auto on_row = [&](const CsvRow& row) {
    std::string line;
    std::string scratch;
    for (size_t i = 0; i < row.field_count; ++i) {
      if (i > 0) line += '|';
      // The value is appended to line at once, because the next CsvValue call is handed the same
      // scratch.
      line += CsvValue(row.fields[i], &scratch);
    }
    line += '@';
    line += std::to_string(row.line);
    if (!row.written_form) line += "*";
    rows.push_back(line);
  };
  for (size_t i = 0; i < text.size(); i += piece)
    reader.Add(text.substr(i, piece), on_row);
  // Only Finish tells the reader that the text is over, so a last row without a line break comes
  // out here, and a quote still open is reported.
  reader.Finish(on_row);
  if (bom != nullptr) *bom = reader.had_bom();
  return rows;
}

struct RowsCase {
  const char* name;
  std::string text;
  std::vector<std::string> rows;
  bool bom = false;
};

TEST(CsvReaderTest, ReadsRowsAsRfc4180WritesThemInAnyPieces) {
  const std::vector<RowsCase> cases = {
      {"LF", "a,b\n1,2\n", {"a|b@1", "1|2@2"}},
      {"CR LF", "a,b\r\n1,2\r\n", {"a|b@1", "1|2@2"}},
      {"lone CR", "a,b\r1,2", {"a|b@1", "1|2@2"}},
      {"no break at the end", "a,b\n1,2", {"a|b@1", "1|2@2"}},
      {"empty fields", ",\n,,x\n", {"|@1", "||x@2"}},
      {"blank lines are no rows", "\n\r\na\n\n\r\nb\n", {"a@3", "b@6"}},
      {"comma in quotes", "\"x,y\",z\n", {"x,y|z@1"}},
      {"doubled quote", "\"say \"\"hi\"\"\"\n", {"say \"hi\"@1"}},
      {"needless quotes", "\"plain\",b\n", {"plain|b@1*"}},
      {"empty quoted field", "\"\",b\n", {"|b@1*"}},
      {"line breaks in quotes", "\"l1\nl2\r\nl3\",x\nnext\n", {"l1\nl2\r\nl3|x@1", "next@4"}},
      {"blanks kept", " a , b \n", {" a | b @1"}},
      {"BOM dropped",
       "\xEF\xBB\xBF"
       "card\n1\n",
       {"card@1", "1@2"},
       true},
      {"BOM only at the start", "x\n\xEF\xBB\xBF\n", {"x@1", "\xEF\xBB\xBF@2"}},
      {"invalid UTF-8 passes", "\xFF\xC3,b\n", {"\xFF\xC3|b@1"}},
      {"empty text", "", {}},
  };
  for (const RowsCase& c : cases) {
    // Pieces of 1 to 3 bytes split CR LF, doubled quotes and the three-byte BOM between calls;
    // 1000 exceeds the length of every text here, so each goes in whole.
    for (const size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{1000}}) {
      bool bom = false;
      EXPECT_EQ(Rows(c.text, piece, &bom), c.rows) << c.name << ", pieces of " << piece;
      EXPECT_EQ(bom, c.bom) << c.name;
    }
  }
}

struct BadCase {
  const char* name;
  std::string text;
  std::string message;
  int64_t line;
};

TEST(CsvReaderTest, BadTextNamesItsLine) {
  // An open quote is reported at the line where it opens, a NUL at its own line, even in a quoted
  // field begun a line earlier. The s suffix keeps the bytes after \x00, where a plain literal
  // would end.
  const std::vector<BadCase> cases = {
      {"unterminated quote", "a\nb\n\"open,\nmore\n",
       "A quote that is never closed opens in line 3", 3},
      {"NUL in a field", "a\nb\x00x\n"s, "A NUL byte in line 2", 2},
      {"NUL in quotes", "a\n\"x\n\x00\"\n"s, "A NUL byte in line 3", 3},
      {"NUL after a closing quote", "\"x\"\x00\n"s, "A NUL byte in line 1", 1},
      {"quote inside a field", "a\nab\"c\n", "A quote inside an unquoted field in line 2", 2},
      {"text after a closing quote", "\"ab\"c\n", "Text after a closing quote in line 1", 1},
  };
  for (const BadCase& c : cases) {
    for (const size_t piece : {size_t{1}, size_t{1000}}) {
      try {
        Rows(c.text, piece);
        ADD_FAILURE() << c.name << ": no error";
      } catch (const CsvError& e) {
        EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        EXPECT_EQ(e.line(), c.line) << c.name;
      }
    }
  }
}

// A quote never closed in a large text fails once the row passes the bound, not at the end of
// the text, so that the reader never holds more than a row's bound.
TEST(CsvReaderTest, ARowPastTheBoundFailsEarly) {
  CsvReader reader;
  reader.Add("card\n\"open", [](const CsvRow&) {});
  const std::string piece(size_t{1} << 20, 'x');
  try {
    // The <= adds one piece to the whole pieces that fit in kMaxRowBytes, so the row must pass the
    // bound inside the loop. Finish is not called, so the error cannot come from the end of the
    // text.
    for (size_t i = 0; i <= CsvReader::kMaxRowBytes / piece.size(); ++i)
      reader.Add(piece, [](const CsvRow&) {});
    ADD_FAILURE() << "no error";
  } catch (const CsvError& e) {
    EXPECT_EQ(e.line(), 2);
  }
}

TEST(CsvFieldTest, QuotedOnlyWhereRfc4180NeedsIt) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"", ""},
      {" blanks ", " blanks "},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"l1\nl2", "\"l1\nl2\""},
      {"cr\r", "\"cr\r\""},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
  };
  for (const auto& [value, written] : cases) {
    // The leading x shows that AppendCsvField adds to the string and keeps what it already holds.
    std::string out = "x";
    AppendCsvField(value, &out);
    EXPECT_EQ(out, "x" + written) << value;
    // Read back, the written form is the value, and the form it keeps.
    CsvReader reader;
    reader.Add(written + "\n", [&](const CsvRow& row) {
      std::string scratch;
      ASSERT_EQ(row.field_count, 1u);
      EXPECT_EQ(CsvValue(row.fields[0], &scratch), value);
      EXPECT_EQ(CsvWrittenForm(row.fields[0]), written);
    });
  }
}

}  // namespace
}  // namespace dravello
