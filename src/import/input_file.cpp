#include "import/input_file.h"

#include <cerrno>

#include "base/errors.h"
#include "base/file_streams.h"

namespace dravello::importer {
namespace {

// Bytes of the input read at a time.
constexpr size_t kInputPiece = size_t{1} << 20;

}  // namespace

InputFile::InputFile(const std::string& path) : path_(path) {
  if (path == "-") {
    file_ = stdin;
  } else {
    file_ = OpenReadStream(path);
    if (file_ == nullptr) error_ = errno;
  }
}

InputFile::~InputFile() {
  if (file_ != nullptr && file_ != stdin) std::fclose(file_);
}

std::string InputFile::ErrorText() const {
  const std::string reason = dravello::ErrorText(error_);
  if (path_ == "-") return "Cannot read standard input. " + reason;
  return FileOpenError(path_, reason).what();
}

bool InputFile::Read(std::string* piece) {
  if (error_ != 0) return false;
  piece->resize(kInputPiece);
  const size_t n = std::fread(piece->data(), 1, piece->size(), file_);
  piece->resize(n);
  if (n > 0) return true;
  if (std::ferror(file_)) error_ = errno != 0 ? errno : EIO;
  return false;
}

}  // namespace dravello::importer
