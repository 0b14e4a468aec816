#include "cli/input.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "cli/output.h"
#include "data/display_list.h"
#include "data/errors.h"
#include "data/file_streams.h"

namespace dravello::cli {

int ReadStandardInput(std::string* text) {
  constexpr size_t kChunk = size_t{1} << 20;
  size_t used = 0;
  for (;;) {
    text->resize(used + kChunk);
    const size_t n = std::fread(text->data() + used, 1, kChunk, stdin);
    if (const void* nul = std::memchr(text->data() + used, '\0', n)) {
      used = static_cast<size_t>(static_cast<const char*>(nul) - text->data());
      break;
    }
    used += n;
    if (n < kChunk) break;
  }
  text->resize(used);
  return std::ferror(stdin) ? (errno != 0 ? errno : EIO) : 0;
}

bool ReadInput(const std::string& name, std::string* text, std::FILE* err) {
  if (name == "-") {
    if (const int error = ReadStandardInput(text); error != 0) {
      PrintError(err, std::string("Cannot read standard input. ") + std::strerror(error));
      return false;
    }
    return true;
  }
  try {
    *text = ReadFileBytes(name);
  } catch (const FileOpenError& e) {
    PrintError(err, e.what());
    return false;
  }
  return true;
}

InputReader::~InputReader() {
  if (owned_) std::fclose(file_);
}

namespace {

// The message of a failed read of the input named `name`, as ReadInput gives it.
std::string ReadErrorText(const std::string& name, int error) {
  if (name == "-") return std::string("Cannot read standard input. ") + std::strerror(error);
  return FileOpenError(name, std::strerror(error)).what();
}

constexpr size_t kReadBytes = size_t{64} << 10;

}  // namespace

bool InputReader::Open(const std::string& name, std::FILE* err) {
  name_ = name;
  if (name == "-") {
    file_ = stdin;
  } else {
    file_ = OpenReadStream(name);
    if (file_ == nullptr) {
      PrintError(err, ReadErrorText(name, errno));
      return false;
    }
    owned_ = true;
  }
  ReadMore(kReadBytes);
  if (error_ != 0) {
    PrintError(err, ReadErrorText(name, error_));
    return false;
  }
  return true;
}

bool InputReader::ReadMore(size_t n) {
  if (ended_) return false;
  if (pos_ != 0) {  // what was handed out goes first
    held_.erase(0, pos_);
    pos_ = 0;
  }
  return ReadOnto(&held_, n);
}

bool InputReader::ReadOnto(std::string* text, size_t n) {
  if (ended_) return false;
  const size_t old = text->size();
  text->resize(old + n);
  errno = 0;
  const size_t got = std::fread(text->data() + old, 1, n, file_);
  size_t keep = got;
  if (const void* nul = std::memchr(text->data() + old, '\0', got)) {
    keep = static_cast<size_t>(static_cast<const char*>(nul) - (text->data() + old));
    ended_ = true;
  }
  text->resize(old + keep);
  if (got < n) {
    ended_ = true;
    if (std::ferror(file_)) error_ = errno != 0 ? errno : EIO;
  }
  return keep != 0 || !ended_;
}

void InputReader::ReadAll() {
  while (ReadMore(std::max(held_.size(), size_t{1} << 20))) {
  }
  // All is held now: the file is closed, so that it may be replaced (Windows replaces no file
  // that is open).
  if (owned_) {
    std::fclose(file_);
    file_ = nullptr;
    owned_ = false;
  }
}

bool InputReader::Next(size_t bytes, std::string* chunk) {
  bytes = std::max<size_t>(bytes, 1);
  if (!ended_ && held_.size() - pos_ < bytes) return ReadInto(bytes, chunk);
  size_t searched = bytes;  // from pos_: where the search for the ending line feed goes on
  size_t end;
  for (;;) {
    const size_t held = held_.size() - pos_;
    if (held > searched) {
      const void* lf = std::memchr(held_.data() + pos_ + searched, '\n', held - searched);
      if (lf != nullptr) {
        end = static_cast<size_t>(static_cast<const char*>(lf) - (held_.data() + pos_)) + 1;
        break;
      }
      searched = held;
    }
    // A long line is read in growing steps, so that it costs time in proportion to its length.
    if (!ReadMore(std::max({bytes, kReadBytes, held}))) {
      end = held_.size() - pos_;
      break;
    }
  }
  if (end == 0) return false;
  chunk->assign(held_.data() + pos_, end);
  pos_ += end;
  return true;
}

bool InputReader::ReadInto(size_t bytes, std::string* chunk) {
  // The start of a line left from the last read, then the input read straight into *chunk: the
  // bytes are copied once, and *chunk keeps its room from piece to piece.
  chunk->assign(held_.data() + pos_, held_.size() - pos_);
  held_.clear();
  pos_ = 0;
  size_t searched = 0;  // no line feed before it
  for (;;) {
    const size_t old = chunk->size();
    // A long line is read in growing steps, so that it costs time in proportion to its length.
    const bool more = ReadOnto(chunk, std::max(bytes, old));
    const std::string_view read(chunk->data() + searched, chunk->size() - searched);
    const size_t lf = read.rfind('\n');
    if (lf != std::string_view::npos) {
      const size_t end = searched + lf + 1;
      held_.assign(chunk->data() + end, chunk->size() - end);
      chunk->resize(end);
      return true;
    }
    searched = chunk->size();
    if (!more) return !chunk->empty();
  }
}

bool InputReader::Failed(std::FILE* err) const {
  if (error_ == 0) return false;
  PrintError(err, ReadErrorText(name_, error_));
  return true;
}

}  // namespace dravello::cli
