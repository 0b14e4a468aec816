// The parallel load of a database file read whole, its lines kept or not.
#ifndef DRAVELLO_DATA_INTERNAL_WHOLE_TEXT_LOAD_H_
#define DRAVELLO_DATA_INTERNAL_WHOLE_TEXT_LOAD_H_

#include <cstddef>
#include <string>

#include "data/bin_store.h"
#include "data/display_list.h"
#include "data/parallel_loader.h"

namespace dravello {

// LoadBinFileParallel(file_name, *list, store, options), keeping no line list when list is null
// (the records are the same). Returns the number of lines.
size_t LoadWholeFile(const std::string& file_name, PlainDisplayList* list, BinStore& store,
                     const ParallelLoadOptions& options);

}  // namespace dravello

#endif  // DRAVELLO_DATA_INTERNAL_WHOLE_TEXT_LOAD_H_
