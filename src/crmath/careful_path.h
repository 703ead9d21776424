// SPDX-License-Identifier: MIT
// The careful path: where the fast evaluation's rounding test declines,
// each function evaluates again in double-double arithmetic with the
// tables, and rounds that where its bound allows.
//
// The careful path's error bound. Its double-double operations, with u =
// 2^-53 (Joldes, Muller and Popescu, "Tight and rigorous error bounds for
// basic building blocks of double-word arithmetic", 2017, for these very
// algorithms): add within 3u^2 + 13u^3 < 2^-104.4 of the exact sum,
// whatever the cancellation; add_d within 2u^2 = 2^-105; mul_d within
// 1.5u^2 < 2^-105.4; mul (the three-product form) within 7u^2 < 2^-103.1;
// div (three quotients, each remainder an exact difference up to a mul_d)
// within about 10u^2 < 2^-102.6; all relative. The tables (tables.h) are
// computed once by these operations from series whose truncation is below
// 2^-110; rather than bounding that long chain, the test
// Tables.EntriesAndSplitConstantsAgainstLibquadmath holds every entry to
// libquadmath: sin128, cos128, atan128, log64 and logr_l within 2^-103,
// exp2_128 within 2^-100 (its series is squared four times), inv, c24 and
// c120 within 2^-104, the three-part constants within 2^-112.
// Each careful evaluation is then a short fixed chain on top:
// - sin, cos: the reduction r = x - k pi/2 is exact up to k (PIO2_L's
//   rounding and pi/2's own 2^-160), |k| 2^-158 absolute, and two adds
//   (2 x 2^-104.4 of r); then sin(c + u) = S cos u + C sin u (or the cos
//   form) with |u| <= 1/256: the series of u are below 2^-16 of the value,
//   so their operations count for 2^-16 of theirs; two table values
//   (2 x 2^-103), two muls (2 x 2^-103.1) and an add without cancellation
//   (2^-104.4): below 2^-100.5 + |k| 2^-158 / |r| in all (2^-100 for
//   |x| < 8, where |r| >= 2^-56); the rounding test is given that bound
//   with |r| as computed, so it holds for every |x| below 2^20.
// - exp: n ln2/128 from the 160-bit ln 2 (exact products, 2^-104 of r),
//   a series of |r| <= 2^-8 whose operations are below 2^-8 of the value,
//   the table (2^-100) and one mul and add: below 2^-99.5.
// - atan: one div (2^-102.6), the series of |v| <= 1/256, the table
//   (2^-103) and the add (2^-104.4), then pi/2 - (which at most doubles a
//   relative error, the atan being at most half of pi/2 there): 2^-100.
// - acos: the quotient and square root (2^-102), atan (2^-100), times 2.
// - pow: log b (table, series, e ln 2: 2^-101 of log b) times y, then
//   exp: its error plus |y log b| times the log's, below 2^-99 here.
// - pow for large |y log b|: the log's 2^-101 becomes |z| 2^-101 of the
//   power (z = y log b), which the rounding test adds.
// A rounding test with these bounds (EPS_DD) settles all but the values
// within them of a midpoint between two doubles; those go to the last
// resort, multiword.h (among the published worst cases,
// exp(0x1.3ee2368bc0548p+0), 2^-102.4 from a midpoint, and
// acos(0x1.4182199998587p-1), 2^-107.2).
//
// The careful paths of atan, atan2, acos, exp and pow are functions of
// their own ([[gnu::noinline]]), called only where the fast path
// declines: the fast path then needs no stack frame (in the web build, the
// captured arguments of the last resort's lambdas would otherwise be
// stored in linear memory on every call).
#ifndef CRMATH_CAREFUL_PATH_H
#define CRMATH_CAREFUL_PATH_H

#include <cmath>

#include "crmath.h"
#include "double_double.h"
#include "fast_path.h"

namespace crmath __attribute__((visibility("hidden"))) {

// Arguments well inside the range where the words' products stay exact
// (no underflow of two_prod's error term).
inline bool moderate(double x) { return std::fabs(x) >= 0x1p-300 && std::fabs(x) <= 0x1p300; }

// The careful path's value v (times 2^scale, normal) within eps: its
// rounding where certain, else last().
template <class Last>
double decide(dd v, double eps, int scale, Last last)
{
  double r;
  if (rounds(cr_approx{v.hi, v.lo, eps, scale}, &r))
    return r;
  return last();
}

// The careful path's bound: 2^-99.5 to 2^-100 for each function (derived
// above), given with a margin for the rounding test's own
// roundings (|lo| is at most 2^-53 |hi| there).
constexpr double EPS_DD = 0x1p-98;

}  // namespace crmath

#endif
