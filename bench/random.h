// The deterministic random numbers of the generators and benchmarks: splitmix64, small, fast and
// the same on every machine (the standard library's distributions are not).
#ifndef DRAVELLO_BENCH_RANDOM_H_
#define DRAVELLO_BENCH_RANDOM_H_

#include <cstdint>

namespace dravello::bench {

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in 0..n-1, n > 0.
  uint64_t Below(uint64_t n) { return Next() % n; }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  bool Chance(double p) { return Unit() < p; }

 private:
  uint64_t state_;
};

}  // namespace dravello::bench

#endif  // DRAVELLO_BENCH_RANDOM_H_
