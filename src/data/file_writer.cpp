#include "data/file_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dravello {
namespace {

// The largest single write; the system may take less.
constexpr size_t kMaxWrite = size_t{1} << 30;
// Links followed before a chain counts as a loop, as the system counts them.
constexpr int kMaxLinks = 40;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The descriptor a name stands for: /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N, /proc/thread-self/fd/N or /proc/<our process>/fd/N. -1 for any other name.
int DescriptorNamedBy(std::string_view path) {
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

// --- The system calls of the writer ---------------------------------------------------------

struct FileInfo {
  bool exists = false;
  bool regular = false;
  bool directory = false;
  bool fifo = false;
  bool link = false;
  unsigned mode = 0;  // permission bits
  unsigned owner = 0;
  unsigned group = 0;
  unsigned long long device = 0;
  unsigned long long inode = 0;
};

FileInfo InfoFrom(const struct stat& st) {
  FileInfo info;
  info.exists = true;
  info.regular = S_ISREG(st.st_mode);
  info.directory = S_ISDIR(st.st_mode);
  info.fifo = S_ISFIFO(st.st_mode);
  info.link = S_ISLNK(st.st_mode);
  info.mode = st.st_mode & 07777;
  info.owner = st.st_uid;
  info.group = st.st_gid;
  info.device = st.st_dev;
  info.inode = st.st_ino;
  return info;
}

// What path names, links not followed (lstat) or followed (stat). 0, or the errno; a missing
// file is no error but info->exists false.
int StatPath(const std::string& path, bool follow, FileInfo* info) {
  struct stat st;
  const int result = follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (result != 0) {
    *info = FileInfo();
    return errno == ENOENT ? 0 : errno;
  }
  *info = InfoFrom(st);
  return 0;
}

// What an open descriptor refers to; false when it is not open.
bool StatDescriptor(int fd, FileInfo* info) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  *info = InfoFrom(st);
  return true;
}

// The text of a symbolic link, in *text. 0 or the errno.
int ReadLink(const std::string& path, std::string* text) {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
  if (n < 0) return errno;
  if (static_cast<size_t>(n) >= sizeof buffer) return ENAMETOOLONG;
  text->assign(buffer, static_cast<size_t>(n));
  return 0;
}

// The caller may write the file at path, by its effective user and groups. 0 or the errno.
int CheckWritable(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

bool IsWritableDescriptor(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

// A copy of fd numbered 3 or above, closed on exec; -1 with errno set on failure.
int DuplicateAboveStandard(int fd) {
  return ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

// Opens a pipe or a device for writing. A pipe opens without waiting for a reader; ENXIO when it
// has none. The descriptor then blocks on writes as usual. -1 with errno set on failure.
int OpenSpecialFile(const std::string& path, bool fifo) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (fifo ? O_NONBLOCK : 0));
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0 && fifo) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  return fd;
}

// Creates the file path, which must not exist. -1 with errno set on failure.
int CreateExclusive(const std::string& path, unsigned mode) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
}

// Gives the new file the old one's owner and group, or its group alone, where the caller may;
// then exactly the old permission bits (the umask narrowed them at creation).
void TakeOwnerAndMode(int fd, const FileInfo& old_file) {
  FileInfo now;
  if (StatDescriptor(fd, &now) && (now.owner != old_file.owner || now.group != old_file.group)) {
    if (::fchown(fd, old_file.owner, old_file.group) != 0) {
      (void)::fchown(fd, static_cast<uid_t>(-1), old_file.group);
    }
  }
  (void)::fchmod(fd, static_cast<mode_t>(old_file.mode));
}

int WriteSome(int fd, std::string_view bytes, size_t* written) {
  const ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), kMaxWrite));
  if (n < 0) return errno;
  *written = static_cast<size_t>(n);
  return 0;
}

int SyncDescriptor(int fd) {
  return ::fsync(fd) == 0 ? 0 : errno;
}

int CloseDescriptor(int fd) {
  return ::close(fd) == 0 ? 0 : errno;
}

void RemoveFile(const std::string& path) {
  ::unlink(path.c_str());
}

int RenameFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Makes a rename in the folder of path durable. A hint: the rename has happened either way.
void SyncFolder(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

unsigned ProcessId() {
  return static_cast<unsigned>(::getpid());
}

// --- The temporary file a signal removes ------------------------------------------------------

// The name of the temporary file being written, for the signal handler: a copy in static storage
// that no writer frees, and the writer it belongs to.
// Only a process that removes temporary files on signals keeps the name.
char pending_name[PATH_MAX + 64];
std::atomic<const FileWriter*> pending_owner{nullptr};
std::atomic<bool> keep_pending{false};

void SetPending(const FileWriter* owner, const std::string& name) {
  if (!keep_pending.load()) return;
  pending_owner.store(nullptr);
  if (name.size() >= sizeof pending_name) return;
  std::memcpy(pending_name, name.c_str(), name.size() + 1);
  pending_owner.store(owner);
}

void ClearPending(const FileWriter* owner) {
  const FileWriter* expected = owner;
  pending_owner.compare_exchange_strong(expected, nullptr);
}

constexpr int kRemovingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void RemovePendingAndDie(int signal_number) {
  if (pending_owner.load() != nullptr) ::unlink(pending_name);
  // The handler was installed to run once (SA_RESETHAND): the signal, raised again, ends the
  // process as it would have, once this handler returns.
  ::raise(signal_number);
}

// A name for the temporary file beside target, different on every call: target + ".<hex>.tmp",
// or a short hidden name in target's folder when target's name leaves no room for the suffix.
std::string TemporaryName(const std::string& target, bool short_name) {
  static std::atomic<unsigned> counter{0};
  const auto clock =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, "%llx%x%x.tmp", clock & 0xFFFFFFull, ProcessId() & 0xFFFFu,
                counter++);
  if (short_name) return FolderOf(target) + "/.dravello-" + suffix;
  return target + "." + suffix;
}

}  // namespace

void RemoveTemporaryFilesOnSignals() {
  keep_pending.store(true);
  for (const int signal_number : kRemovingSignals) {
    struct sigaction old_action;
    if (::sigaction(signal_number, nullptr, &old_action) != 0) continue;
    if (old_action.sa_handler == SIG_IGN) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = RemovePendingAndDie;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    (void)::sigaction(signal_number, &action, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

bool OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd) {
      if (opened >= 0) ::close(opened);
      return false;
    }
  }
  return true;
}

void FileWriter::Discard() {
  if (fd_ >= 0) {
    CloseDescriptor(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    RemoveFile(temp_);
    ClearPending(this);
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

  // Follows the chain of links one by one: a name on the way may stand for a descriptor.
  std::string current = path;
  FileInfo info;
  for (int links = 0;; ++links) {
    if (const int fd = DescriptorNamedBy(current); fd >= 0) return OpenStream(fd);
    if (const int error = StatPath(current, false, &info); error != 0) return Fail(error);
    if (!info.link) break;
    if (links == kMaxLinks) return Fail(ELOOP);
    std::string text;
    if (const int error = ReadLink(current, &text); error != 0) return Fail(error);
    current = text.empty() || text[0] == '/' ? text : FolderOf(current) + "/" + text;
  }
  target_ = current;

  if (info.directory) return Fail(EISDIR);
  if (info.exists && !info.regular) return OpenSpecial(current);
  if (info.exists) {
    // The file may already be open as standard output or standard error: then it takes the
    // bytes as that stream does, after what has been written there.
    for (const int fd : {1, 2}) {
      FileInfo standard;
      if (StatDescriptor(fd, &standard) && standard.regular && standard.device == info.device &&
          standard.inode == info.inode && IsWritableDescriptor(fd)) {
        return OpenStream(fd);
      }
    }
    if (const int error = CheckWritable(current); error != 0) return Fail(error);
  }
  return OpenReplacement(current, info.exists, info.mode, info.owner, info.group);
}

bool FileWriter::OpenStream(int descriptor) {
  direct_ = true;
  if (!IsWritableDescriptor(descriptor)) return Fail(EBADF);
  fd_ = DuplicateAboveStandard(descriptor);
  if (fd_ < 0) return Fail(errno);
  if (descriptor == 1 || descriptor == 2) flush_stream_ = descriptor;
  return true;
}

bool FileWriter::OpenSpecial(const std::string& path) {
  // Replacing a device or a pipe would put a plain file in its place.
  direct_ = true;
  FileInfo info;
  if (const int error = StatPath(path, true, &info); error != 0) return Fail(error);
  fd_ = OpenSpecialFile(path, info.fifo);
  if (fd_ >= 0) return true;
  const int error = errno;
  no_reader_ = info.fifo && error == ENXIO;
  return Fail(error);
}

bool FileWriter::OpenReplacement(const std::string& path, bool exists, unsigned mode,
                                 unsigned owner, unsigned group) {
  FileInfo old_file;
  old_file.mode = mode & 01777;  // never the set-user-ID or set-group-ID bit
  old_file.owner = owner;
  old_file.group = group;
  bool short_name = false;
  for (int attempt = 0; attempt < 64 && fd_ < 0; ++attempt) {
    temp_ = TemporaryName(path, short_name);
    fd_ = CreateExclusive(temp_, exists ? (old_file.mode & 0777) : 0666);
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
  SetPending(this, temp_);
  if (fd_ <= 2) {
    // A standard descriptor was closed: its number would send that stream's bytes here.
    const int moved = DuplicateAboveStandard(fd_);
    const int error = errno;
    CloseDescriptor(fd_);
    fd_ = moved;
    if (fd_ < 0) return Fail(error);
  }
  if (exists) TakeOwnerAndMode(fd_, old_file);
  return true;
}

bool FileWriter::Append(std::string_view bytes) {
  if (error_ != 0) return false;
  if (fd_ < 0) return Fail(EBADF);
  if (flush_stream_ >= 0 && !bytes.empty() &&
      std::fflush(flush_stream_ == 1 ? stdout : stderr) != 0) {
    return Fail(errno);
  }
  while (!bytes.empty()) {
    size_t written = 0;
    if (const int error = WriteSome(fd_, bytes, &written); error != 0) {
      if (error == EINTR) continue;
      return Fail(error);
    }
    if (written == 0) return Fail(EIO);
    bytes.remove_prefix(written);
  }
  return true;
}

bool FileWriter::Commit() {
  if (error_ != 0) return false;
  if (fd_ < 0) return Fail(EBADF);
  if (!direct_) {
    if (const int error = SyncDescriptor(fd_); error != 0) return Fail(error);
  }
  const int fd = fd_;
  fd_ = -1;
  if (const int error = CloseDescriptor(fd); error != 0) return Fail(error);
  if (direct_) return true;
  if (const int error = RenameFile(temp_, target_); error != 0) return Fail(error);
  ClearPending(this);
  temp_.clear();
  SyncFolder(target_);
  return true;
}

}  // namespace dravello
