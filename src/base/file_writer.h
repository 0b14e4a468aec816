// Writing a file beside itself: the new content goes to a temporary file in the same folder,
// which replaces the file in one rename only once every write, the flush to disk and the close
// have succeeded. Whoever opens the file sees the old content or the complete new one.
#ifndef DRAVELLO_BASE_FILE_WRITER_H_
#define DRAVELLO_BASE_FILE_WRITER_H_

#include <string>
#include <string_view>

namespace dravello {

// Replaces one file. Trusts no single call: every write, the sync to disk, the close and the
// rename are checked, and the first failure is kept in error(). Until Commit succeeds the file at
// the path is exactly as it was; a writer destroyed without a successful Commit removes its
// temporary file. Not for several threads at once.
//
// What a path names decides how it is written:
// - a regular file, or nothing yet: replaced (created) through a temporary file beside it. The
//   new file keeps the old one's permissions without its set-user-ID and set-group-ID bits, and
//   its owner and group where the caller may set them. A hard link to the old file keeps the old
//   content: the name gets a new file. A file the caller may not write is refused (EACCES),
//   and so is, for root too, a file whose permission bits do not let its owner write it.
// - a symbolic link: the file at the end of its chain is written, the links stay; a link that
//   names nothing creates the file it names.
// - one of the process's open descriptors (/dev/stdout, /dev/stderr, /dev/fd/N,
//   /proc/self/fd/N), or a file that is already open as standard output or standard error: the
//   bytes are appended to that descriptor, after what the process has written there, in order.
//   Nothing is replaced. A descriptor not open for writing (a standard stream closed at start) is
//   refused (EBADF).
// - a pipe (FIFO) or a device: takes the bytes directly. A pipe that no process reads is refused
//   at once (reason() "Not a regular file") instead of waiting for a reader.
// - an empty name: refused (ENOENT) before anything is written.
// Windows has no links or pipes by path, no names for descriptors and no owners to keep: there a
// path is a plain file (replaced), a folder or a device, and a read-only file is refused (EACCES).
class FileWriter {
 public:
  FileWriter() = default;
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Prepares to write path as above: for a file to replace, creates the temporary file beside
  // it. False, with error() set, when this fails (a folder at path gives EISDIR).
  bool Open(const std::string& path);
  // Open for a file of the user's data folder (own_file.h): refused (EACCES, reason() the text of
  // OwnFileRefusal) before anything is created when the file, a link at its name or its folder
  // belongs to another user; else as Open.
  bool OpenOwn(const std::string& path);
  // Appends bytes. False once this or an earlier step failed; later calls then do nothing.
  bool Append(std::string_view bytes);
  // Syncs the new content to disk, closes it and renames it over the path. False, with error()
  // set and the path as it was, when this or any earlier step failed.
  bool Commit();
  // Removes the temporary file; the path stays as it was.
  void Discard();

  // The errno of the first failure; 0 while there is none.
  int error() const { return error_; }
  // The first failure as the user reads it: the system's text for error(), "Not a regular file"
  // for a pipe without a reader, or OpenOwn's refusal. Empty while there is none.
  std::string reason() const;

 private:
  bool Fail(int error);
  bool OpenStream(int descriptor);
  bool OpenSpecial(const std::string& path);
  bool OpenReplacement(const std::string& path, bool exists, unsigned mode, unsigned owner,
                       unsigned group);

  int fd_ = -1;
  bool direct_ = false;     // writing to a device, a pipe or an open descriptor itself
  int flush_stream_ = -1;   // 1 or 2: the standard stream to flush before each write
  bool no_reader_ = false;  // the failure is a pipe without a reader
  std::string refusal_;     // the failure is OpenOwn's refusal, in these words
  bool own_only_ = false;   // Open refuses links and files of another user (OpenOwn)
  std::string target_;      // the file that is replaced, links followed
  std::string temp_;        // the temporary file beside it
  int error_ = 0;
};

// Makes SIGINT, SIGTERM, SIGHUP and SIGPIPE (on Windows SIGINT, SIGBREAK and SIGTERM: Ctrl+C and
// Ctrl+Break) remove the temporary file of the FileWriter being written before they end the
// process as they otherwise would, and makes the process ignore SIGXFSZ, so that a write beyond
// the file size limit fails with EFBIG ("File too large") and the writer removes its file. A
// signal the process was started with ignored stays ignored. For programs that these signals
// end, such as the command-line tool; call once at start.
void RemoveTemporaryFilesOnSignals();

// Opens each of the standard descriptors 0, 1 and 2 that is closed on /dev/null, so that no file
// opened later takes its number and gets what was meant for that stream. Each is opened for the
// direction its stream does not use (0 for writing, 1 and 2 for reading), so that using the
// stream still fails with EBADF ("Bad file descriptor") as on the closed descriptor, and
// IsWritableStream tells a closed output. False when one cannot be opened. Call at start, before
// any file is opened. Nothing to do on Windows, whose C runtime keeps the three numbers in use even
// for a process started without them.
bool OpenClosedStandardDescriptors();

}  // namespace dravello

#endif  // DRAVELLO_BASE_FILE_WRITER_H_
