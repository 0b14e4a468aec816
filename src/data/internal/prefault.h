// Touching fresh memory page by page costs one fault per page; on Linux the pages of a large new
// buffer can be made present in one call instead, which is cheaper.
#ifndef DRAVELLO_DATA_INTERNAL_PREFAULT_H_
#define DRAVELLO_DATA_INTERNAL_PREFAULT_H_

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace dravello {

// Asks the system to back [p, p + n) with writable pages now. A hint: does nothing where the
// system cannot, and the memory is usable either way.
inline void PrefaultForWrite(void* p, size_t n) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  if (n < (size_t{1} << 20)) return;  // small buffers are not worth a system call
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + n) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)p;
  (void)n;
#endif
}

// Asks the system to back the whole 2 MB stretches of [p, p + n) with huge pages, for a large
// buffer that is written whole: far fewer page faults, and less to tear down at exit. A hint.
inline void AdviseHugePages(void* p, size_t n) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + n) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)n;
#endif
}

}  // namespace dravello

#endif  // DRAVELLO_DATA_INTERNAL_PREFAULT_H_
