// The C library's streams on files the core opens: binary, not inherited by child processes, and
// named as the core names files (UTF-8 on Windows). For the command-line tool's input and output.
#ifndef DRAVELLO_BASE_FILE_STREAMS_H_
#define DRAVELLO_BASE_FILE_STREAMS_H_

#include <cstdio>
#include <string>

namespace dravello {

// Opens the file at path as a stream for reading, in binary. A folder is refused with EISDIR.
// Returns nullptr, with errno set, when the file cannot be opened. The caller closes the stream
// with std::fclose.
std::FILE* OpenReadStream(const std::string& path);

// True when stream can be written at all: it has a descriptor, open for writing. False for a
// standard output or error closed when the program started (held by
// OpenClosedStandardDescriptors on a descriptor that cannot be written) or open for reading only;
// on Windows for a stream without a handle. Whether a write succeeds (a full disk, a pipe without
// a reader) only the write tells.
bool IsWritableStream(std::FILE* stream);

// Makes standard input, output and error binary, so that CR LF and every other byte pass
// unchanged; on POSIX systems they are already.
void UseBinaryStandardStreams();

}  // namespace dravello

#endif  // DRAVELLO_BASE_FILE_STREAMS_H_
