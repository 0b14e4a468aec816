// The file writer on Windows, through the platform layer. A replaced file keeps its read-only
// attribute's meaning (the replacement refuses it); Windows has no descriptor names, pipes by
// path or owners to keep, so what the POSIX writer does for those has no counterpart here.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "data/file_writer.h"
#include "data/internal/platform.h"

namespace dravello {
namespace {

// The largest single write; the system may take less.
constexpr size_t kMaxWrite = size_t{1} << 30;

// The file a path names: through a link, the file the link points to. A dangling link, and any
// path that cannot be resolved, stays as it is.
std::string FollowLinks(const std::string& path) {
  return platform::FollowLink(path);
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.size();
  while (slash > 0 && !platform::IsPathSeparator(path[slash - 1]))
    --slash;
  if (slash == 0) return ".";
  return slash == 1 ? path.substr(0, 1) : path.substr(0, slash - 1);
}

// A name for the temporary file beside target, different on every call: target + ".<hex>.tmp",
// or a short hidden name in target's folder when target's name leaves no room for the suffix.
std::string TemporaryName(const std::string& target, bool short_name) {
  static std::atomic<unsigned> counter{0};
  const auto clock =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, "%llx%x%x.tmp", clock & 0xFFFFFFull,
                platform::ProcessId() & 0xFFFFu, counter++);
  if (short_name) return FolderOf(target) + "/.dravello-" + suffix;
  return target + "." + suffix;
}

// Makes a rename in the folder of path durable. A hint: the rename has happened either way.
void SyncFolder(const std::string& path) {
  platform::SyncFolder(FolderOf(path));
}

}  // namespace

void RemoveTemporaryFilesOnSignals() {
  // Console programs on Windows get no SIGHUP or SIGPIPE; an interrupted write leaves its
  // temporary file, which the next save beside it does not mind.
}

bool OpenClosedStandardDescriptors() {
  return true;
}

void FileWriter::Discard() {
  if (fd_ >= 0) {
    platform::Close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    platform::RemoveFile(temp_);
    temp_.clear();
  }
}

bool FileWriter::Open(const std::string& path) {
  Discard();
  error_ = 0;
  direct_ = false;
  flush_stream_ = -1;
  no_reader_ = false;
  if (path.empty()) return Fail(ENOENT);
  target_ = FollowLinks(path);

  platform::FileStatus info;
  const bool exists = platform::StatusOfPath(target_, &info) == 0;
  if (!exists && errno != ENOENT) return Fail(errno);
  if (exists && info.is_directory) return Fail(EISDIR);
  if (exists && !info.is_regular) {
    // Replacing a device or a pipe would put a plain file in its place.
    direct_ = true;
    do {
      fd_ = platform::OpenForWriting(target_);
    } while (fd_ < 0 && errno == EINTR);
    return fd_ >= 0 || Fail(errno);
  }

  const unsigned mode = exists ? info.mode : 0666;
  bool short_name = false;
  for (int attempt = 0; attempt < 64 && fd_ < 0; ++attempt) {
    temp_ = TemporaryName(target_, short_name);
    fd_ = platform::CreateNewFile(temp_, mode);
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
  if (exists) (void)platform::SetMode(fd_, mode);
  return true;
}

bool FileWriter::Append(std::string_view bytes) {
  if (error_ != 0) return false;
  if (fd_ < 0) return Fail(EBADF);
  while (!bytes.empty()) {
    const ptrdiff_t n = platform::Write(fd_, bytes.data(), std::min(bytes.size(), kMaxWrite));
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
  if (!direct_ && platform::Sync(fd_) != 0) return Fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (platform::Close(fd) != 0) return Fail(errno);
  if (direct_) return true;
  if (platform::ReplaceWith(temp_, target_) != 0) return Fail(errno);
  temp_.clear();
  SyncFolder(target_);
  return true;
}

}  // namespace dravello
