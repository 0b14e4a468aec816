// Zero-filled arrays from the system, and the touching of their pages by parts.
#include "base/zeroed_buffer.h"

#include <cstdint>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace dravello {
namespace {

uint32_t ValueAt(size_t i) {
  return static_cast<uint32_t>(i * 2654435761u) | 0x01010101u;  // no zero byte
}

// Touching a part writes to every page of it, and may run while other threads use the buffer:
// it must leave each element as it was.
TEST(ZeroedBufferTest, IsZeroAndTouchingItsPartsKeepsEveryValue) {
  struct Case {
    size_t elements;
    size_t parts;
  };
  for (const Case c : {Case{1000, 1}, Case{1000, 3}, Case{(size_t{5} << 20) / 4, 1},
                       Case{(size_t{5} << 20) / 4, 7}}) {
    SCOPED_TRACE(::testing::Message() << c.elements << " elements, " << c.parts << " parts");
    ZeroedBuffer<uint32_t> buffer(c.elements * sizeof(uint32_t));
    ASSERT_EQ(buffer.size(), c.elements);
    for (size_t i = 0; i < c.elements; ++i) {
      ASSERT_EQ(buffer[i], 0u) << i;
      buffer[i] = ValueAt(i);
    }
    std::vector<std::thread> threads;
    for (size_t part = 0; part < c.parts; ++part)
      threads.emplace_back([&buffer, part, &c] { buffer.TouchPart(part, c.parts); });
    for (std::thread& t : threads)
      t.join();
    for (size_t i = 0; i < c.elements; ++i)
      ASSERT_EQ(buffer[i], ValueAt(i)) << i;
  }
}

}  // namespace
}  // namespace dravello
