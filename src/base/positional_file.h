// A file opened for reading once: a regular file is read by offset, from several threads at once,
// for inputs read in pieces side by side; anything else is handed over as a stream.
#ifndef DRAVELLO_BASE_POSITIONAL_FILE_H_
#define DRAVELLO_BASE_POSITIONAL_FILE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace dravello {

class PositionalFile {
 public:
  PositionalFile() = default;
  PositionalFile(const PositionalFile&) = delete;
  PositionalFile& operator=(const PositionalFile&) = delete;
  ~PositionalFile();

  // Opens the file at path (named as the core names files) for reading, whatever it is but a
  // folder. Returns 0, or the errno of the failure (EISDIR for a folder); then nothing is open.
  // The file is opened once: a named pipe's writer sees one reader, and no byte it wrote is lost.
  int Open(const std::string& path);
  // Closes the file; nothing is open afterwards. Done by the destructor too.
  void Close();
  bool is_open() const { return fd_ >= 0; }
  // True when the open file is a regular file, whose bytes have fixed offsets: only such a file is
  // read with ReadAt.
  bool is_regular() const { return regular_; }
  // The size of a regular file when it was opened.
  uint64_t size() const { return size_; }
  // Reads up to n bytes at offset into buffer, as pread: the count read (fewer only at the end of
  // the file), 0 at or past its end, or -1 with errno set. Safe on several threads at once; the
  // file must be open and regular.
  ptrdiff_t ReadAt(void* buffer, size_t n, uint64_t offset) const;
  // Hands the open file over as a binary stream for reading, from where it stands, which the
  // caller closes with std::fclose; nothing is open here afterwards. nullptr, with errno set and
  // the file closed, when no stream can be made.
  std::FILE* ReleaseAsStream();

 private:
  int fd_ = -1;
  bool regular_ = false;
  uint64_t size_ = 0;
};

}  // namespace dravello

#endif  // DRAVELLO_BASE_POSITIONAL_FILE_H_
