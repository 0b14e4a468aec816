// Which six-digit BINs one entry of a list gives.
#ifndef DRAVELLO_IMPORT_BIN_ENTRY_H_
#define DRAVELLO_IMPORT_BIN_ENTRY_H_

#include <cstdint>
#include <string_view>

namespace dravello::importer {

// The BINs first to last, and whether the entry names exactly that one six-digit BIN, as against
// a longer number or a range that covers it.
struct BinSpan {
  int32_t first = 0;
  int32_t last = 0;
  bool exact = false;
};

// Why an entry gives no BIN.
enum class EntryProblem {
  kNone,
  kNoSixDigits,    // the BIN, range start or range end does not start with six digits
  kZeroBin,        // the only BIN it gives is 000000, which a database cannot hold
  kEndBelowStart,  // a range whose end lies below its start
};

// Reads an entry: bin, the BIN or range start, and end, the range end or empty, each trimmed of
// bytes 0 to 32 first. A number of six or more digits covers its first six; a range covers every
// six-digit prefix from its start's to its end's, where a shorter start counts as filled up with
// zeros and a shorter end with nines. BIN 000000 is left out of a range. exact: bin is six
// digits alone and end empty or the same. Sets *span unless a problem is returned.
EntryProblem ReadBinEntry(std::string_view bin, std::string_view end, BinSpan* span);

}  // namespace dravello::importer

#endif  // DRAVELLO_IMPORT_BIN_ENTRY_H_
