/*
 * Builds the messages for file and range failures: path and reason are joined into the finished
 * text at construction, while a range error carries only its line number until RangeErrorText adds
 * that and the file name.
 */
#include "base/errors.h"

#include "base/internal/platform.h"

namespace dravello {

FileOpenError::FileOpenError(const std::string& path, const std::string& reason)
    : std::runtime_error("Cannot open file \"" + path + "\". " + reason) {}

FileCreateError::FileCreateError(const std::string& path, const std::string& reason)
    : std::runtime_error("Cannot create file \"" + path + "\". " + reason) {}

std::string FileWriteErrorText(const std::string& path, const std::string& reason) {
  return "Cannot write to file \"" + path + "\". " + reason;
}

RangeError::RangeError(int64_t line) : std::runtime_error("Range check error"), line_(line) {}

std::string ErrorText(int error) {
  return platform::ErrorText(error);
}

std::string RangeErrorText(const RangeError& error, const std::string& file_name) {
  std::string text = error.what();
  // Zero and negative lines both leave this part out, so line -1 reads like 0.
  if (error.line() > 0) text += " in line " + std::to_string(error.line());
  return text + " of \"" + file_name + "\"";
}

}  // namespace dravello
