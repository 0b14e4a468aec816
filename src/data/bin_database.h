// A loaded database file: its lines as read and the record store built from them.
#ifndef DRAVELLO_DATA_BIN_DATABASE_H_
#define DRAVELLO_DATA_BIN_DATABASE_H_

#include <string>

#include "data/bin_store.h"
#include "data/display_list.h"
#include "data/eight_digit_table.h"

namespace dravello {

struct DatabaseLoadOptions {
  // Threads that read and parse the file, the calling one included; 1 loads on the calling
  // thread alone.
  unsigned threads = 1;
  // Refuse anything but a regular file (or a link to one) before opening it, so that a pipe or a
  // device cannot block the load: FileOpenError "... Not a regular file".
  bool regular_file_only = false;
  // Keep the file's lines. A reader that needs only the records and the line count (the CLI)
  // leaves them: the text is then read and parsed piece by piece, and Lines() stays empty.
  bool keep_lines = true;
};

// The processors the process may use (its affinity mask), at least 1 and at most 16: what a load
// on every core it may run on uses.
unsigned LoadThreadsOfMachine();

// Owns one loaded database. Lines() stay as the file gave them; Store() holds the records of
// the lines that begin with a BIN; Table() the eight-digit table beside the file, when loaded.
class BinDatabase {
 public:
  BinDatabase() = default;
  BinDatabase(const BinDatabase&) = delete;
  BinDatabase& operator=(const BinDatabase&) = delete;

  const PlainDisplayList& Lines() const { return lines_; }
  // Lines of the file loaded last, whether kept or not.
  size_t LineCount() const { return line_count_; }
  const BinStore& Store() const { return store_; }
  // For the steps of a load sequence that prepare the store (bounds, emptying).
  BinStore& Store() { return store_; }

  // LoadBinFile(file_name, Lines(), Store()) on options.threads threads: the same lines, records,
  // bounds and errors whatever the number (FileOpenError, the lines then empty; RangeError with
  // the first offending line, the earlier lines stored and every line kept; std::bad_alloc).
  // Without options.keep_lines, the same records, bounds, errors and LineCount(), and no lines.
  void Load(const std::string& file_name, const DatabaseLoadOptions& options);

  // Loads the eight-digit table named after file_name (EightDigitTablePath) into Table() on
  // options.threads threads, or only empties Table() when no file of that name exists. Returns
  // whether a table was loaded. Throws as EightDigitTable::Load does, and FileOpenError "... Not
  // a regular file" for anything but a regular file under options.regular_file_only; Table() is
  // then empty and Store() as it was.
  bool LoadEightDigitTable(const std::string& file_name, const DatabaseLoadOptions& options);

  const EightDigitTable& Table() const { return table_; }
  EightDigitTable& Table() { return table_; }

 private:
  PlainDisplayList lines_;
  size_t line_count_ = 0;
  BinStore store_;
  EightDigitTable table_;
};

}  // namespace dravello

#endif  // DRAVELLO_DATA_BIN_DATABASE_H_
