// The end of a generator's output, shared by the generators.
#ifndef DRAVELLO_BENCH_GEN_OUTPUT_H_
#define DRAVELLO_BENCH_GEN_OUTPUT_H_

#include <cstdio>
#include <string>

namespace dravello::bench {

// Flushes file, closes it unless it is stdout, and reports a write failure under name.
// Returns the generator's exit status: 0, or 1 after a failed write.
inline int FinishOutput(std::FILE* file, const std::string& name) {
  bool failed = std::ferror(file) != 0 || std::fflush(file) != 0;
  if (file != stdout && std::fclose(file) != 0) failed = true;
  if (failed) {
    std::perror(name.c_str());
    return 1;
  }
  return 0;
}

// Writes buffer to file once it holds a megabyte or more, and empties it: the generators build
// their text in a buffer that they hand on in pieces of about that size.
inline void WriteWhenFull(std::FILE* file, std::string* buffer) {
  if (buffer->size() < (size_t{1} << 20)) return;
  std::fwrite(buffer->data(), 1, buffer->size(), file);
  buffer->clear();
}

// Writes what buffer still holds, then FinishOutput(file, name).
inline int FinishOutput(std::FILE* file, const std::string& buffer, const std::string& name) {
  std::fwrite(buffer.data(), 1, buffer.size(), file);
  return FinishOutput(file, name);
}

}  // namespace dravello::bench

#endif  // DRAVELLO_BENCH_GEN_OUTPUT_H_
