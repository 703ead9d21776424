// SPDX-License-Identifier: MIT
// What atan and atan2 (atan.cpp) and acos (acos.cpp) share: the fast
// paths' atan of a reduced argument and its sum with pi / 2 or pi, and
// the careful path's atan of a double-double.
#ifndef CRMATH_ATAN_CORE_H
#define CRMATH_ATAN_CORE_H

#include <cmath>

#include "double_double.h"
#include "fast_path.h"
#include "tables.h"

namespace crmath __attribute__((visibility("hidden"))) {

// atan of ah + al, 0 <= ah <= 1, |al| <= 2^-51 ah, as hi + lo within
// 2^-64 (relative). The Taylor series at c = j / 128, d = ah - c exact
// (Sterbenz), |d| <= 2^-8:
//   atan(c + d) = A + G d + d^2 P(d),  P = a2 + a3 d + ... + a9 d^7,
// A = atan c and G = 1 / (1 + c^2) in double-double, a2..a9 rounded from
// double-double (their recurrence is in tables.cpp). The coefficients of
// 1 / (1 + x^2) at c are below 1 (its poles lie at distance >= 1), so the
// terms from d^10 on are below 2^-83, 2^-75 of the value. al adds
// (G + 2 a2 d) al, the derivative's first two terms (the rest is below
// 2^-16 al). G d is G1 dh, exact, plus G1 dl + G2 d, below 2^-34; the
// leading sum is exact (A >= 2^-7 > |G1 dh|, or A = 0). d^2 P is below
// 2^-15 of the value (at j = 1, where d^2 a2 = d^2 c / (1 + c^2)^2 and
// atan(c + d) >= c / 2); P's and the bracket's rounded operations and
// coefficients, ten of 2^-53 of 2^-15 in all, give 2^-64.7; with the
// tables: below 2^-64.
CR_FAST void atan_core(double ah, double al, double* hi, double* lo)
{
  const tables& t = tab();
  double jd = round_int(ah * 128);
  int j = static_cast<int>(jd);
  double d = ah - jd * (1.0 / 128), dh, dl;
  split_small(d, &dh, &dl);
  const double* k = t.atan_dk[j];
  // Estrin's scheme: the same terms, a shorter chain of operations.
  double d2 = d * d;
  double P = ((k[0] + d * k[1]) + d2 * (k[2] + d * k[3])) + d2 * d2 * ((k[4] + d * k[5]) + d2 * (k[6] + d * k[7]));
  dd A = t.atan128[j];
  head G = t.atan_d1[j];
  dd s = fast_two_sum(A.hi, G.x1 * dh);
  *hi = s.hi;
  *lo = s.lo + (A.lo + ((G.x1 * dl + G.x2 * d) + ((G.x1 + 2 * k[0] * d) * al + d2 * P)));
}

// base - atan(ah + al) (minus false: base + atan) as hi + lo, where base
// (pi / 2 or pi, in double-double within 2^-107) is at least twice the
// atan: the relative error is at most that of the atan.
CR_FAST void atan_from(dd base, bool minus, double ah, double al, double* hi, double* lo)
{
  double h, l;
  atan_core(ah, al, &h, &l);
  if (minus) {
    h = -h;
    l = -l;
  }
  dd s = two_sum(base.hi, h);
  *hi = s.hi;
  *lo = s.lo + (base.lo + l);
}

// atan of a double-double a >= 0 (atan.cpp).
dd atan_dd(dd a);

}  // namespace crmath

#endif
