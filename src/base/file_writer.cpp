// One writer for every system: each system call goes through the platform layer, which has a
// POSIX and a Windows form. What a system has no form of (links and pipes by path, descriptor
// names, owners) the platform reports as absent there, and the writer takes the plain path.
#include "base/file_writer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/errors.h"
#include "base/internal/platform.h"
#include "base/own_file.h"

namespace dravello {
namespace {

// The largest single write; the system may take less.
constexpr size_t kMaxWrite = size_t{1} << 30;
// What a path is, and whether there is anything at it.
struct FileInfo {
  bool exists = false;
  platform::FileStatus status;
};

// What path itself is, a link not followed. 0, or the errno; a missing file is no error but
// info->exists false.
int StatPath(const std::string& path, FileInfo* info) {
  *info = FileInfo();
  if (platform::StatusOfLink(path, &info->status) != 0) return errno == ENOENT ? 0 : errno;
  info->exists = true;
  return 0;
}

// Gives the new file the old one's owner and group, or its group alone, where the caller may;
// then exactly the old permission bits (the umask narrowed them at creation).
void TakeOwnerAndMode(int fd, const platform::FileStatus& old_file) {
  platform::FileStatus now;
  if (platform::StatusOf(fd, &now) == 0 &&
      (now.owner != old_file.owner || now.group != old_file.group)) {
    if (platform::SetOwnerAndGroup(fd, old_file.owner, old_file.group) != 0) {
      (void)platform::SetGroup(fd, old_file.group);
    }
  }
  (void)platform::SetMode(fd, old_file.mode);
}

// --- The temporary file a signal removes ------------------------------------------------------

// The writer whose temporary file the signal handlers remove. Only a process that removes
// temporary files on signals names them to the handlers. The default ordering is more than these
// need: keep_pending is set once, before the first file is written, on the thread that writes
// (the CLI's one); pending_owner only tells which writer armed the handlers, whose file name
// reaches them through the platform layer's own flag (RemoveOnSignal).
std::atomic<const FileWriter*> pending_owner{nullptr};
std::atomic<bool> keep_pending{false};

void SetPending(const FileWriter* owner, const std::string& name) {
  if (!keep_pending.load()) return;
  pending_owner.store(nullptr);
  if (platform::RemoveOnSignal(name)) pending_owner.store(owner);
}

void ClearPending(const FileWriter* owner) {
  const FileWriter* expected = owner;
  if (pending_owner.compare_exchange_strong(expected, nullptr)) platform::RemoveNothingOnSignal();
}

// A name for the temporary file beside target, different on every call: target + ".<hex>.tmp",
// or a short hidden name in target's folder when target's name leaves no room for the suffix.
std::string TemporaryName(const std::string& target, bool short_name) {
  // Atomic so that writers on two threads never take one value; it publishes nothing.
  static std::atomic<unsigned> counter{0};
  const auto clock =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, "%llx%x%x.tmp", clock & 0xFFFFFFull,
                platform::ProcessId() & 0xFFFFu, counter++);
  if (short_name) return FolderOf(target) + "/.dravello-" + suffix;
  return target + "." + suffix;
}

}  // namespace

void RemoveTemporaryFilesOnSignals() {
  keep_pending.store(true);
  platform::InstallRemovingSignalHandlers();
}

bool OpenClosedStandardDescriptors() {
  return platform::OpenClosedStandardDescriptors();
}

FileWriter::~FileWriter() {
  Discard();
}

bool FileWriter::Fail(int error) {
  if (error_ == 0) error_ = error != 0 ? error : EIO;
  Discard();
  return false;
}

std::string FileWriter::reason() const {
  if (error_ == 0) return {};
  if (no_reader_) return "Not a regular file";
  if (!refusal_.empty()) return refusal_;
  return ErrorText(error_);
}

void FileWriter::Discard() {
  if (fd_ >= 0) {
    platform::Close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    platform::RemoveFile(temp_);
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
  refusal_.clear();
  if (path.empty()) return Fail(ENOENT);

  // Follows the chain of links one by one: a name on the way may stand for a descriptor.
  std::string current = path;
  FileInfo info;
  for (int links = 0;; ++links) {
    if (const int fd = platform::DescriptorNamedBy(current); fd >= 0) return OpenStream(fd);
    if (const int error = StatPath(current, &info); error != 0) return Fail(error);
    if (own_only_ && info.exists && info.status.owner != 0 &&
        info.status.owner != platform::EffectiveUserId()) {
      refusal_ = std::string(info.status.is_link ? "The link \"" : "The file \"") + current +
                 "\" belongs to another user";
      return Fail(EACCES);
    }
    if (!info.status.is_link) break;
    if (links == kMaxLinks) return Fail(ELOOP);
    std::string text;
    if (platform::ReadLink(current, &text) != 0) return Fail(errno);
    current = text.empty() || text[0] == '/' ? text : FolderOf(current) + "/" + text;
  }
  target_ = current;

  if (info.exists && info.status.is_directory) return Fail(EISDIR);
  if (info.exists && !info.status.is_regular) return OpenSpecial(current);
  if (info.exists) {
    // The file may already be open as standard output or standard error: then it takes the
    // bytes as that stream does, after what has been written there.
    if (const int fd = platform::StandardStreamOn(info.status); fd >= 0) return OpenStream(fd);
    if (platform::MayWrite(current) != 0) return Fail(errno);
  }
  return OpenReplacement(current, info.exists, info.status.mode, info.status.owner,
                         info.status.group);
}

bool FileWriter::OpenOwn(const std::string& path) {
  std::string refusal = OwnFileRefusal(path);
  if (refusal.empty()) {
    // Open checks each link and the file again as it follows them, so that one put there since
    // is refused too.
    own_only_ = true;
    const bool opened = Open(path);
    own_only_ = false;
    return opened;
  }
  Discard();
  direct_ = false;
  flush_stream_ = -1;
  no_reader_ = false;
  error_ = 0;
  refusal_ = std::move(refusal);
  return Fail(EACCES);
}

bool FileWriter::OpenStream(int descriptor) {
  direct_ = true;
  if (!platform::IsOpenForWriting(descriptor)) return Fail(EBADF);
  fd_ = platform::DuplicateAboveStandard(descriptor);
  if (fd_ < 0) return Fail(errno);
  if (descriptor == 1 || descriptor == 2) flush_stream_ = descriptor;
  return true;
}

bool FileWriter::OpenSpecial(const std::string& path) {
  // Replacing a device or a pipe would put a plain file in its place.
  direct_ = true;
  platform::FileStatus info;
  if (platform::StatusOfPath(path, &info) != 0) {
    if (errno != ENOENT) return Fail(errno);
    info = platform::FileStatus();
  }
  do {
    fd_ = info.is_fifo ? platform::OpenPipeForWriting(path) : platform::OpenForWriting(path);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ >= 0) return true;
  const int error = errno;
  no_reader_ = info.is_fifo && error == ENXIO;
  return Fail(error);
}

bool FileWriter::OpenReplacement(const std::string& path, bool exists, unsigned mode,
                                 unsigned owner, unsigned group) {
  platform::FileStatus old_file;
  old_file.mode = mode & 01777;  // never the set-user-ID or set-group-ID bit
  old_file.owner = owner;
  old_file.group = group;
  bool short_name = false;
  for (int attempt = 0; attempt < 64 && fd_ < 0; ++attempt) {
    temp_ = TemporaryName(path, short_name);
    fd_ = platform::CreateNewFile(temp_, exists ? (old_file.mode & 0777) : 0666);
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
    const int moved = platform::DuplicateAboveStandard(fd_);
    const int error = errno;
    platform::Close(fd_);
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
    const ptrdiff_t n = platform::Write(fd_, bytes.data(), std::min(bytes.size(), kMaxWrite));
    if (n < 0) return Fail(errno);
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
  ClearPending(this);
  temp_.clear();
  platform::SyncFolder(FolderOf(target_));
  return true;
}

}  // namespace dravello
