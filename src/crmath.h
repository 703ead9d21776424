// SPDX-License-Identifier: MIT
// The elementary functions of the geodesy, correctly rounded: each returns
// the double nearest to the exact value (ties to even), computed from
// IEEE additions, multiplications and divisions alone, in double-double
// arithmetic (about 100 bits) and rounded once at the end.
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
// lies within about 2^-100 (relative) of the midpoint between two
// doubles, which no input of the programs comes near; even then both
// builds return the same double, as the same operations run in the same
// order (the build forbids contracting them into fused multiply-adds).
//
// Domains: what the geodesy passes, and more: sin and cos for |x| below
// 2^20, exp for results that are normal doubles, pow for b > 0 (and
// special operands) with |y log b| below 700. Outside these the results
// are still the same in every build, but may be off by more than rounding.
#ifndef CRMATH_H
#define CRMATH_H

double cr_sin(double x);
double cr_cos(double x);
double cr_atan(double x);
double cr_atan2(double y, double x);
double cr_acos(double x);
double cr_exp(double x);
double cr_pow(double b, double y);

#endif
