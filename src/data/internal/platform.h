// The system calls of the Qt-free code, in one place: a POSIX form (platform_posix.cpp) and a
// Win32 form (platform_win32.cpp). Files are named by bytes: on POSIX systems as they stand, on
// Windows as UTF-8, made wide names at this edge. Errors are errno values on both systems (the
// Win32 ones mapped), so that callers name the same reasons everywhere. Internal to the core;
// the CLI and the tests use it too.
#ifndef DRAVELLO_DATA_INTERNAL_PLATFORM_H_
#define DRAVELLO_DATA_INTERNAL_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace dravello::platform {

// What a file is, as far as its readers and writers care.
struct FileStatus {
  bool is_directory = false;
  bool is_regular = false;  // a plain file, not a folder, a device or a pipe
  uint64_t size = 0;
  unsigned mode = 0;  // the permission bits (07777); on Windows 0666, or 0444 when read-only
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
// Closes fd. 0, or -1 and errno.
int Close(int fd);
// A stream for reading on fd (fdopen in binary), which then owns fd; nullptr and errno on
// failure, fd still the caller's.
std::FILE* StreamOf(int fd);

// Reads up to n bytes at offset, as pread: the count read, 0 at the end of the file, -1 and errno
// on failure. Several threads may read one fd at once. Windows moves the file position, POSIX
// systems do not: a file read by offset is read by offset only.
ptrdiff_t ReadAt(int fd, void* buffer, size_t n, uint64_t offset);
// Reads up to n bytes at the file position, as read. Same results as ReadAt.
ptrdiff_t Read(int fd, void* buffer, size_t n);
// Writes up to n bytes at the file position, as write: the count written, -1 and errno.
ptrdiff_t Write(int fd, const void* buffer, size_t n);
// Makes the written content of fd durable (fsync, FlushFileBuffers). 0, or -1 and errno.
int Sync(int fd);
// Gives fd the permission bits mode exactly (fchmod). Windows keeps no such bits: nothing is
// done there. 0, or -1 and errno.
int SetMode(int fd, unsigned mode);

// The status of fd, or of the file path names (links followed). 0, or -1 and errno.
int StatusOf(int fd, FileStatus* status);
int StatusOfPath(const std::string& path, FileStatus* status);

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

// True for a character that separates a path's folders: "/", and on Windows also "\".
bool IsPathSeparator(char c);
// The calling process's id.
unsigned ProcessId();
// Makes standard input, output and error binary, so that CR LF and every other byte pass
// unchanged. Windows only; elsewhere they are binary already.
void UseBinaryStandardStreams();

// For tests: from now on a Write that would make its file longer than bytes writes what fits
// and then fails with error, as a full disk would; a negative bytes ends this. Applies to the
// whole process.
void SetWriteLimitForTesting(int64_t bytes, int error);

}  // namespace dravello::platform

#endif  // DRAVELLO_DATA_INTERNAL_PLATFORM_H_
