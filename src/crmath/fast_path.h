// SPDX-License-Identifier: MIT
// ---------------------------------------------------------------------
// The fast paths. Each first evaluation computes the function's value as
// hi + lo in plain double arithmetic, the leading terms exactly (two_sum,
// two_prod) and the small ones rounded, with a proven bound on the
// relative error of hi + lo (each function's comment shows it). The
// rounding test then decides: when hi + lo - eps |hi| and hi + lo + eps
// |hi| round to the same double, so does the exact value in between, and
// that double is the correctly rounded result. Otherwise (about 1 call in
// 500 for these bounds) the careful path (careful_path.h) decides.
//
// The test's own operations round, too: e = eps |hi| and lo -+ e are off
// by at most 2^-52 (eps + |lo / hi|) relative to |hi|. So each eps passed
// is the error bound plus a margin above that (|lo / hi| stays below
// 2^-14 in every evaluation here): then the rounded ends still enclose
// the exact value, and rounding is monotonic.
#ifndef CRMATH_FAST_PATH_H
#define CRMATH_FAST_PATH_H

#include <cmath>
#include <cstdint>
#include <cstring>

#include "crmath.h"
#include "double_double.h"

namespace crmath __attribute__((visibility("hidden"))) {

// The fast paths' pieces are inlined into each public function, in every
// build: clang for wasm32 otherwise keeps several as calls of their own,
// which cost the web build about an eighth of its conversion time. The
// operations and their order are the same either way.
#define CR_FAST [[gnu::always_inline]] inline

// 2^k for k in [-1022, 1023].
CR_FAST double pow2(int k)
{
  uint64_t b = static_cast<uint64_t>(k + 1023) << 52;
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

// u = uh + ul for |u| <= 2^-8: uh a multiple of 2^-35 (27 bits), ul
// exact (below 2^-36).
CR_FAST void split_small(double u, double* uh, double* ul)
{
  constexpr double shifter = 0x1.8p17;
  *uh = (u + shifter) - shifter;
  *ul = u - *uh;
}

CR_FAST bool rounds(const cr_approx& a, double* r)
{
  double e = a.eps * std::fabs(a.hi);
  double lo = a.hi + (a.lo - e), hi = a.hi + (a.lo + e);
  if (lo != hi)
    return false;
  *r = lo * pow2(a.scale);  // exact: the result is normal
  return true;
}

// pi / 2 in three parts of 33, 33 and 53 bits: k P1 and k P2 are exact for
// |k| < 2^20, and P1 + P2 + P3 is pi / 2 within 2^-122.
constexpr double P1 = 0x1.921fb544p+0, P2 = 0x1.0b4611a6p-34, P3 = 0x1.3198a2e037073p-69;
// ln 2 / 128 in two parts, the first of 34 bits (n L1 exact for |n| <
// 2^19), the sum within 2^-96 of ln 2 / 128; ln 2 in two parts, the first
// of 42 bits (e LN2_1 exact for |e| < 2^11), within 2^-95.
constexpr double L1 = 0x1.62e42fef8p-8, L2 = 0x1.1cf79abc9e3b4p-43, INV_L = 0x1.71547652b82fep+7;
constexpr double LN2_1 = 0x1.62e42fefa38p-1, LN2_2 = 0x1.ef35793c7673p-45;

// Bounds passed to the rounding test: the error bound of the evaluation
// in its file (2^-64 for sin, cos and atan, 2^-66 for exp) plus the margin.
constexpr double EPS_TRIG = 0x1p-63, EPS_EXP = 0x1p-65;
// The same for the short series: sin and cos of small angles (error
// below 2^-66.3), acos next to 1 (below 2^-69.3), each with the margin.
constexpr double EPS_SMALL = 0x1p-65, EPS_ACOS1 = 0x1p-68;

// A pair of doubles, for the evaluations of two arguments at once
// (pow_near1_x2, atan_x2).
typedef double v2d __attribute__((vector_size(16)));

}  // namespace crmath

#endif
