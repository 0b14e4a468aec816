#include "app/pages/bin_list_import.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "base/errors.h"

namespace dravello {

importer::ImportSummary ImportBinListFile(const std::string& list_path,
                                          const std::string& database_path) {
  // A pipe or a device would hold the program until someone writes to it.
  std::error_code error;
  if (!std::filesystem::is_regular_file(list_path, error) && !error) {
    throw FileOpenError(list_path, "Not a regular file");
  }
  // Read in pieces and written through the core's FileWriter: memory follows the database, a
  // NUL byte in the list is named with its line, and a failure leaves database_path as it was.
  const importer::ImportResult result =
      importer::ImportFile(list_path, importer::InputFormat::kAuto, database_path);
  if (!result.ok) throw std::runtime_error(result.error);
  return result.summary;
}

}  // namespace dravello
