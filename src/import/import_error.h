// The error of an input the importer refuses.
#ifndef DRAVELLO_IMPORT_IMPORT_ERROR_H_
#define DRAVELLO_IMPORT_IMPORT_ERROR_H_

#include <cstdint>
#include <stdexcept>
#include <string>

namespace dravello::importer {

// The input is no BIN list the importer reads: not CSV, empty, headed otherwise, or holding a NUL
// byte. what() says what was expected; ImportErrorText puts it with the input's name.
class ImportError : public std::runtime_error {
 public:
  explicit ImportError(const std::string& message) : std::runtime_error(message) {}

  // A NUL byte in the given 1-based line: what() is "NUL byte in line N".
  static ImportError NulByte(int64_t line) {
    ImportError error("NUL byte in line " + std::to_string(line));
    error.nul_byte_ = true;
    return error;
  }
  bool nul_byte() const { return nul_byte_; }

 private:
  bool nul_byte_ = false;
};

// What the user reads for an error of the input named input_name (a file name in double quotes,
// or "standard input"): "NUL byte in line N of <input_name>", or "Cannot import <input_name>.
// <what()>" for the others.
inline std::string ImportErrorText(const ImportError& error, const std::string& input_name) {
  if (error.nul_byte()) return std::string(error.what()) + " of " + input_name;
  return "Cannot import " + input_name + ". " + error.what();
}

}  // namespace dravello::importer

#endif  // DRAVELLO_IMPORT_IMPORT_ERROR_H_
