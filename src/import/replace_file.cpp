/*
 * Runs one FileWriter through open, append and commit, turning a failure into the user's message.
 */
#include "import/replace_file.h"

#include <cstring>

#include "data/errors.h"
#include "data/file_writer.h"

namespace dravello::importer {

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* error) {
  FileWriter writer;
  if (!writer.Open(path)) {
    *error = FileCreateError(path, std::strerror(writer.error())).what();
    return false;
  }
  // A failed Append skips Commit, so partial content never replaces path.
  if (!writer.Append(bytes) || !writer.Commit()) {
    *error = "Cannot write to file \"" + path + "\". " + std::strerror(writer.error());
    return false;
  }
  return true;
}

}  // namespace dravello::importer
