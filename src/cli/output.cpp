/*
 * Collects output for a stdio stream and remembers the first write error, which Finish returns.
 * After an error nothing more is written, but the buffer is still emptied.
 */
#include "cli/output.h"

#include <cerrno>

namespace dravello::cli {

OutputBuffer::OutputBuffer(std::FILE* stream) : stream_(stream) {
  buffer_.reserve(kFlushSize * 2);
}

void OutputBuffer::Flush() {
  if (buffer_.empty()) return;
  if (error_ == 0 && std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) != buffer_.size()) {
    error_ = errno != 0 ? errno : EIO;
  }
  buffer_.clear();
}

void OutputBuffer::Write(std::string_view text) {
  // Buffered bytes go out first, so that text keeps its place after them.
  Flush();
  if (error_ == 0 && !text.empty() &&
      std::fwrite(text.data(), 1, text.size(), stream_) != text.size()) {
    error_ = errno != 0 ? errno : EIO;
  }
}

int OutputBuffer::Finish() {
  Flush();
  // fwrite may leave bytes in stdio's own buffer, so a full disk may show only here.
  if (error_ == 0 && std::fflush(stream_) != 0) error_ = errno != 0 ? errno : EIO;
  return error_;
}

void PrintError(std::FILE* err, std::string_view message) {
  std::fwrite(message.data(), 1, message.size(), err);
  std::fputc('\n', err);
}

}  // namespace dravello::cli
