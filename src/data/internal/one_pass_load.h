// The records-only load of a database file in one pass, its text read piece by piece.
#ifndef DRAVELLO_DATA_INTERNAL_ONE_PASS_LOAD_H_
#define DRAVELLO_DATA_INTERNAL_ONE_PASS_LOAD_H_

#include <cstddef>
#include <optional>
#include <string>

#include "data/bin_store.h"
#include "data/parallel_loader.h"

namespace dravello {

// Stores the records of the file at file_name as LoadBinFile does, reading and parsing it piece
// by piece in one pass on options.threads threads, without keeping the text. Returns the number
// of lines; nothing, the store as it was, when the file is no regular file of at least
// options.min_parallel_bytes, changes while it is read, or needs more room than is sized from
// its size (records much shorter than a real file's): the caller then loads it otherwise.
// Throws what LoadBinFile throws.
std::optional<size_t> LoadRecordsInOnePass(const std::string& file_name, BinStore& store,
                                           const ParallelLoadOptions& options);

}  // namespace dravello

#endif  // DRAVELLO_DATA_INTERNAL_ONE_PASS_LOAD_H_
