#include "data/file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace dravello {
namespace {

// The largest single write; the system may take less.
constexpr size_t kMaxWrite = size_t{1} << 30;

// The file a path names: through a link, the file the link points to. A dangling link, and any
// path that cannot be resolved, stays as it is.
std::string FollowLinks(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string resolved(real);
  std::free(real);
  return resolved;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A name for the temporary file beside target, different on every call: target + ".<hex>.tmp",
// or a short hidden name in target's folder when target's name leaves no room for the suffix.
std::string TemporaryName(const std::string& target, bool short_name) {
  static std::atomic<unsigned> counter{0};
  const auto clock =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, "%llx%x%x.tmp", clock & 0xFFFFFFull,
                static_cast<unsigned>(::getpid()) & 0xFFFFu, counter++);
  if (short_name) return FolderOf(target) + "/.dravello-" + suffix;
  return target + "." + suffix;
}

// Makes a rename in the folder of path durable. A hint: the rename has happened either way.
void SyncFolder(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

FileWriter::~FileWriter() {
  Discard();
}

bool FileWriter::Fail(int error) {
  if (error_ == 0) error_ = error != 0 ? error : EIO;
  Discard();
  return false;
}

void FileWriter::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

bool FileWriter::Open(const std::string& path) {
  Discard();
  error_ = 0;
  direct_ = false;
  target_ = FollowLinks(path);

  struct stat info;
  const bool exists = ::stat(target_.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return Fail(errno);
  if (exists && S_ISDIR(info.st_mode)) return Fail(EISDIR);
  if (exists && !S_ISREG(info.st_mode)) {
    // Replacing a device or a pipe would put a plain file in its place.
    direct_ = true;
    do {
      fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    return fd_ >= 0 || Fail(errno);
  }

  const mode_t mode = exists ? (info.st_mode & 07777) : 0666;
  bool short_name = false;
  for (int attempt = 0; attempt < 64 && fd_ < 0; ++attempt) {
    temp_ = TemporaryName(target_, short_name);
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ >= 0) break;
    const int error = errno;
    temp_.clear();
    if (error == ENAMETOOLONG && !short_name) {
      short_name = true;
    } else if (error != EEXIST && error != EINTR) {
      return Fail(error);
    }
  }
  if (fd_ < 0) return Fail(EEXIST);
  // The umask narrowed the mode of the new file; the replaced file's mode is kept exactly.
  if (exists) (void)::fchmod(fd_, mode);
  return true;
}

bool FileWriter::Append(std::string_view bytes) {
  if (error_ != 0) return false;
  if (fd_ < 0) return Fail(EBADF);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), std::min(bytes.size(), kMaxWrite));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    if (n == 0) return Fail(EIO);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool FileWriter::Commit() {
  if (error_ != 0) return false;
  if (fd_ < 0) return Fail(EBADF);
  if (!direct_ && ::fsync(fd_) != 0) return Fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return Fail(errno);
  if (direct_) return true;
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail(errno);
  temp_.clear();
  SyncFolder(target_);
  return true;
}

}  // namespace dravello
