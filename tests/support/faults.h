// Faults a test can make without root or mounts: a full disk (the file size limit, with SIGXFSZ
// ignored, so that the write that crosses it fails with EFBIG), a folder the process may not
// write to, and a child process that cannot run away. On Windows only the full disk, through the
// platform layer's write limit: the others need fork, resource limits or a change of user.
#ifndef DRAVELLO_TESTS_SUPPORT_FAULTS_H_
#define DRAVELLO_TESTS_SUPPORT_FAULTS_H_

#if !defined(_WIN32)
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstddef>
#include <functional>

#include "base/internal/platform.h"

namespace dravello::testing {

#if defined(_WIN32)

// The disk is full at bytes per file for the life of the object: a write through the platform
// layer that crosses it writes what fits and then fails with EFBIG.
class FullDiskAt {
 public:
  explicit FullDiskAt(size_t bytes) {
    platform::SetWriteLimitForTesting(static_cast<int64_t>(bytes), EFBIG);
  }
  ~FullDiskAt() { platform::SetWriteLimitForTesting(-1, 0); }
  FullDiskAt(const FullDiskAt&) = delete;
  FullDiskAt& operator=(const FullDiskAt&) = delete;
};

#else

// For a forked child: files may grow to bytes, and a write across that fails with EFBIG.
// Both settings are kept across exec.
inline void LimitFileSize(size_t bytes) {
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  setrlimit(RLIMIT_FSIZE, &limit);
}

// The disk is full at bytes per file for the life of the object; the limit and the signal are
// as they were afterwards. Only the soft limit changes, so it can be raised again.
class FullDiskAt {
 public:
  explicit FullDiskAt(size_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_limit_);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old_limit_;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FullDiskAt() {
    setrlimit(RLIMIT_FSIZE, &old_limit_);
    signal(SIGXFSZ, old_handler_);
  }
  FullDiskAt(const FullDiskAt&) = delete;
  FullDiskAt& operator=(const FullDiskAt&) = delete;

 private:
  struct rlimit old_limit_;
  sighandler_t old_handler_;
};

// For a forked child: a process running as root becomes the user "nobody", so that folder
// permissions apply to it. False when they would not apply.
inline bool GiveUpRoot() {
  if (geteuid() != 0) return true;
  constexpr gid_t kNobodyGroup = 65534;
  constexpr uid_t kNobody = 65534;
  return setgroups(0, nullptr) == 0 && setgid(kNobodyGroup) == 0 && setuid(kNobody) == 0 &&
         geteuid() != 0;
}

#if defined(__SANITIZE_ADDRESS__)
#define DRAVELLO_TESTS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRAVELLO_TESTS_ASAN 1
#endif
#endif

// Runs body in a forked child that SIGALRM ends after `seconds`; where no sanitizer needs the
// address space, the child may not use more than 4 GB of it, so that a reader that never stops
// fails fast instead of filling the machine's memory. Returns the child's exit status (body's
// result), or 128 + the signal that ended it.
inline int RunBounded(const std::function<int()>& body, unsigned seconds) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(seconds);
#if !defined(DRAVELLO_TESTS_ASAN)
    const struct rlimit memory = {rlim_t{4} << 30, rlim_t{4} << 30};
    setrlimit(RLIMIT_AS, &memory);
#endif
    int status = 125;
    try {
      status = body();
    } catch (...) {
      status = 124;
    }
    _exit(status);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

#endif  // _WIN32

}  // namespace dravello::testing

#endif  // DRAVELLO_TESTS_SUPPORT_FAULTS_H_
