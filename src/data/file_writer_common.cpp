// The parts of FileWriter that are the same on every system; file_writer.cpp (POSIX) and
// file_writer_win32.cpp (Windows) hold the rest.
#include "data/file_writer.h"

#include <cerrno>
#include <cstring>

namespace dravello {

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
  return std::strerror(error_);
}

}  // namespace dravello
