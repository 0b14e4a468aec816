// A file descriptor closed when it goes out of scope. Internal to the core's file readers.
#ifndef DRAVELLO_DATA_INTERNAL_FILE_DESCRIPTOR_H_
#define DRAVELLO_DATA_INTERNAL_FILE_DESCRIPTOR_H_

#include "data/internal/platform.h"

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

#endif  // DRAVELLO_DATA_INTERNAL_FILE_DESCRIPTOR_H_
