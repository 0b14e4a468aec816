// A regular file read by offset, from several threads at once: for inputs read in pieces side by
// side.
#ifndef DRAVELLO_DATA_POSITIONAL_FILE_H_
#define DRAVELLO_DATA_POSITIONAL_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace dravello {

class PositionalFile {
 public:
  PositionalFile() = default;
  PositionalFile(const PositionalFile&) = delete;
  PositionalFile& operator=(const PositionalFile&) = delete;
  ~PositionalFile();

  // Opens the file at path (named as the core names files) if it is a regular file. Returns 0, or
  // the errno of the failure: EISDIR for a folder, ESPIPE for anything else that is no regular file
  // (a pipe, a device), whose bytes have no fixed offsets; then nothing is open.
  int Open(const std::string& path);
  // Closes the file; nothing is open afterwards. Done by the destructor too.
  void Close();
  bool is_open() const { return fd_ >= 0; }
  // The file's size when it was opened.
  uint64_t size() const { return size_; }
  // Reads up to n bytes at offset into buffer, as pread: the count read (fewer only at the end of
  // the file), 0 at or past its end, or -1 with errno set. Safe on several threads at once; the
  // file must be open.
  ptrdiff_t ReadAt(void* buffer, size_t n, uint64_t offset) const;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

}  // namespace dravello

#endif  // DRAVELLO_DATA_POSITIONAL_FILE_H_
