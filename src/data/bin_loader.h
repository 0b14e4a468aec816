// Reads a database file into a line list and the record store.
#ifndef DRAVELLO_DATA_BIN_LOADER_H_
#define DRAVELLO_DATA_BIN_LOADER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/bin_record.h"
#include "data/bin_store.h"
#include "data/display_list.h"

namespace dravello {

// Clears list, reads the file at file_name into it, sets the store's bounds to 1,000,000,000 and
// 0, then stores every record line of the list, the later of two lines with one BIN winning. The
// caller empties the store first if the load is to start from nothing.
// Throws FileOpenError from reading (list empty, store and bounds untouched); RangeError with the
// 1-based line number for a BIN outside 1 to 999,999 (the earlier lines stay stored, the list
// keeps the whole file); std::bad_alloc.
void LoadBinFile(const std::string& file_name, DisplayList& list, BinStore& store);

// Splits one line as the loader does. *work receives the upper-cased, trimmed line and *fields
// views into it. Returns the BIN value: 0 for a line that is no record line (fields then
// unspecified), possibly outside 1 to 999,999, which LoadBinFile rejects.
int64_t ParseRecordLine(std::string_view line, std::string* work, RecordFields* fields);

// The two steps of LoadBinFile's pass over one line, for loaders that parse parts of a list on
// several threads. RecordLineValue gives the line's BIN value as the pass reads it: 0 for a line
// that is no record line, possibly outside 1 to 999,999.
int64_t RecordLineValue(std::string_view line);

// Room needed after a line's length by WriteRecordTexts: the separators of the stored form
// (which a line with few columns lacks) and 32 bytes for copies in steps.
inline constexpr size_t kRecordTextSlack = kStoredSeparators + 32;

// For a line whose BIN value lies within 1 to 999,999, writes the record's texts as the pass
// stores them, Bin left out, in the store's form without its header (see kRecordTextsHeader) to
// out (room for line.size() + kRecordTextSlack bytes), their lengths to *lengths and the Bin text
// to bin (lengths[kBin] <= 6 bytes). padded: 64 bytes past the line's end may be read. Returns
// the bytes written.
size_t WriteRecordTexts(std::string_view line, bool padded, char* out,
                        std::array<uint8_t, BinRecord::kFieldCount>* lengths, char* bin);

}  // namespace dravello

#endif  // DRAVELLO_DATA_BIN_LOADER_H_
