// The POSIX form of the platform layer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "data/internal/platform.h"

namespace dravello::platform {
namespace {

// Thin wrappers over POSIX calls for opening, reading, writing, inspecting and replacing files,
// most of them passing on the system's result, with -1 and errno on failure. The status calls
// share Fill, which turns a struct stat into a FileStatus, and StandardStreamOn compares such
// statuses to recognise a file behind stdout or stderr. Two pairs of atomics hold process-wide
// state: one caps how far Write may go, the other tells the signal handlers which file to unlink.
// For that removal to happen, the handlers must be installed and a name armed with RemoveOnSignal.
std::atomic<int64_t> write_limit{-1};
std::atomic<int> write_limit_error{0};

void Fill(const struct stat& info, FileStatus* status) {
  status->is_directory = S_ISDIR(info.st_mode);
  status->is_regular = S_ISREG(info.st_mode);
  status->size = static_cast<uint64_t>(info.st_size);
  status->mode = static_cast<unsigned>(info.st_mode & 07777);
}

}  // namespace

int OpenForReading(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

// Neither creates nor truncates: the file must exist, and its content stays until overwritten.
int OpenForWriting(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
}

// O_EXCL makes this fail with EEXIST if the name exists, even as a dangling link; the umask still
// reduces mode.
int CreateNewFile(const std::string& path, unsigned mode) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
}

int Close(int fd) {
  return ::close(fd);
}

// On success the stream owns fd, and fclose closes it.
std::FILE* StreamOf(int fd) {
  return ::fdopen(fd, "rb");
}

// pread leaves the descriptor's file position alone, so threads can read one file at different
// offsets.
ptrdiff_t ReadAt(int fd, void* buffer, size_t n, uint64_t offset) {
  return ::pread(fd, buffer, n, static_cast<off_t>(offset));
}

ptrdiff_t Read(int fd, void* buffer, size_t n) {
  return ::read(fd, buffer, n);
}

ptrdiff_t Write(int fd, const void* buffer, size_t n) {
  const int64_t limit = write_limit.load(std::memory_order_relaxed);
  // The limit is a file position, not a byte count. With limit 100 at position 90, a 20-byte write
  // is cut to 10, and the next one fails with the chosen error. Descriptors that cannot seek, such
  // as pipes, are not limited.
  if (limit >= 0) {
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at >= 0) {
      const int64_t room = std::max<int64_t>(limit - at, 0);
      if (room == 0 && n != 0) {
        errno = write_limit_error.load(std::memory_order_relaxed);
        return -1;
      }
      n = std::min<size_t>(n, static_cast<size_t>(room));
    }
  }
  return ::write(fd, buffer, n);
}

int Sync(int fd) {
  return ::fsync(fd);
}

int SetMode(int fd, unsigned mode) {
  return ::fchmod(fd, static_cast<mode_t>(mode));
}

int StatusOf(int fd, FileStatus* status) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return -1;
  Fill(info, status);
  return 0;
}

int StatusOfPath(const std::string& path, FileStatus* status) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return -1;
  Fill(info, status);
  return 0;
}

int ReplaceWith(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str());
}

int RemoveFile(const std::string& path) {
  return ::unlink(path.c_str());
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

std::string FollowLink(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  // A dangling link cannot be resolved, so the path comes back as given.
  if (real == nullptr) return path;
  std::string resolved(real);
  std::free(real);
  return resolved;
}

std::string CreateUniqueFolder(const std::string& pattern) {
  std::string name = pattern;
  // mkdtemp overwrites the trailing XXXXXX in place, hence the copy.
  if (::mkdtemp(name.data()) == nullptr) return std::string();
  return name;
}

bool IsPathSeparator(char c) {
  return c == '/';
}

unsigned ProcessId() {
  return static_cast<unsigned>(::getpid());
}

void UseBinaryStandardStreams() {}

// A negative bytes value switches the limit off; error is the errno that Write reports once the
// position reaches the limit.
void SetWriteLimitForTesting(int64_t bytes, int error) {
  write_limit_error.store(error, std::memory_order_relaxed);
  write_limit.store(bytes, std::memory_order_relaxed);
}

}  // namespace dravello::platform
