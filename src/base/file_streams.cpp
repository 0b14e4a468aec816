/*
 * Opens and checks C streams by way of PositionalFile and the platform layer.
 */
#include "base/file_streams.h"

#include <cerrno>

#include "base/internal/platform.h"
#include "base/positional_file.h"

namespace dravello {

std::FILE* OpenReadStream(const std::string& path) {
  PositionalFile file;
  if (const int error = file.Open(path); error != 0) {
    // Open returns its error as a value; callers look in errno.
    errno = error;
    return nullptr;
  }
  return file.ReleaseAsStream();
}

bool IsWritableStream(std::FILE* stream) {
  const int fd = platform::DescriptorOf(stream);
  // A stream without a descriptor gives a negative fd and stops here.
  return fd >= 0 && platform::IsOpenForWriting(fd);
}

void UseBinaryStandardStreams() {
  platform::UseBinaryStandardStreams();
}

}  // namespace dravello
