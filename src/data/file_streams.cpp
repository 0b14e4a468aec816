/*
 * Opens files as C streams through the platform layer, refusing folders and leaving the cause of a
 * failure in errno.
 */
#include "data/file_streams.h"

#include <cerrno>

#include "data/internal/platform.h"

namespace dravello {

std::FILE* OpenReadStream(const std::string& path) {
  const int fd = platform::OpenForReading(path);
  if (fd < 0) return nullptr;
  platform::FileStatus status;
  if (platform::StatusOf(fd, &status) != 0 || status.is_directory) {
    // Saved before Close, which may overwrite errno; a folder's status call succeeds, so EISDIR
    // has to be supplied here.
    const int error = status.is_directory ? EISDIR : errno;
    platform::Close(fd);
    errno = error;
    return nullptr;
  }
  std::FILE* stream = platform::StreamOf(fd);
  if (stream == nullptr) {
    const int error = errno;
    platform::Close(fd);
    errno = error;
  }
  return stream;
}

void UseBinaryStandardStreams() {
  platform::UseBinaryStandardStreams();
}

}  // namespace dravello
