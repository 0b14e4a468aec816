// The input of an import: a file, or standard input, read in pieces.
#ifndef DRAVELLO_IMPORT_INPUT_FILE_H_
#define DRAVELLO_IMPORT_INPUT_FILE_H_

#include <cstdio>
#include <string>

namespace dravello::importer {

// An input opened for reading: "-" names standard input, any other path a file, named as the
// core names files (UTF-8 on Windows). A failed open or read is kept, not thrown.
class InputFile {
 public:
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // The input's name in messages.
  std::string Name() const { return path_ == "-" ? "standard input" : "\"" + path_ + "\""; }
  // The message of a failed open or read.
  std::string ErrorText() const;
  bool failed() const { return error_ != 0; }

  // Reads the next piece into *piece; false at the end or after a failure.
  bool Read(std::string* piece);

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  int error_ = 0;
};

}  // namespace dravello::importer

#endif  // DRAVELLO_IMPORT_INPUT_FILE_H_
