// SPDX-License-Identifier: MIT
// Correctly rounded elementary functions in double-double arithmetic.
//
// A double-double is an unevaluated sum hi + lo with |lo| <= ulp(hi) / 2,
// about 106 bits. Each function reduces its argument to a small interval
// with exact or double-double steps, looks up the function's value at a
// nearby table point (the tables are computed once, in double-double, by
// slow series), evaluates a short series around it (the leading terms in
// double-double, the small tail in double) and rounds hi + lo once:
// hi is then the double nearest to the computed value. The error of the
// computed value stays below about 2^-100 of the result.
//
// Everything here is IEEE addition, multiplication, division and square
// root, and nearbyint/frexp/ldexp, all exact or correctly rounded in any C
// library, evaluated in the written order: the results are the same bits
// on every machine and in every build.
//
// These pieces are shared by the functions' files of this folder (in
// namespace crmath, hidden from the GDAL plugin's exported symbols); each
// file keeps its own pieces in an anonymous namespace.
#ifndef CRMATH_DOUBLE_DOUBLE_H
#define CRMATH_DOUBLE_DOUBLE_H

#include <cmath>

namespace crmath __attribute__((visibility("hidden"))) {

struct dd {
  double hi, lo;
};

// s + e = a + b exactly.
inline dd two_sum(double a, double b)
{
  double s = a + b;
  double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}
// The same where |a| >= |b| (or a is 0).
inline dd fast_two_sum(double a, double b)
{
  double s = a + b;
  return {s, b - (s - a)};
}
// Dekker's product: p + e = a * b exactly (for |a|, |b| below 2^995).
inline dd two_prod(double a, double b)
{
  constexpr double split = 134217729.0;  // 2^27 + 1
  double p = a * b;
  double ca = split * a, cb = split * b;
  double ah = ca - (ca - a), al = a - ah;
  double bh = cb - (cb - b), bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

inline dd add(dd a, dd b)
{
  dd s = two_sum(a.hi, b.hi);
  dd t = two_sum(a.lo, b.lo);
  s.lo += t.hi;
  s = fast_two_sum(s.hi, s.lo);
  s.lo += t.lo;
  return fast_two_sum(s.hi, s.lo);
}
inline dd neg(dd a) { return {-a.hi, -a.lo}; }
inline dd sub(dd a, dd b) { return add(a, neg(b)); }
inline dd add_d(dd a, double b)
{
  dd s = two_sum(a.hi, b);
  s.lo += a.lo;
  return fast_two_sum(s.hi, s.lo);
}
inline dd mul(dd a, dd b)
{
  dd p = two_prod(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return fast_two_sum(p.hi, p.lo);
}
inline dd mul_d(dd a, double b)
{
  dd p = two_prod(a.hi, b);
  p.lo += a.lo * b;
  return fast_two_sum(p.hi, p.lo);
}
inline dd div(dd a, dd b)
{
  double q1 = a.hi / b.hi;
  dd r = sub(a, mul_d(b, q1));
  double q2 = r.hi / b.hi;
  r = sub(r, mul_d(b, q2));
  double q3 = r.hi / b.hi;
  return add_d(fast_two_sum(q1, q2), q3);
}
inline dd dbl(double a) { return {a, 0}; }
inline dd sqrt_dd(dd a)
{
  if (a.hi <= 0)
    return {0, 0};
  double s = std::sqrt(a.hi);
  dd r = sub(a, two_prod(s, s));
  return fast_two_sum(s, r.hi / (2 * s));
}
inline double round_dd(dd a) { return a.hi + a.lo; }
// The integer nearest to v (ties to even), for |v| below 2^51: adding and
// subtracting 1.5 * 2^52 rounds away the fraction. (std::nearbyint gives
// the same, but keeps the floating-point flags, which costs more than the
// rest of a function here.)
inline double round_int(double v)
{
  constexpr double shifter = 0x1.8p52;
  return (v + shifter) - shifter;
}

// pi / 2, pi and ln 2 in three parts each (exact to about 160 bits).
constexpr double PIO2_H = 0x1.921fb54442d18p+0, PIO2_M = 0x1.1a62633145c07p-54, PIO2_L = -0x1.f1976b7ed8fbcp-110;
constexpr dd PIO2 = {PIO2_H, PIO2_M};
constexpr dd PI = {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};
constexpr double LN2_H = 0x1.62e42fefa39efp-1, LN2_M = 0x1.abc9e3b39803fp-56, LN2_L = 0x1.7b57a079a1934p-111;
constexpr dd LN2 = {LN2_H, LN2_M};

}  // namespace crmath

#endif
