// Buffered output for the command-line tool: one large buffer, written with fwrite.
#ifndef DRAVELLO_CLI_OUTPUT_H_
#define DRAVELLO_CLI_OUTPUT_H_

#include <cstdio>
#include <string>
#include <string_view>

#include "base/ordered_chunks.h"
#include "data/bin_record.h"
#include "data/brand_index.h"
#include "data/result_line.h"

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

// Result lines written in place at the end of a chunk's output text: the text grows in steps and
// is cut back to what was written before it is read, so that a line costs no call to grow it.
class LinesInPlace {
 public:
  static constexpr size_t kStep = size_t{16} << 10;

  // Writes after what text holds now.
  explicit LinesInPlace(ChunkText* text) : text_(text), used_(text->size()) {}

  // Writes the result line of record, of brand group `group`, and a line feed.
  void AppendRecordLine(const BinRecord& record, const BrandGroup& group) {
    char* end;
    while ((end = WriteRecordLine(record, group, text_->data() + used_,
                                  text_->data() + text_->size())) == nullptr) {
      text_->Resize(used_ + kStep);
    }
    *end = '\n';  // in the room the line leaves after it
    used_ = static_cast<size_t>(end + 1 - text_->data());
  }
  // Bytes of the text written so far.
  size_t used() const { return used_; }
  // Writes the text so far as the chunk's output (ChunkTurn::Flush), and goes on in the emptied
  // text.
  void Flush(ChunkTurn* turn) {
    Cut();
    turn->Flush();
    used_ = text_->size();
  }
  // Cuts the text to what was written, for whoever reads it.
  void Cut() { text_->Resize(used_); }

 private:
  ChunkText* text_;
  size_t used_;
};

// Writes message and a line feed to err, for the tool's error messages.
void PrintError(std::FILE* err, std::string_view message);

}  // namespace dravello::cli

#endif  // DRAVELLO_CLI_OUTPUT_H_
