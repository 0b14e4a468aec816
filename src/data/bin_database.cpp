#include "data/bin_database.h"

#include <algorithm>
#include <cerrno>

#include "data/errors.h"
#include "data/internal/platform.h"
#include "data/parallel_loader.h"

namespace dravello {

unsigned LoadThreadsOfMachine() {
  return std::clamp(platform::UsableCpuCount(), 1u, 16u);
}

void BinDatabase::Load(const std::string& file_name, const DatabaseLoadOptions& options) {
  if (options.regular_file_only) {
    // stat opens nothing, so a pipe without a writer cannot block here.
    platform::FileStatus info;
    if (platform::StatusOfPath(file_name, &info) != 0) {
      lines_.Clear();
      throw FileOpenError(file_name, ErrorText(errno));
    }
    if (!info.is_regular) {
      lines_.Clear();
      throw FileOpenError(file_name, info.is_directory ? ErrorText(EISDIR) : "Not a regular file");
    }
  }
  line_count_ = 0;
  ParallelLoadOptions parallel;
  parallel.threads = options.threads;
  if (!options.keep_lines) {
    lines_.Clear();
    line_count_ = LoadBinRecordsParallel(file_name, store_, parallel);
    return;
  }
  try {
    LoadBinFileParallel(file_name, lines_, store_, parallel);
  } catch (...) {
    line_count_ = lines_.Count();
    throw;
  }
  line_count_ = lines_.Count();
}

}  // namespace dravello
