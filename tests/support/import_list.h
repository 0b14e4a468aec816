// A whole public BIN list imported at once, for the importer's tests.
#ifndef DRAVELLO_TESTS_SUPPORT_IMPORT_LIST_H_
#define DRAVELLO_TESTS_SUPPORT_IMPORT_LIST_H_

#include <string>
#include <string_view>

#include "import/importer.h"

namespace dravello::importer {

// The whole input at once, the database appended to *database. Throws as ListImporter does
// (nothing appended).
inline ImportSummary ImportBinList(std::string_view input, InputFormat format,
                                   std::string* database) {
  ListImporter importer(format);
  importer.Add(input);
  return importer.Finish([&](std::string_view piece) {
    database->append(piece);
    return true;
  });
}

}  // namespace dravello::importer

#endif  // DRAVELLO_TESTS_SUPPORT_IMPORT_LIST_H_
