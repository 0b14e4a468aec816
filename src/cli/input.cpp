#include "cli/input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/output.h"
#include "data/display_list.h"
#include "data/errors.h"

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

}  // namespace dravello::cli
