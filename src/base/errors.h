// Errors raised by the data core. Callers show what() to the user unchanged.
#ifndef DRAVELLO_BASE_ERRORS_H_
#define DRAVELLO_BASE_ERRORS_H_

#include <cstdint>
#include <stdexcept>
#include <string>

namespace dravello {

// A file could not be opened for reading: "Cannot open file "<path>". <reason>".
class FileOpenError : public std::runtime_error {
 public:
  FileOpenError(const std::string& path, const std::string& reason);
};

// A file could not be created or written: "Cannot create file "<path>". <reason>".
class FileCreateError : public std::runtime_error {
 public:
  FileCreateError(const std::string& path, const std::string& reason);
};

// What a write that failed once its file was open says: "Cannot write to file "<path>". <reason>".
std::string FileWriteErrorText(const std::string& path, const std::string& reason);

// A value outside its allowed range. what() is always "Range check error"; line() is the
// 1-based line of the input that held the value, or 0 when no line applies.
class RangeError : public std::runtime_error {
 public:
  explicit RangeError(int64_t line = 0);
  int64_t line() const { return line_; }

 private:
  int64_t line_;
};

// The system's text for errno value error, as strerror gives it ("No such file or directory"),
// safe to ask for on any thread: strerror may give every thread one shared buffer.
std::string ErrorText(int error);

// What a load that failed on error says: "Range check error in line N of "<file_name>"", without
// " in line N" when no line applies.
std::string RangeErrorText(const RangeError& error, const std::string& file_name);

}  // namespace dravello

#endif  // DRAVELLO_BASE_ERRORS_H_
