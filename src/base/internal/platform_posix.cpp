// The POSIX form of the platform layer.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <sched.h>
#include <sys/mman.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "base/huge_page.h"
#include "base/internal/platform.h"

namespace dravello::platform {
namespace {

// A test's full disk (SetWriteLimitForTesting). Relaxed is enough: a test sets them before the
// writes they limit, which run on its own thread or on threads it hands work to afterwards (the
// start of a thread or the runner's lock orders them); no write runs while they change.
std::atomic<int64_t> write_limit{-1};
std::atomic<int> write_limit_error{0};

void Fill(const struct stat& info, FileStatus* status) {
  status->is_directory = S_ISDIR(info.st_mode);
  status->is_regular = S_ISREG(info.st_mode);
  status->is_fifo = S_ISFIFO(info.st_mode);
  status->is_link = S_ISLNK(info.st_mode);
  status->size = static_cast<uint64_t>(info.st_size);
  status->mode = static_cast<unsigned>(info.st_mode & 07777);
  status->owner = static_cast<unsigned>(info.st_uid);
  status->group = static_cast<unsigned>(info.st_gid);
  status->device = static_cast<uint64_t>(info.st_dev);
  status->inode = static_cast<uint64_t>(info.st_ino);
}

// The file the signal handlers remove: a copy in static storage that nothing frees, read by the
// handler only while removing_armed is set.
char removing_name[PATH_MAX + 64];
// The default, sequentially consistent, ordering (lock-free, so a handler may read it): the
// store of true is a release that publishes the name copied before it to the handler's load, on
// whichever thread takes the signal; the store of false comes before the name is written again,
// so a handler that starts after it removes nothing meanwhile.
std::atomic<bool> removing_armed{false};

constexpr int kRemovingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void RemoveAndRaise(int signal_number) {
  if (removing_armed.load()) ::unlink(removing_name);
  // The handler was installed to run once (SA_RESETHAND): the signal, raised again, ends the
  // process as it would have, once this handler returns.
  ::raise(signal_number);
}

}  // namespace

int OpenForReading(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

int OpenForWriting(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
}

int CreateNewFile(const std::string& path, unsigned mode) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
}

int OpenPipeForWriting(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  return fd;
}

int Close(int fd) {
  return ::close(fd);
}

bool IsOpenForWriting(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

int DuplicateAboveStandard(int fd) {
  return ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

std::FILE* StreamOf(int fd) {
  return ::fdopen(fd, "rb");
}

ptrdiff_t ReadAt(int fd, void* buffer, size_t n, uint64_t offset) {
  ptrdiff_t got;
  do {
    got = ::pread(fd, buffer, n, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  return got;
}

ptrdiff_t Read(int fd, void* buffer, size_t n) {
  ptrdiff_t got;
  do {
    got = ::read(fd, buffer, n);
  } while (got < 0 && errno == EINTR);
  return got;
}

ptrdiff_t Write(int fd, const void* buffer, size_t n) {
  const int64_t limit = write_limit.load(std::memory_order_relaxed);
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
  ptrdiff_t written;
  do {
    written = ::write(fd, buffer, n);
  } while (written < 0 && errno == EINTR);
  return written;
}

int Sync(int fd) {
  return ::fsync(fd);
}

int SetMode(int fd, unsigned mode) {
  return ::fchmod(fd, static_cast<mode_t>(mode));
}

int SetOwnerAndGroup(int fd, unsigned owner, unsigned group) {
  return ::fchown(fd, static_cast<uid_t>(owner), static_cast<gid_t>(group));
}

int SetGroup(int fd, unsigned group) {
  return ::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(group));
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

int StatusOfLink(const std::string& path, FileStatus* status) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return -1;
  Fill(info, status);
  return 0;
}

int ReadLink(const std::string& path, std::string* text) {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
  if (n < 0) return -1;
  if (static_cast<size_t>(n) >= sizeof buffer) {
    errno = ENAMETOOLONG;
    return -1;
  }
  text->assign(buffer, static_cast<size_t>(n));
  return 0;
}

int MayWrite(const std::string& path) {
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return -1;
  // Root passes every permission check: a file whose bits deny its own user writing was made
  // read-only on purpose, and root keeps to that as everyone else does.
  if (::geteuid() == 0) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return -1;
    if (S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0) {
      errno = EACCES;
      return -1;
    }
  }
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
  if (real == nullptr) return path;
  std::string resolved(real);
  std::free(real);
  return resolved;
}

std::string CreateUniqueFolder(const std::string& pattern) {
  std::string name = pattern;
  if (::mkdtemp(name.data()) == nullptr) return std::string();
  return name;
}

unsigned EffectiveUserId() {
  return static_cast<unsigned>(::geteuid());
}

bool IsPathSeparator(char c) {
  return c == '/';
}

unsigned ProcessId() {
  return static_cast<unsigned>(::getpid());
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void UseBinaryStandardStreams() {}

int DescriptorNamedBy(const std::string& name) {
  const std::string_view path = name;
  if (path == "/dev/stdin") return 0;
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  std::string_view number;
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (std::string_view prefix :
       {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
        std::string_view("/proc/thread-self/fd/"), std::string_view(own)}) {
    if (path.substr(0, prefix.size()) == prefix) {
      number = path.substr(prefix.size());
      break;
    }
  }
  if (number.empty()) return -1;
  int fd = -1;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fd);
  if (error != std::errc() || end != number.data() + number.size() || fd < 0) return -1;
  return fd;
}

int StandardStreamOn(const FileStatus& file) {
  for (const int fd : {1, 2}) {
    FileStatus standard;
    if (StatusOf(fd, &standard) == 0 && standard.is_regular && standard.device == file.device &&
        standard.inode == file.inode && IsOpenForWriting(fd)) {
      return fd;
    }
  }
  return -1;
}

bool OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number, which is fd. Opened for the other direction, it keeps the number
    // taken and still fails every use the stream is for.
    const int opened = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    if (opened != fd) {
      if (opened >= 0) ::close(opened);
      return false;
    }
  }
  return true;
}

int DescriptorOf(std::FILE* stream) {
  return ::fileno(stream);
}

void InstallRemovingSignalHandlers() {
  for (const int signal_number : kRemovingSignals) {
    struct sigaction old_action;
    if (::sigaction(signal_number, nullptr, &old_action) != 0) continue;
    if (old_action.sa_handler == SIG_IGN) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = RemoveAndRaise;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    (void)::sigaction(signal_number, &action, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

bool RemoveOnSignal(const std::string& name) {
  removing_armed.store(false);
  if (name.size() >= sizeof removing_name) return false;
  std::memcpy(removing_name, name.c_str(), name.size() + 1);
  removing_armed.store(true);
  return true;
}

void RemoveNothingOnSignal() {
  removing_armed.store(false);
}

void PrefaultForWrite(void* p, size_t n) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  if (n < (size_t{1} << 20)) return;  // small buffers are not worth a system call
  const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + n) & ~(page - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)p;
  (void)n;
#endif
}

void AdviseHugePages(void* p, size_t n) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t kHuge = kHugePageSize;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + n) & ~(kHuge - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)n;
#endif
}

unsigned UsableCpuCount() {
#if defined(__linux__)
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (::sched_getaffinity(0, sizeof mask, &mask) == 0 && CPU_COUNT(&mask) > 0)
    return static_cast<unsigned>(CPU_COUNT(&mask));
#endif
  return std::max(std::thread::hardware_concurrency(), 1u);  // a mask too large for cpu_set_t
}

namespace {

// strerror_r comes in two forms: the GNU one returns the text, which may not be in buffer; the
// XSI one returns 0 when it has written the text to buffer.
[[maybe_unused]] std::string TextOf(const char* text, const char*, int) {
  return text;
}
[[maybe_unused]] std::string TextOf(int result, const char* buffer, int error) {
  return result == 0 ? std::string(buffer) : "Unknown error " + std::to_string(error);
}

}  // namespace

std::string ErrorText(int error) {
  char buffer[256] = {};
  return TextOf(::strerror_r(error, buffer, sizeof buffer), buffer, error);
}

void SetWriteLimitForTesting(int64_t bytes, int error) {
  write_limit_error.store(error, std::memory_order_relaxed);
  write_limit.store(bytes, std::memory_order_relaxed);
}

}  // namespace dravello::platform
