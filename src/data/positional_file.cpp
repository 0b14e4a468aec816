#include "data/positional_file.h"

#include <cerrno>

#include "data/internal/platform.h"

namespace dravello {

PositionalFile::~PositionalFile() {
  Close();
}

int PositionalFile::Open(const std::string& path) {
  Close();
  const int fd = platform::OpenForReading(path);
  if (fd < 0) return errno;
  platform::FileStatus status;
  int error = 0;
  if (platform::StatusOf(fd, &status) != 0) {
    error = errno;
  } else if (status.is_directory) {
    error = EISDIR;
  } else if (!status.is_regular) {
    error = ESPIPE;
  }
  if (error != 0) {
    platform::Close(fd);
    return error;
  }
  fd_ = fd;
  size_ = status.size;
  return 0;
}

void PositionalFile::Close() {
  if (fd_ >= 0) platform::Close(fd_);
  fd_ = -1;
  size_ = 0;
}

ptrdiff_t PositionalFile::ReadAt(void* buffer, size_t n, uint64_t offset) const {
  for (;;) {
    const ptrdiff_t got = platform::ReadAt(fd_, buffer, n, offset);
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace dravello
