// The error of an input the importer refuses.
#ifndef DRAVELLO_IMPORT_IMPORT_ERROR_H_
#define DRAVELLO_IMPORT_IMPORT_ERROR_H_

#include <stdexcept>
#include <string>

namespace dravello::importer {

// The input is no BIN list the importer reads: not CSV, empty, or headed otherwise. what() says
// what was expected; callers show it after the input's name.
class ImportError : public std::runtime_error {
 public:
  explicit ImportError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace dravello::importer

#endif  // DRAVELLO_IMPORT_IMPORT_ERROR_H_
