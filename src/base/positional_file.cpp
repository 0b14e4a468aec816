/*
 * Owns one descriptor, with fd_ at -1 while nothing is open; Open sets the fields only once the
 * status is known, and Close or ReleaseAsStream puts them back.
 */
#include "base/positional_file.h"

#include <cerrno>

#include "base/internal/platform.h"

namespace dravello {

PositionalFile::~PositionalFile() {
  Close();
}

int PositionalFile::Open(const std::string& path) {
  Close();
  const int fd = platform::OpenForReading(path);
  if (fd < 0) return errno;
  platform::FileStatus status;
  if (platform::StatusOf(fd, &status) != 0 || status.is_directory) {
    // Taken before the close, which may change errno.
    const int error = status.is_directory ? EISDIR : errno;
    platform::Close(fd);
    return error;
  }
  fd_ = fd;
  regular_ = status.is_regular;
  size_ = status.size;
  return 0;
}

void PositionalFile::Close() {
  if (fd_ >= 0) platform::Close(fd_);
  fd_ = -1;
  regular_ = false;
  size_ = 0;
}

ptrdiff_t PositionalFile::ReadAt(void* buffer, size_t n, uint64_t offset) const {
  return platform::ReadFullyAt(fd_, buffer, n, offset);
}

std::FILE* PositionalFile::ReleaseAsStream() {
  std::FILE* stream = platform::StreamOf(fd_);
  if (stream == nullptr) {
    const int error = errno;
    Close();
    errno = error;
    return nullptr;
  }
  fd_ = -1;  // the stream's now
  // With fd_ already -1, this only resets the other fields and leaves the descriptor open for the
  // stream.
  Close();
  return stream;
}

}  // namespace dravello
