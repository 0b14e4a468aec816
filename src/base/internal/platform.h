// The system calls of the Qt-free code, in one place: a POSIX form (platform_posix.cpp) and a
// Win32 form (platform_win32.cpp). Files are named by bytes: on POSIX systems as they stand, on
// Windows as UTF-8, made wide names at this edge. Errors are errno values on both systems (the
// Win32 ones mapped), so that callers name the same reasons everywhere. Internal to the core;
// its tests use it too.
#ifndef DRAVELLO_BASE_INTERNAL_PLATFORM_H_
#define DRAVELLO_BASE_INTERNAL_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace dravello::platform {

// What a file is, as far as its readers and writers care.
struct FileStatus {
  bool is_directory = false;
  bool is_regular = false;  // a plain file, not a folder, a device or a pipe
  bool is_fifo = false;     // a named pipe in the file system (POSIX only)
  bool is_link = false;     // a symbolic link, from StatusOfLink (POSIX only)
  uint64_t size = 0;
  unsigned mode = 0;   // the permission bits (07777); on Windows 0666, or 0444 when read-only
  unsigned owner = 0;  // user and group ids; 0 on Windows
  unsigned group = 0;
  uint64_t device = 0;  // the file system and the file's number in it; 0 on Windows
  uint64_t inode = 0;
};

// Opens path for reading, in binary and not inherited by child processes. Returns the
// descriptor, or -1 with errno set. On Windows a folder gives EISDIR; on POSIX systems a folder
// opens, and StatusOf tells.
int OpenForReading(const std::string& path);
// Opens an existing file (a device or a pipe) for writing, not inherited. -1 and errno on failure.
int OpenForWriting(const std::string& path);
// Creates a new file that must not exist yet (EEXIST if it does), for writing, binary and not
// inherited, with the permission bits mode as the umask narrows them. -1 and errno on failure.
int CreateNewFile(const std::string& path, unsigned mode);
// Opens an existing named pipe for writing without waiting for a reader: ENXIO when no process
// has it open for reading. Once open, writes block as usual. Not inherited; -1 and errno on
// failure. Windows has no pipes by path: as OpenForWriting.
int OpenPipeForWriting(const std::string& path);
// Closes fd. 0, or -1 and errno.
int Close(int fd);
// True when fd is open for writing (or for reading and writing). Windows tells only whether fd
// is open; a write to a descriptor open for reading fails there when it is made.
bool IsOpenForWriting(int fd);
// A copy of fd numbered 3 or above, so that it never takes the place of a standard stream, and
// not inherited by child processes. -1 and errno on failure.
int DuplicateAboveStandard(int fd);
// A stream for reading on fd (fdopen in binary), which then owns fd; nullptr and errno on
// failure, fd still the caller's.
std::FILE* StreamOf(int fd);

// Reads up to n bytes at offset, as pread: the count read, 0 at the end of the file, -1 and errno
// on failure. Several threads may read one fd at once. Windows moves the file position, POSIX
// systems do not: a file read by offset is read by offset only. A read that a signal interrupts
// (EINTR) is made again, here and in Read, ReadFullyAt and Write: callers never see EINTR.
ptrdiff_t ReadAt(int fd, void* buffer, size_t n, uint64_t offset);
// Reads n bytes at offset, in as many ReadAt calls as it takes: the count read, fewer than n only
// where the file ends, or -1 and errno when a read fails. As ReadAt, for several threads at once.
inline ptrdiff_t ReadFullyAt(int fd, void* buffer, size_t n, uint64_t offset) {
  size_t done = 0;
  while (done < n) {
    const ptrdiff_t got = ReadAt(fd, static_cast<char*>(buffer) + done, n - done, offset + done);
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<ptrdiff_t>(done);
}
// Reads up to n bytes at the file position, as read. Same results as ReadAt.
ptrdiff_t Read(int fd, void* buffer, size_t n);
// Writes up to n bytes at the file position, as write: the count written, -1 and errno.
ptrdiff_t Write(int fd, const void* buffer, size_t n);
// Makes the written content of fd durable (fsync, FlushFileBuffers). 0, or -1 and errno.
int Sync(int fd);
// Gives fd the permission bits mode exactly (fchmod). Windows keeps no such bits: nothing is
// done there. 0, or -1 and errno.
int SetMode(int fd, unsigned mode);
// Gives the file of fd the owner and group (fchown), or the group alone with its owner kept;
// the system allows either only to some callers. Windows keeps no such ids: nothing is done and
// 0 returned there. 0, or -1 and errno.
int SetOwnerAndGroup(int fd, unsigned owner, unsigned group);
int SetGroup(int fd, unsigned group);

// The status of fd, or of the file path names (links followed). 0, or -1 and errno. On Windows a
// device name ("NUL", "CON") gives a status that is neither a folder nor a regular file.
int StatusOf(int fd, FileStatus* status);
int StatusOfPath(const std::string& path, FileStatus* status);
// The status of path itself: a symbolic link is reported as one (lstat), not followed. Windows
// follows no links here: the same as StatusOfPath. 0, or -1 and errno.
int StatusOfLink(const std::string& path, FileStatus* status);
// The text of the symbolic link path, as it is stored (readlink), in *text. 0, or -1 and errno
// (EINVAL when path is no link; ENAMETOOLONG when the text is longer than a path may be).
// Windows: always EINVAL, as StatusOfLink reports no links there.
int ReadLink(const std::string& path, std::string* text);
// 0 when the caller may write the existing file path, by its effective user and groups
// (access(W_OK)), and, for root, which passes that check for any file, when path is no regular
// file or its permission bits let its owner write it; on Windows when the file is not
// read-only. Else -1 and errno (EACCES).
int MayWrite(const std::string& path);

// Renames from over to in one step, replacing to when it exists; on Windows written through to
// disk before it returns, and a read-only to is not replaced (EACCES). 0, or -1 and errno.
int ReplaceWith(const std::string& from, const std::string& to);
// Removes the file at path. 0, or -1 and errno.
int RemoveFile(const std::string& path);
// Makes the renames in folder durable (a sync of the folder). A hint: on Windows the rename was
// written through already, and nothing is done.
void SyncFolder(const std::string& folder);
// The file path names when path is a symbolic link: the link's target, resolved. Any other path,
// a dangling link, and a path that cannot be resolved, as it is.
std::string FollowLink(const std::string& path);
// Creates a new folder of the name pattern ends in six "X"s, which are replaced by characters
// that make the name unique (mkdtemp). The folder's name, or an empty string and errno.
std::string CreateUniqueFolder(const std::string& pattern);

// The effective user id of the process, which the system checks permissions and ownership
// against. Windows keeps no such ids for files (a status's owner is 0 there): 0, so that every
// file counts as the caller's own.
unsigned EffectiveUserId();

// True for a character that separates a path's folders: "/", and on Windows also "\".
bool IsPathSeparator(char c);
// The calling process's id.
unsigned ProcessId();
// The arguments the program was started with, its own name first, as files are named here: on
// POSIX systems main's argc and argv as they stand. On Windows the wide command line
// (GetCommandLineW) split by CommandLineToArgvW's rules, each argument made UTF-8, so that a name
// outside the ANSI code page arrives whole (main's narrow argv has "?" for what that code page
// lacks); a lone surrogate, which no UTF-8 holds, becomes U+FFFD. argv is read there only when
// the wide command line cannot be split. argc and argv are main's.
std::vector<std::string> ProgramArguments(int argc, char** argv);
// The processors this process may run on: the count of its affinity mask (one for a process
// started with `taskset -c 0`), or of the machine's processors where the system does not tell.
// At least 1. What the thread counts are made from.
unsigned UsableCpuCount();
// The text of errno value error, as strerror gives it, safe to ask for on several threads at
// once (strerror's buffer is shared).
std::string ErrorText(int error);
// Makes standard input, output and error binary, so that CR LF and every other byte pass
// unchanged. Windows only; elsewhere they are binary already.
void UseBinaryStandardStreams();

// The standard descriptor (0, 1 or 2) or other open descriptor of this process that path names
// by a name the system gives it: /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N, /proc/thread-self/fd/N or /proc/<this process>/fd/N. -1 for any other name,
// and always on Windows, which has no such names for descriptors.
int DescriptorNamedBy(const std::string& path);
// 1 or 2 when standard output or standard error is open for writing on the regular file that
// file (a status from StatusOfPath or StatusOfLink) describes: the same device and file number.
// -1 otherwise, and always on Windows, where a status has no file number.
int StandardStreamOn(const FileStatus& file);
// Opens each of the standard descriptors 0, 1 and 2 that is closed on the null device
// (/dev/null), so that no file opened later takes its number, and opens it the wrong way round:
// 0 for writing only, 1 and 2 for reading only (and not inherited by child processes). A read of
// 0 or a write to 1 or 2 then fails with EBADF, as it would on the closed descriptor, instead of
// reading nothing or writing nowhere with success. False when one cannot be opened. Nothing to do
// on Windows: the C runtime keeps 0, 1 and 2 in use from the start even for a process without
// standard handles.
bool OpenClosedStandardDescriptors();
// The descriptor of stream (fileno). -1, or on Windows another negative number, for a stream
// without one; on Windows also for a standard stream of a process started without that handle.
int DescriptorOf(std::FILE* stream);

// Makes the signals that end a process from outside remove one file (the one named by
// RemoveOnSignal) and then end the process as they would have: SIGINT, SIGTERM, SIGHUP and
// SIGPIPE on POSIX systems, SIGINT, SIGBREAK and SIGTERM of the C runtime on Windows (Ctrl+C and
// Ctrl+Break in a console; closing the console window ends the process without them). A signal
// the process was started with ignored stays ignored. On POSIX systems makes the process ignore
// SIGXFSZ, so that a write beyond the file size limit fails with EFBIG instead of ending the
// process. The handler is async-signal-safe: it removes the name kept in static storage and raises
// the signal again.
void InstallRemovingSignalHandlers();
// Names the file the handlers remove, replacing the one named before. False, and no file named,
// when name is longer than the handlers can keep. Not for several threads at once.
bool RemoveOnSignal(const std::string& name);
// From now on the handlers remove no file.
void RemoveNothingOnSignal();

// Asks the system to back [p, p + n) with writable pages now. A hint: does nothing where the
// system cannot (Windows, and small buffers), and the memory is usable either way.
void PrefaultForWrite(void* p, size_t n);
// Asks the system to back the whole 2 MB stretches of [p, p + n) with huge pages, for a large
// buffer that is written whole: far fewer page faults, and less to tear down at exit. A hint.
void AdviseHugePages(void* p, size_t n);

// For tests: from now on a Write that would make its file longer than bytes writes what fits
// and then fails with error, as a full disk would; a negative bytes ends this. Applies to the
// whole process.
void SetWriteLimitForTesting(int64_t bytes, int error);

}  // namespace dravello::platform

#endif  // DRAVELLO_BASE_INTERNAL_PLATFORM_H_
