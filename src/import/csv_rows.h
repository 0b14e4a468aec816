// Rows of a comma CSV text, read by libcsv.
#ifndef DRAVELLO_IMPORT_CSV_ROWS_H_
#define DRAVELLO_IMPORT_CSV_ROWS_H_

#include <functional>
#include <string_view>
#include <vector>

namespace dravello::importer {

// The fields of one row; the views last until the callback returns.
using CsvRow = std::vector<std::string_view>;

// Calls on_row with the fields of every row of text, in order, as RFC 4180 reads them: fields in
// double quotes may hold commas, line breaks and doubled quotes; CR LF, LF or CR ends a row, and
// blank lines are no rows. Blanks and tabs around an unquoted field are dropped. Throws
// ImportError naming the line for text that breaks the quoting rules (a quote inside an unquoted
// field, text after a closing quote, a quote never closed); exceptions from on_row pass through,
// and no row is passed after one.
void ForEachCsvRow(std::string_view text, const std::function<void(const CsvRow&)>& on_row);

}  // namespace dravello::importer

#endif  // DRAVELLO_IMPORT_CSV_ROWS_H_
