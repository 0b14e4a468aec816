// The result line shown for a record on the Filter and Bulk Lookup pages and saved to .csv.
#ifndef DRAVELLO_DATA_RESULT_LINE_H_
#define DRAVELLO_DATA_RESULT_LINE_H_

#include <string>

#include "data/bin_record.h"
#include "data/brand_index.h"

namespace dravello {

// The eleven fields joined by ";": Bin, the brand group's Brand, Column3, Type1 and Type2 (the
// group's where non-empty, else the record's), Country, Column7, Column8, Column9, Column10,
// Column11. No break at the end. Never fails; the record is not changed.
std::string FormatRecordLine(const BinRecord& record, const BrandIndex& brands);
// The same with the built-in brand table.
std::string FormatRecordLine(const BinRecord& record);

// Appends the result line of record to *out, for loops that build many lines.
void AppendRecordLine(const BinRecord& record, const BrandIndex& brands, std::string* out);
// The same for a caller that has looked up the record's group (brands.LookupBrandGroup of its
// Bin, or GroupOfValue of its BIN value).
void AppendRecordLine(const BinRecord& record, const BrandGroup& group, std::string* out);

// Writes the result line of record (as AppendRecordLine does) at out and returns its end, when
// the line and 16 bytes more fit before limit, which the writing may use; otherwise writes
// nothing and returns nullptr. For loops that write many lines into room taken in large steps.
char* WriteRecordLine(const BinRecord& record, const BrandGroup& group, char* out, char* limit);

}  // namespace dravello

#endif  // DRAVELLO_DATA_RESULT_LINE_H_
