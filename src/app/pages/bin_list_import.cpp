#include "app/pages/bin_list_import.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "data/display_list.h"
#include "data/errors.h"
#include "import/import_error.h"
#include "import/replace_file.h"

namespace dravello {

importer::ImportSummary ImportBinListFile(const std::string& list_path,
                                          const std::string& database_path) {
  // A pipe or a device would hold the program until someone writes to it.
  std::error_code error;
  if (!std::filesystem::is_regular_file(list_path, error) && !error) {
    throw FileOpenError(list_path, "Not a regular file");
  }
  std::string list = ReadFileBytes(list_path);  // FileOpenError names the file and the reason

  std::string database;
  importer::ImportSummary summary;
  try {
    summary = importer::ImportBinList(list, importer::InputFormat::kAuto, &database);
  } catch (const importer::ImportError& e) {
    throw std::runtime_error("Cannot import \"" + list_path + "\". " + e.what());
  }
  std::string().swap(list);

  std::string write_error;
  if (!importer::ReplaceFile(database_path, database, &write_error)) {
    throw std::runtime_error(write_error);
  }
  return summary;
}

}  // namespace dravello
