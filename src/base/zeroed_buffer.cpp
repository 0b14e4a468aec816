#include "base/zeroed_buffer.h"

#include <cstdlib>
#include <new>

#include "base/huge_page.h"
#include "base/internal/platform.h"

namespace dravello {

void ZeroedBlock::Free::operator()(void* p) const {
  std::free(p);
}

ZeroedBlock::ZeroedBlock(size_t bytes) : size_(bytes) {
  if (bytes == 0) return;
  // Large blocks come straight from the system, zeroed, their pages present only once touched;
  // one huge page more lets the array start on a boundary.
  const bool large = bytes >= kHugePageSize;
  const size_t whole = large ? (bytes + kHugePageSize - 1) & ~(kHugePageSize - 1) : bytes;
  raw_.reset(std::calloc(large ? whole + kHugePageSize : bytes, 1));
  if (!raw_) throw std::bad_alloc();
  const uintptr_t at = reinterpret_cast<uintptr_t>(raw_.get());
  data_ = reinterpret_cast<char*>(large ? (at + kHugePageSize - 1) & ~(kHugePageSize - 1) : at);
  if (large) platform::AdviseHugePages(data_, whole);
}

void ZeroedBlock::Prefault() {
  platform::PrefaultForWrite(data_, size_);
}

}  // namespace dravello
