// Loads a database file on several threads, with the result of LoadBinFile.
#ifndef DRAVELLO_DATA_PARALLEL_LOADER_H_
#define DRAVELLO_DATA_PARALLEL_LOADER_H_

#include <cstddef>
#include <string>

#include "data/bin_store.h"
#include "data/display_list.h"

namespace dravello {

struct ParallelLoadOptions {
  // Threads to use, the calling thread included; 1 or fewer loads on the calling thread alone.
  unsigned threads = 1;
  // Files smaller than this, and files that are not regular files, are loaded by LoadBinFile.
  size_t min_parallel_bytes = size_t{1} << 20;
  // The text is split and parsed in pieces of about this many bytes; 0 chooses a few pieces per
  // thread. Small values serve tests, which need pieces that end anywhere.
  size_t chunk_bytes = 0;
};

// Does what LoadBinFile(file_name, list, store) does, with the same list, records, bounds and
// errors (FileOpenError; RangeError with the first offending line, the earlier lines stored), but
// reads and parses the file on options.threads threads. Of two lines with one BIN the later wins.
// A file that changes size while it is read is read again by LoadBinFile.
void LoadBinFileParallel(const std::string& file_name, PlainDisplayList& list, BinStore& store,
                         const ParallelLoadOptions& options);

// The same with `threads` threads and the default options otherwise.
void LoadBinFileParallel(const std::string& file_name, PlainDisplayList& list, BinStore& store,
                         unsigned threads);

// Stores the records of the file at file_name as LoadBinFile(file_name, list, store) does, with
// the same records, bounds and errors, but keeps no line list: the text is read and parsed piece
// by piece, once, on options.threads threads and only the records stay. A file that changes size
// while it is read, or whose records need more room than its size gives (lines much shorter than
// a real file's), is read again as a whole, into the store as the load found it. Returns the
// number of lines the list would hold.
size_t LoadBinRecordsParallel(const std::string& file_name, BinStore& store,
                              const ParallelLoadOptions& options);

}  // namespace dravello

#endif  // DRAVELLO_DATA_PARALLEL_LOADER_H_
