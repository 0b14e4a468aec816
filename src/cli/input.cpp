#include "cli/input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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

}  // namespace dravello::cli
