// SPDX-License-Identifier: MIT
// What the tests of the correctly rounded functions share: their
// reference is the 113-bit value of GCC's libquadmath rounded to double
// (its own error, below one unit of its last bit, decides nothing unless
// the exact value lies within 2^-112 of a midpoint), and their arguments
// are drawn by one small generator, the same sequence in every run.
#ifndef TEST_CRMATH_H
#define TEST_CRMATH_H

#include <cstdint>
#include <cstring>

inline uint64_t bits(double v)
{
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

struct rng {
  uint64_t s = 88172645463325252ull;
  double unit()  // [0, 1)
  {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<double>(s >> 11) * 0x1p-53;
  }
  double in(double lo, double hi) { return lo + (hi - lo) * unit(); }
};

constexpr double DEG = 0.017453292519943295;
constexpr int N = 100000;

#endif
