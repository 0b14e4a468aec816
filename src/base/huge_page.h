// The size of the pages that back large arrays where the system has them.
#ifndef DRAVELLO_BASE_HUGE_PAGE_H_
#define DRAVELLO_BASE_HUGE_PAGE_H_

#include <cstddef>

namespace dravello {

// A huge page: 2 MB on the x86-64 and ARM64 systems the program runs on. Arrays of this size or
// more start on such a boundary, so that huge pages can back all of them (AdviseHugePages).
inline constexpr size_t kHugePageSize = size_t{2} << 20;

}  // namespace dravello

#endif  // DRAVELLO_BASE_HUGE_PAGE_H_
