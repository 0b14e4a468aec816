// Writing a file beside itself: the new content goes to a temporary file in the same folder,
// which replaces the file in one rename only once every write, the flush to disk and the close
// have succeeded. Whoever opens the file sees the old content or the complete new one.
#ifndef DRAVELLO_DATA_FILE_WRITER_H_
#define DRAVELLO_DATA_FILE_WRITER_H_

#include <string>
#include <string_view>

namespace dravello {

// Replaces one file. Trusts no single call: every write, the sync to disk, the close and the
// rename are checked, and the first failure is kept in error(). Until Commit succeeds the file at
// the path is exactly as it was; a writer destroyed without a successful Commit removes its
// temporary file. Not for several threads at once.
class FileWriter {
 public:
  FileWriter() = default;
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Prepares to replace path: creates the temporary file beside it, with the permissions of the
  // file it replaces. Through a link the file the link names is replaced. A device or a pipe
  // cannot be replaced and takes the bytes directly. False, with error() set, when this fails
  // (a folder at path gives EISDIR).
  bool Open(const std::string& path);
  // Appends bytes. False once this or an earlier step failed; later calls then do nothing.
  bool Append(std::string_view bytes);
  // Syncs the new content to disk, closes it and renames it over the path. False, with error()
  // set and the path as it was, when this or any earlier step failed.
  bool Commit();
  // Removes the temporary file; the path stays as it was.
  void Discard();

  // The errno of the first failure; 0 while there is none.
  int error() const { return error_; }

 private:
  bool Fail(int error);

  int fd_ = -1;
  bool direct_ = false;  // writing to a device or a pipe itself
  std::string target_;   // the file that is replaced, links followed
  std::string temp_;     // the temporary file beside it
  int error_ = 0;
};

}  // namespace dravello

#endif  // DRAVELLO_DATA_FILE_WRITER_H_
