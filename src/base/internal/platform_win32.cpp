// The Win32 form of the platform layer. Files are opened with CreateFileW and handed to the C
// runtime as descriptors (binary, not inherited); reads by offset are ReadFile calls with the
// offset in an OVERLAPPED, which leave other threads' reads of the same file alone.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
// after windows.h, whose types it uses
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "base/internal/platform.h"

namespace dravello::platform {
namespace {

// A test's full disk (SetWriteLimitForTesting). Relaxed is enough: a test sets them before the
// writes they limit, which run on its own thread or on threads it hands work to afterwards (the
// start of a thread or the runner's lock orders them); no write runs while they change.
std::atomic<int64_t> write_limit{-1};
std::atomic<int> write_limit_error{0};

// The largest single read or write the system calls take.
constexpr size_t kMaxTransfer = size_t{1} << 30;

// The errno value that names a Win32 error's reason.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANNOT_MAKE:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_INVALID_NAME:
      return EINVAL;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    default:
      return EIO;
  }
}

int Failed(DWORD error) {
  errno = ErrnoOf(error);
  return -1;
}

// A file name as Windows takes it: UTF-8 made wide; bytes that are no UTF-8 are read in the
// system's ANSI code page, as the narrow Windows functions read them (a name written by a
// program that knows no UTF-8).
std::wstring Wide(const std::string& name) {
  if (name.empty()) return std::wstring();
  const int size = static_cast<int>(name.size());
  UINT page = CP_UTF8;
  DWORD flags = MB_ERR_INVALID_CHARS;
  int n = MultiByteToWideChar(page, flags, name.data(), size, nullptr, 0);
  if (n == 0) {
    page = CP_ACP;
    flags = 0;
    n = MultiByteToWideChar(page, flags, name.data(), size, nullptr, 0);
  }
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(page, flags, name.data(), size, wide.data(), n);
  return wide;
}

// The UTF-8 form of a wide text; a lone surrogate becomes U+FFFD.
std::string Utf8(const wchar_t* wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string text(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), n, nullptr, nullptr);
  text.pop_back();  // the terminating NUL
  return text;
}

bool IsFolder(const std::wstring& name) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Opens name with CreateFileW and gives the handle to the C runtime as a descriptor.
int OpenHandle(const std::string& name, DWORD access, DWORD disposition, int runtime_flags) {
  const std::wstring wide = Wide(name);
  HANDLE handle =
      CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED && IsFolder(wide)) {
      errno = EISDIR;
      return -1;
    }
    return Failed(error);
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), runtime_flags);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

// True when name is a device: the null device ("NUL"), the console ("CON"), a port or a pipe,
// which the C runtime's stat does not find.
bool IsDevice(const std::wstring& name) {
  HANDLE handle =
      CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(handle);
  CloseHandle(handle);
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

HANDLE HandleOf(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

void Fill(const struct _stat64& info, FileStatus* status) {
  *status = FileStatus();
  status->is_directory = (info.st_mode & _S_IFMT) == _S_IFDIR;
  status->is_regular = (info.st_mode & _S_IFMT) == _S_IFREG;
  status->size = static_cast<uint64_t>(info.st_size);
  status->mode = static_cast<unsigned>(info.st_mode & 0777);
}

// The file the signal handlers remove, as a wide name: a copy in static storage that nothing
// frees, read by the handler only while removing_armed is set.
wchar_t removing_name[MAX_PATH * 4];
// The default, sequentially consistent, ordering (lock-free, so a handler may read it): the
// store of true is a release that publishes the name copied before it to the handler's load, on
// whichever thread takes the signal; the store of false comes before the name is written again,
// so a handler that starts after it removes nothing meanwhile.
std::atomic<bool> removing_armed{false};

constexpr int kRemovingSignals[] = {SIGINT, SIGBREAK, SIGTERM};

void __cdecl RemoveAndRaise(int signal_number) {
  if (removing_armed.load()) DeleteFileW(removing_name);
  // The C runtime set the signal back to its default before calling this handler: raised
  // again, it ends the process as it would have.
  std::raise(signal_number);
}

}  // namespace

int OpenForReading(const std::string& path) {
  return OpenHandle(path, GENERIC_READ, OPEN_EXISTING, _O_RDONLY);
}

int OpenForWriting(const std::string& path) {
  return OpenHandle(path, GENERIC_WRITE, OPEN_EXISTING, 0);
}

int CreateNewFile(const std::string& path, unsigned mode) {
  (void)mode;  // Windows keeps no permission bits
  return OpenHandle(path, GENERIC_WRITE, CREATE_NEW, 0);
}

int OpenPipeForWriting(const std::string& path) {
  return OpenForWriting(path);
}

int Close(int fd) {
  return _close(fd);
}

bool IsOpenForWriting(int fd) {
  return HandleOf(fd) != INVALID_HANDLE_VALUE;
}

int DuplicateAboveStandard(int fd) {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return Failed(ERROR_INVALID_HANDLE);
  // The C runtime gives the lowest free number; numbers below 3 it hands out are held until
  // one at 3 or above comes.
  int held[3];
  int n_held = 0;
  int copy = -1;
  while (copy < 0) {
    HANDLE duplicate = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &duplicate, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
      Failed(GetLastError());
      break;
    }
    const int number = _open_osfhandle(reinterpret_cast<intptr_t>(duplicate), 0);
    if (number < 0) {
      CloseHandle(duplicate);
      errno = EMFILE;
      break;
    }
    if (number >= 3 || n_held == 3) {
      copy = number;
    } else {
      held[n_held++] = number;
    }
  }
  const int error = errno;
  for (int i = 0; i < n_held; ++i)
    _close(held[i]);
  errno = error;
  return copy;
}

std::FILE* StreamOf(int fd) {
  return _fdopen(fd, "rb");
}

ptrdiff_t ReadAt(int fd, void* buffer, size_t n, uint64_t offset) {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return Failed(ERROR_INVALID_HANDLE);
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!ReadFile(handle, buffer, static_cast<DWORD>(std::min(n, kMaxTransfer)), &got, &at)) {
    const DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF) return 0;
    return Failed(error);
  }
  return static_cast<ptrdiff_t>(got);
}

ptrdiff_t Read(int fd, void* buffer, size_t n) {
  return _read(fd, buffer, static_cast<unsigned>(std::min(n, kMaxTransfer)));
}

ptrdiff_t Write(int fd, const void* buffer, size_t n) {
  n = std::min(n, kMaxTransfer);
  const int64_t limit = write_limit.load(std::memory_order_relaxed);
  if (limit >= 0) {
    const int64_t at = _lseeki64(fd, 0, SEEK_CUR);
    if (at >= 0) {
      const int64_t room = std::max<int64_t>(limit - at, 0);
      if (room == 0 && n != 0) {
        errno = write_limit_error.load(std::memory_order_relaxed);
        return -1;
      }
      n = std::min<size_t>(n, static_cast<size_t>(room));
    }
  }
  return _write(fd, buffer, static_cast<unsigned>(n));
}

int Sync(int fd) {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return Failed(ERROR_INVALID_HANDLE);
  return FlushFileBuffers(handle) ? 0 : Failed(GetLastError());
}

int SetMode(int fd, unsigned mode) {
  (void)fd;
  (void)mode;
  return 0;
}

int SetOwnerAndGroup(int fd, unsigned owner, unsigned group) {
  (void)fd;  // Windows keeps no user and group ids
  (void)owner;
  (void)group;
  return 0;
}

int SetGroup(int fd, unsigned group) {
  (void)fd;
  (void)group;
  return 0;
}

int StatusOf(int fd, FileStatus* status) {
  struct _stat64 info;
  if (_fstat64(fd, &info) != 0) return -1;
  Fill(info, status);
  return 0;
}

int StatusOfPath(const std::string& path, FileStatus* status) {
  const std::wstring wide = Wide(path);
  struct _stat64 info;
  if (_wstat64(wide.c_str(), &info) != 0) {
    if (errno != ENOENT || !IsDevice(wide)) return -1;
    *status = FileStatus();  // neither a folder nor a regular file
    return 0;
  }
  Fill(info, status);
  return 0;
}

int StatusOfLink(const std::string& path, FileStatus* status) {
  return StatusOfPath(path, status);
}

int ReadLink(const std::string& path, std::string* text) {
  (void)path;
  (void)text;
  errno = EINVAL;
  return -1;
}

int MayWrite(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Failed(GetLastError());
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    errno = EACCES;
    return -1;
  }
  return 0;
}

int ReplaceWith(const std::string& from, const std::string& to) {
  const std::wstring target = Wide(to);
  // Windows does not replace a read-only file; wine would, so this is checked here.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return Failed(ERROR_ACCESS_DENIED);
  }
  if (MoveFileExW(Wide(from).c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  return Failed(GetLastError());
}

int RemoveFile(const std::string& path) {
  return DeleteFileW(Wide(path).c_str()) ? 0 : Failed(GetLastError());
}

void SyncFolder(const std::string& folder) {
  (void)folder;  // MOVEFILE_WRITE_THROUGH wrote the rename through
}

std::string FollowLink(const std::string& path) {
  return path;
}

std::string CreateUniqueFolder(const std::string& pattern) {
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // Atomic so that callers on two threads never take one value; it publishes nothing.
  static std::atomic<unsigned> counter{0};
  if (pattern.size() < 6 || pattern.compare(pattern.size() - 6, 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return std::string();
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned long long seed = GetTickCount64() * 6364136223846793005ull +
                              GetCurrentProcessId() * 1442695040888963407ull + counter++;
    std::string name = pattern;
    for (size_t i = name.size() - 6; i < name.size(); ++i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      name[i] = kLetters[(seed >> 33) % (sizeof kLetters - 1)];
    }
    if (CreateDirectoryW(Wide(name).c_str(), nullptr)) return name;
    const DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS) {
      Failed(error);
      return std::string();
    }
  }
  errno = EEXIST;
  return std::string();
}

unsigned EffectiveUserId() {
  // File statuses carry no owner on Windows (0), and this id matches it: no file belongs to
  // another user as far as the callers can tell.
  return 0;
}

bool IsPathSeparator(char c) {
  return c == '/' || c == '\\';
}

unsigned ProcessId() {
  return static_cast<unsigned>(GetCurrentProcessId());
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  const std::unique_ptr<wchar_t*, decltype(&LocalFree)> wide(
      CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  args.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    args.push_back(Utf8(wide.get()[i]));
  return args;
}

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

int DescriptorNamedBy(const std::string& path) {
  (void)path;
  return -1;
}

int StandardStreamOn(const FileStatus& file) {
  (void)file;
  return -1;
}

bool OpenClosedStandardDescriptors() {
  // The C runtime marks 0, 1 and 2 in use at start even when the process has no standard handle
  // (it then writes nowhere), so no file opened later takes their numbers; only the program's own
  // close would free one, and asking the runtime about a closed number may end the process (its
  // invalid-parameter handler). Nothing to do.
  return true;
}

int DescriptorOf(std::FILE* stream) {
  return _fileno(stream);
}

void InstallRemovingSignalHandlers() {
  for (const int signal_number : kRemovingSignals) {
    const auto old_handler = std::signal(signal_number, RemoveAndRaise);
    if (old_handler == SIG_IGN) std::signal(signal_number, SIG_IGN);
  }
}

bool RemoveOnSignal(const std::string& name) {
  removing_armed.store(false);
  const std::wstring wide = Wide(name);
  if (wide.size() >= sizeof removing_name / sizeof removing_name[0]) return false;
  std::memcpy(removing_name, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  removing_armed.store(true);
  return true;
}

void RemoveNothingOnSignal() {
  removing_armed.store(false);
}

void PrefaultForWrite(void* p, size_t n) {
  (void)p;
  (void)n;
}

void AdviseHugePages(void* p, size_t n) {
  (void)p;
  (void)n;
}

unsigned UsableCpuCount() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    unsigned count = 0;
    for (; process != 0; process &= process - 1)
      ++count;
    return count;
  }
  return std::max(std::thread::hardware_concurrency(), 1u);
}

std::string ErrorText(int error) {
  char buffer[256] = {};
  if (strerror_s(buffer, sizeof buffer, error) != 0) return "Unknown error";
  return buffer;
}

void SetWriteLimitForTesting(int64_t bytes, int error) {
  write_limit_error.store(error, std::memory_order_relaxed);
  write_limit.store(bytes, std::memory_order_relaxed);
}

}  // namespace dravello::platform
