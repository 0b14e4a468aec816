// Rows of a comma CSV text, read by libcsv.
#ifndef DRAVELLO_IMPORT_CSV_ROWS_H_
#define DRAVELLO_IMPORT_CSV_ROWS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct csv_parser;

namespace dravello::importer {

// The fields of one row; the views last until the callback returns.
using CsvRow = std::vector<std::string_view>;

// Reads a CSV text that arrives in pieces and calls on_row with the fields of every row, in
// order, as RFC 4180 reads them: fields in double quotes may hold commas, line breaks and doubled
// quotes; CR LF, LF or CR ends a row, and blank lines are no rows. Blanks and tabs around an
// unquoted field are dropped. Where the text breaks up into pieces makes no difference. Holds no
// more of the text than the row being read.
class CsvReader {
 public:
  explicit CsvReader(std::function<void(const CsvRow&)> on_row);
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // Reads the next piece of the text. Throws ImportError naming the line for text that breaks
  // the quoting rules (a quote inside an unquoted field, text after a closing quote);
  // exceptions from on_row pass through, and no row is passed after one.
  void Add(std::string_view bytes);
  // Ends the text: passes its last row. Throws ImportError for a quote never closed.
  void Finish();

  // The 1-based line that the next byte would be on; CR LF, LF and CR each end a line.
  int64_t line() const { return line_; }

  // The state the parser's callbacks fill: the row being read.
  struct Collector;

 private:
  // Counts the line breaks of bytes, the text's next bytes.
  void CountLines(std::string_view bytes);

  std::function<void(const CsvRow&)> on_row_;
  csv_parser* parser_;
  Collector* collector_;
  int64_t line_ = 1;
  bool after_cr_ = false;  // the last byte counted was a CR
};

}  // namespace dravello::importer

#endif  // DRAVELLO_IMPORT_CSV_ROWS_H_
