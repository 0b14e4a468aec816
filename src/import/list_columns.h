// The layouts' headings as lists give them: which layout a first row names, and in which column
// of its rows each part of a record is.
#ifndef DRAVELLO_IMPORT_LIST_COLUMNS_H_
#define DRAVELLO_IMPORT_LIST_COLUMNS_H_

#include <string>
#include <string_view>
#include <vector>

#include "import/csv_rows.h"
#include "import/importer.h"

namespace dravello::importer {

// The column of a part of a record that a layout lacks.
inline constexpr int kNoColumn = -1;

// A layout's heading as a list gives it, with or without its optional column, and where each
// part of a record is in its rows; kNoColumn for what it lacks.
struct Columns {
  const ListLayout* layout = nullptr;
  std::vector<std::string_view> names;
  int bin = kNoColumn, end = kNoColumn, brand = kNoColumn, bank = kNoColumn;
  int type1 = kNoColumn, type2 = kNoColumn, alpha2 = kNoColumn, alpha3 = kNoColumn;
  int country = kNoColumn, phone = kNoColumn, url = kNoColumn;
};

// Every layout's columns, in the order of kListLayouts, each layout's full heading before the
// one without its optional column. Made on first call; thread-safe.
const std::vector<Columns>& AllColumns();

// Whether row is the heading of columns: its column names, letter case and blanks around them
// aside.
bool IsHeading(const CsvRow& row, const Columns& columns);

// What the input's first line should have been, for the messages: the heading of format or a row,
// or for kAuto the heading of any layout.
std::string Expected(InputFormat format);

}  // namespace dravello::importer

#endif  // DRAVELLO_IMPORT_LIST_COLUMNS_H_
