#include "data/file_streams.h"

#include <cerrno>

#include "data/internal/platform.h"
#include "data/positional_file.h"

namespace dravello {

std::FILE* OpenReadStream(const std::string& path) {
  PositionalFile file;
  if (const int error = file.Open(path); error != 0) {
    errno = error;
    return nullptr;
  }
  return file.ReleaseAsStream();
}

void UseBinaryStandardStreams() {
  platform::UseBinaryStandardStreams();
}

}  // namespace dravello
