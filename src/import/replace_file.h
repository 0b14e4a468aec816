// Replacing a file only once its new content is wholly on disk.
#ifndef DRAVELLO_IMPORT_REPLACE_FILE_H_
#define DRAVELLO_IMPORT_REPLACE_FILE_H_

#include <string>
#include <string_view>

namespace dravello::importer {

// Writes bytes to a new file beside path and renames it over path (FileWriter) once every byte is
// written, synced to disk and closed; path keeps its permissions if it exists. On a failure at any
// step the new file is removed, path is left as it was, *error gets "Cannot create file "<path>".
// <reason>" or "Cannot write to file "<path>". <reason>", and false is returned.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace dravello::importer

#endif  // DRAVELLO_IMPORT_REPLACE_FILE_H_
