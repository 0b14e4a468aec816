#include "data/parallel_loader.h"

#include <algorithm>
#include <optional>

#include "data/internal/one_pass_load.h"
#include "data/internal/whole_text_load.h"

namespace dravello {

void LoadBinFileParallel(const std::string& file_name, PlainDisplayList& list, BinStore& store,
                         unsigned threads) {
  ParallelLoadOptions options;
  options.threads = threads;
  LoadBinFileParallel(file_name, list, store, options);
}

void LoadBinFileParallel(const std::string& file_name, PlainDisplayList& list, BinStore& store,
                         const ParallelLoadOptions& options) {
  LoadWholeFile(file_name, &list, store, options);
}

size_t LoadBinRecordsParallel(const std::string& file_name, BinStore& store,
                              const ParallelLoadOptions& options) {
  if (options.threads > 1) {
    if (const std::optional<size_t> lines = LoadRecordsInOnePass(file_name, store, options)) {
      return *lines;
    }
  }
  // The text whole, then, without the list's entries.
  return LoadWholeFile(file_name, nullptr, store, options);
}

}  // namespace dravello
