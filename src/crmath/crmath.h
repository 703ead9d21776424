// SPDX-License-Identifier: MIT
// The elementary functions of the geodesy, correctly rounded: each returns
// the double nearest to the exact value (ties to even), computed from
// IEEE additions, multiplications and divisions alone: first in plain
// double arithmetic with a proven error bound, which settles the rounding
// of all but about 2 calls in 1,000; for those in double-double
// arithmetic (about 100 bits), again with a bound and a rounding test;
// and where even that cannot decide (one careful evaluation in about
// 2^44, one call in 2^54), in multi-word arithmetic of about 260 bits.
//
// Why not <cmath>: the documents print positions, bearings and distances
// digit for digit, and C libraries differ in the last bit of sin, cos,
// atan, atan2, acos, exp and pow (glibc even by processor: its versions
// for processors with and without FMA differ), so the same program built
// against two libraries (the native build on glibc, the web build on
// wasi-libc) or run on two machines would write different documents. The
// correctly rounded value is one value, whatever the library or machine.
//
// The result is the correctly rounded one except where the exact value
// lies within 2^-150 (relative) of the midpoint between two doubles
// without being it, which the published searches of worst cases rule out
// for sin, cos, exp, atan and acos; exact midpoints (pow) round to even.
// Whatever the argument, both builds return the same double, as the same
// operations run in the same order (the build forbids contracting them
// into fused multiply-adds).
//
// Domains: what the geodesy passes, and more: sin and cos for |x| below
// 2^20, exp for results that are normal doubles, pow for b > 0 (and
// special operands) with |y log b| below 700. Outside these the results
// are still the same in every build, but may be off by more than rounding.
#ifndef CRMATH_H
#define CRMATH_H

#include <cfloat>

// What the results rest on, refused where the build breaks it: the error
// terms of the exact sums and products (s + e = a + b, p + e = a b) are
// exact only when each operation is one IEEE double operation, rounded to
// double, in the written order.
#if defined(__FAST_MATH__)
#error "crmath needs IEEE double arithmetic as written: -ffast-math (or -Ofast) lets the compiler reassociate sums and drop the exact error terms of the double-double arithmetic, so results are no longer correctly rounded and the documents' digits would differ between builds; build without it"
#endif
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "crmath needs every double operation rounded to double (FLT_EVAL_METHOD 0, as with SSE2 and WebAssembly): excess precision (the x87 unit, FLT_EVAL_METHOD 2) makes the error terms of the exact sums and products wrong and rounds twice, so the documents' digits would differ between builds; build with -msse2 -mfpmath=sse"
#endif

double cr_sin(double x);
double cr_cos(double x);
// sin x and cos x at once, the same bits as cr_sin and cr_cos: where both
// take the same first evaluation, its shared terms are computed once.
void cr_sincos(double x, double* s, double* c);
double cr_atan(double x);
double cr_atan2(double y, double x);
double cr_acos(double x);
double cr_exp(double x);
double cr_pow(double b, double y);
// b[0]^y and b[1]^y into r[0] and r[1], the same bits as cr_pow: where
// both bases lie next to 1 (as the Mercator iteration's), the two are
// evaluated together.
void cr_pow2(const double* b, double y, double* r);
// atan x[0] and atan x[1] into r[0] and r[1], the same bits as cr_atan:
// where both lie in (0, 1] (as the Mercator iteration's), together.
void cr_atan_x2(const double* x, double* r);

// The first, fast evaluation of each function (for the tests): the value
// as (hi + lo) 2^scale with a bound eps on its relative error, the
// rounding test's margin included. False where that evaluation declines
// the argument; cr_rounds is false where the rounding is not certain
// (and sets r to the correctly rounded result where it is). In both cases
// the function's careful path decides.
struct cr_approx {
  double hi, lo, eps;
  int scale;
};
bool cr_sin_approx(double x, cr_approx* a);
bool cr_cos_approx(double x, cr_approx* a);
bool cr_atan_approx(double x, cr_approx* a);
bool cr_atan2_approx(double y, double x, cr_approx* a);
bool cr_acos_approx(double x, cr_approx* a);
bool cr_exp_approx(double x, cr_approx* a);
bool cr_pow_approx(double b, double y, cr_approx* a);
// cr_pow2's evaluation of both lanes together, a[0] and a[1]; false where
// it declines the pair (a base not next to 1).
bool cr_pow2_approx(const double* b, double y, cr_approx* a);
// The same for cr_atan_x2 (false where an argument is outside (0, 1]).
bool cr_atan_x2_approx(const double* x, cr_approx* a);
bool cr_rounds(const cr_approx* a, double* r);

// The tables and the split constants, for the tests that hold them against
// an independent computation: entry j of the named table (or j = 0 of a
// constant) as parts[0] + parts[1] + parts[2] (unused parts 0); false
// where there is no such entry. The names are those of the sources: the
// tables' in tables.h, the constants' in double_double.h and fast_path.h.
bool cr_table_entry(const char* name, int j, double* parts);

// The last resort alone (for the tests): the named function ("sin",
// "cos", "exp", "atan", "acos", "atan2" of y = x and x = y2, "pow" of b =
// x and y2) evaluated in multi-word arithmetic (about 260 bits), rounded
// to r; false where its own rounding test could not decide (r is then the
// rounding, ties to even, of the midpoint the value lies at) or the name
// is unknown. Arguments as the geodesy passes them: finite, nonzero, |x|
// below 2^20 for sin and cos, |x| < 1 for acos, b > 0, the result normal.
bool cr_last_resort(const char* name, double x, double y2, double* r);

#endif
