// Importing a public BIN list into a database file inside the program: the one place the pages
// call the importer.
#ifndef DRAVELLO_APP_PAGES_BIN_LIST_IMPORT_H_
#define DRAVELLO_APP_PAGES_BIN_LIST_IMPORT_H_

#include <string>

#include "import/importer.h"

namespace dravello {

// Reads the list at list_path (a regular file), turns it into a database of the layout its
// heading names (importer::ImportFile) and writes that to database_path, which is replaced only
// once the whole database is on disk. Returns the importer's summary. Throws std::runtime_error
// with the message for the user when the list cannot be read or is no list the importer reads
// ("Cannot import "<list>". <why>"), or the database cannot be written (the writer's message);
// database_path is then as it was. std::bad_alloc when memory runs out.
importer::ImportSummary ImportBinListFile(const std::string& list_path,
                                          const std::string& database_path);

}  // namespace dravello

#endif  // DRAVELLO_APP_PAGES_BIN_LIST_IMPORT_H_
