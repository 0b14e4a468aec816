// Buffered output for the command-line tool: one large buffer, written with fwrite.
#ifndef DRAVELLO_CLI_OUTPUT_H_
#define DRAVELLO_CLI_OUTPUT_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace dravello::cli {

// Collects text in one buffer and hands it to a stream in large writes. Does not own the stream.
// A failed write is remembered; Finish reports it.
class OutputBuffer {
 public:
  static constexpr size_t kFlushSize = size_t{1} << 20;

  explicit OutputBuffer(std::FILE* stream);
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  // The buffer itself, for routines that append to a std::string. Call MaybeFlush afterwards.
  std::string* buffer() { return &buffer_; }

  void Append(std::string_view text) { buffer_.append(text.data(), text.size()); }
  void Append(char c) { buffer_.push_back(c); }
  // Appends text and a line feed, then flushes when the buffer is full.
  void AppendLine(std::string_view text) {
    buffer_.append(text.data(), text.size());
    buffer_.push_back('\n');
    MaybeFlush();
  }
  void MaybeFlush() {
    if (buffer_.size() >= kFlushSize) Flush();
  }
  // Writes what is buffered, then text, without copying text into the buffer.
  void Write(std::string_view text);
  // Writes what is buffered.
  void Flush();
  // Writes the rest and flushes the stream. Returns 0 when everything was written, else the errno
  // of the first failure.
  int Finish();

 private:
  std::FILE* stream_;
  std::string buffer_;
  int error_ = 0;
};

// Writes message and a line feed to err, for the tool's error messages.
void PrintError(std::FILE* err, std::string_view message);

}  // namespace dravello::cli

#endif  // DRAVELLO_CLI_OUTPUT_H_
