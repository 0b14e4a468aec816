#include "data/display_list.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "data/errors.h"

namespace dravello {

std::string ReadFileBytes(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) throw FileOpenError(path, std::strerror(errno));
  struct stat info;
  if (fstat(fileno(file.get()), &info) != 0) throw FileOpenError(path, std::strerror(errno));
  if (S_ISDIR(info.st_mode)) throw FileOpenError(path, std::strerror(EISDIR));

  std::string bytes;
  if (S_ISREG(info.st_mode) && info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
  char chunk[1 << 16];
  for (;;) {
    const size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
    bytes.append(chunk, n);
    if (n < sizeof chunk) break;
  }
  if (std::ferror(file.get())) throw FileOpenError(path, std::strerror(errno));
  return bytes;
}

void PlainDisplayList::Clear() {
  text_.clear();
  text_.shrink_to_fit();
  begin_.clear();
  begin_.shrink_to_fit();
  length_.clear();
  length_.shrink_to_fit();
}

void PlainDisplayList::SetText(std::string_view text) {
  std::string copy(text);  // text may view our own buffer
  Clear();
  text_ = std::move(copy);
  ForEachLine(text_, [this](size_t begin, size_t end) {
    begin_.push_back(begin);
    length_.push_back(static_cast<uint32_t>(end - begin));
  });
}

void PlainDisplayList::LoadFromFile(const std::string& path) {
  Clear();
  std::string bytes = ReadFileBytes(path);
  text_ = std::move(bytes);
  ForEachLine(text_, [this](size_t begin, size_t end) {
    begin_.push_back(begin);
    length_.push_back(static_cast<uint32_t>(end - begin));
  });
}

void PlainDisplayList::Add(std::string_view line) {
  begin_.push_back(text_.size());
  length_.push_back(static_cast<uint32_t>(line.size()));
  text_.append(line.data(), line.size());
}

std::string PlainDisplayList::Text() const {
  std::string out;
  size_t total = 0;
  for (const uint32_t n : length_)
    total += n + 2;
  out.reserve(total);
  for (size_t i = 0; i < begin_.size(); ++i) {
    out.append(Line(i));
    out.append("\r\n");
  }
  return out;
}

}  // namespace dravello
