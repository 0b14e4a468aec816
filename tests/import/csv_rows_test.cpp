/*
 * Feeds whole texts to CsvReader and checks the rows it hands to a callback, the messages for
 * broken quoting and what happens when the callback throws. ForEachCsvRow calls Add and then
 * Finish, which is needed for a last row without a line break; ReadRows collects the fields as
 * strings of its own.
 */
#include "import/csv_rows.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "import/import_error.h"

namespace dravello::importer {
namespace {

using ::testing::HasSubstr;
using Rows = std::vector<std::vector<std::string>>;

// Calls on_row with the fields of every row of text, as CsvReader reads them.
void ForEachCsvRow(std::string_view text, const std::function<void(const CsvRow&)>& on_row) {
  CsvReader reader(on_row);
  reader.Add(text);
  reader.Finish();
}

Rows ReadRows(const std::string& text) {
  Rows rows;
  ForEachCsvRow(text, [&](const CsvRow& row) { rows.emplace_back(row.begin(), row.end()); });
  return rows;
}

TEST(CsvRowsTest, RowsAreReadAsRfc4180) {
  struct Case {
    std::string text;
    Rows rows;
  };
  // Blanks and tabs around an unquoted field are dropped, those inside quotes are kept. A line
  // with just a comma is a row of two empty fields, unlike a blank line. The explicit length 12
  // carries the text past its NUL byte.
  const std::vector<Case> cases = {
      {"", {}},
      {"a,b,c\n1,2,3\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
      {"a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
      {"a,b\r1,2", {{"a", "b"}, {"1", "2"}}},  // CR alone, no break at the end
      {"a\n\n\r\n\nb\n", {{"a"}, {"b"}}},      // blank lines are no rows
      {"a,,\n,\n", {{"a", "", ""}, {"", ""}}},
      {" a ,\tb\t\n", {{"a", "b"}}},
      {"\"x,y\",\"say \"\"hi\"\"\",\"two\r\nlines\",\"\"\n",
       {{"x,y", "say \"hi\"", "two\r\nlines", ""}}},
      {"\" kept \",\"a;b\"", {{" kept ", "a;b"}}},
      {std::string("nul\0byte,\xC3\xBC\n", 12), {{std::string("nul\0byte", 8), "\xC3\xBC"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadRows(c.text), c.rows) << "text: " << ::testing::PrintToString(c.text);
  }
}

TEST(CsvRowsTest, BrokenQuotingIsNoCsv) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a,b\"c\n", "Not CSV: misplaced double quote in line 1"},
      {"x\r\ny\r\n\"abc\"d,e\n", "Not CSV: misplaced double quote in line 3"},
      {"x\n\"two\nlines\",\"ok\" z\n", "Not CSV: misplaced double quote in line 3"},
      {"x\n\"never closed\n", "Not CSV: a double quote is never closed"},
  };
  for (const Case& c : cases) {
    try {
      ReadRows(c.text);
      ADD_FAILURE() << "no error for " << ::testing::PrintToString(c.text);
    } catch (const ImportError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << ::testing::PrintToString(c.text);
    }
  }
}

TEST(CsvRowsTest, AFailingCallbackStopsTheReading) {
  std::string text;
  for (int i = 0; i < 100000; ++i)
    text += "row," + std::to_string(i) + "\n";
  int calls = 0;
  EXPECT_THROW(ForEachCsvRow(text,
                             [&](const CsvRow& row) {
                               ++calls;
                               if (row[1] == "2") throw std::runtime_error("stop");
                             }),
               std::runtime_error);
  // Rows 0, 1 and 2 were delivered; the exception left Add at once, with no further row handed
  // over.
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace dravello::importer
