#include "data/bin_database.h"

#include <algorithm>
#include <cerrno>

#include "base/errors.h"
#include "base/internal/platform.h"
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

namespace dravello {

bool BinDatabase::LoadEightDigitTable(const std::string& file_name,
                                      const DatabaseLoadOptions& options) {
  table_.Clear();
  const std::string table_name = EightDigitTablePath(file_name);
  platform::FileStatus info;
  if (platform::StatusOfPath(table_name, &info) != 0) {
    // A database without a table is the usual case; any other failure names the table.
    if (errno == ENOENT || errno == ENOTDIR) return false;
    throw FileOpenError(table_name, ErrorText(errno));
  }
  if (info.is_directory) throw FileOpenError(table_name, ErrorText(EISDIR));
  if (options.regular_file_only && !info.is_regular)
    throw FileOpenError(table_name, "Not a regular file");
  table_.Load(table_name, options.threads);
  return true;
}

}  // namespace dravello
