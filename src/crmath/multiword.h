// SPDX-License-Identifier: MIT
// ---------------------------------------------------------------------
// The last resort. Where even the careful path's rounding test cannot
// decide (the exact value within about 2^-98 of a midpoint between two
// doubles: two among the published worst cases, no argument the geodesy
// has met), the function is evaluated once more in multi-word arithmetic:
// Shewchuk's expansions (J. R. Shewchuk, "Adaptive precision floating-
// point arithmetic and fast robust geometric predicates", 1997), values
// held as sums of nonoverlapping doubles, whose sums and products are
// formed exactly (two_sum, two_prod) and then compressed and cut to their
// five largest words, about 260 bits. It is slow (tens of microseconds a
// call) and taken by one careful evaluation in about 2^44; it is IEEE
// additions and multiplications in the written order, the same bits in
// every build.
//
// Its error bound: each operation's cut costs below 2^-250 of its result
// (compressed words decrease by at least 2^-52 each); the series run until
// their terms fall below 2^-270 of the sum; the reductions use pi/2 and
// ln 2 computed here to the same 260 bits, so x - k pi/2 is off by |k|
// 2^-258 (below 2^-180 of r for |x| < 2^20, where |r| > 2^-60), and exp's
// ten squarings multiply its error by 2^10. Every function stays within
// 2^-170 of its value; the rounding test is given 2^-150. Should even that
// not decide, the exact value lies within 2^-150 of a midpoint: the
// published searches of all doubles show no such argument for exp, sin,
// cos, atan and acos (the nearest are about 2^-120 away), while pow meets
// exact midpoints (b^2 with b of 27 bits); there the value is taken to be
// the midpoint and rounded to even.
#ifndef CRMATH_MULTIWORD_H
#define CRMATH_MULTIWORD_H

#include "double_double.h"

namespace crmath __attribute__((visibility("hidden"))) {

constexpr int MPW = 5;  // words kept
constexpr double EPS_MP = 0x1p-150;
struct mp {
  double w[MPW];  // increasing in magnitude, nonoverlapping: the largest last
  int n;
};

// The arithmetic of these values: each result exact up to the cut.
mp mp_d(double a);
mp mp_dd(dd a);
mp mp_neg(mp a);
mp mp_add(const mp& a, const mp& b);
mp mp_sub(const mp& a, const mp& b);
mp mp_mul(const mp& a, const mp& b);
mp mp_mul_d(const mp& a, double b);
mp mp_div(const mp& a, const mp& b);
mp mp_sqrt(const mp& a);

// pi / 2, pi and ln 2 to the same 260 bits, made on first use.
struct mp_constants {
  mp pio2, pi, ln2;
  mp_constants();
};
const mp_constants& mpc();

// The functions in these words (multiword.cpp gives each one's range).
mp mp_atan(mp a);
mp mp_exp(const mp& z, int* scale);
mp mp_log(double b);
mp mp_sincos(double x, bool want_cos);

bool mp_round(const mp& v, double eps, int scale, double* r);
double mp_result(const mp& v, int scale = 0);

}  // namespace crmath

#endif
