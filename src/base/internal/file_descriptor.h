// A file descriptor closed when it goes out of scope. Internal to the core's file readers.
#ifndef DRAVELLO_BASE_INTERNAL_FILE_DESCRIPTOR_H_
#define DRAVELLO_BASE_INTERNAL_FILE_DESCRIPTOR_H_

#include "base/internal/platform.h"

namespace dravello {

// Owns fd (may be -1, owning nothing) and closes it on destruction.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) platform::Close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace dravello

#endif  // DRAVELLO_BASE_INTERNAL_FILE_DESCRIPTOR_H_
