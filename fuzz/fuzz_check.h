// CHECK for the fuzz targets: a failed invariant aborts, which libFuzzer reports with its input.
#ifndef DRAVELLO_FUZZ_FUZZ_CHECK_H_
#define DRAVELLO_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

#define CHECK(condition)                                                                 \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

#endif  // DRAVELLO_FUZZ_FUZZ_CHECK_H_
