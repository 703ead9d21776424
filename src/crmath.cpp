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
#include "crmath.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace {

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

// Taylor series of sin and cos at a (|a| < 1), to below 2^-110; for the
// tables only.
dd sin_series(dd a)
{
  dd a2 = mul(a, a), term = a, sum = a;
  for (int n = 3; n < 40; n += 2) {
    term = div(mul(term, a2), dbl(-static_cast<double>((n - 1) * n)));
    sum = add(sum, term);
  }
  return sum;
}
dd cos_series(dd a)
{
  dd a2 = mul(a, a), term = dbl(1), sum = dbl(1);
  for (int n = 2; n < 40; n += 2) {
    term = div(mul(term, a2), dbl(-static_cast<double>((n - 1) * n)));
    sum = add(sum, term);
  }
  return sum;
}
// exp(a) for |a| < 1: the series at a / 16, squared four times.
dd exp_series(dd a)
{
  dd x = mul_d(a, 1.0 / 16), term = dbl(1), sum = dbl(1);
  for (int n = 1; n < 20; n++) {
    term = div(mul(term, x), dbl(n));
    sum = add(sum, term);
  }
  for (int i = 0; i < 4; i++)
    sum = mul(sum, sum);
  return sum;
}
// atanh series: log(c) = 2 atanh((c - 1) / (c + 1)), for c in [0.7, 1.45].
dd log_series(double c)
{
  dd s = div(two_sum(c, -1), two_sum(c, 1)), s2 = mul(s, s), pw = s, sum = s;
  for (int n = 3; n < 80; n += 2) {
    pw = mul(pw, s2);
    sum = add(sum, div(pw, dbl(n)));
  }
  return mul_d(sum, 2);
}
// atan(c) for c in [0, 1]: halve the angle three times
// (atan c = 2 atan(c / (1 + sqrt(1 + c^2)))), then the series.
dd atan_series(double c)
{
  dd x = dbl(c);
  for (int i = 0; i < 3; i++)
    x = div(x, add_d(sqrt_dd(add_d(mul(x, x), 1)), 1));
  dd x2 = mul(x, x), pw = x, sum = x;
  for (int n = 3; n < 60; n += 2) {
    pw = mul(pw, x2);
    dd t = div(pw, dbl(n));
    sum = (n & 2) ? sub(sum, t) : add(sum, t);
  }
  return mul_d(sum, 8);
}

// The first index of the fast logarithm's table: round(128 m) for m in
// [sqrt(1/2), sqrt(2)) is 91 to 181.
constexpr int LOGR_J0 = 90;

// Dekker's split: a = h + l, h of 26 bits, l exact.
inline void split26(double a, double* h, double* l)
{
  double c = 134217729.0 * a;
  *h = c - (c - a);
  *l = a - *h;
}
// A table value's multiplier for exact products: x = x1 + x2 within 2^-79
// x, x1 of 26 bits (its product with 27 bits is exact), x2 the rest.
struct head {
  double x1, x2;
};
inline head head_of(dd x)
{
  head h;
  split26(x.hi, &h.x1, &h.x2);
  h.x2 += x.lo;
  return h;
}

// The careful path's error bound. Its double-double operations, with u =
// 2^-53 (Joldes, Muller and Popescu, "Tight and rigorous error bounds for
// basic building blocks of double-word arithmetic", 2017, for these very
// algorithms): add within 3u^2 + 13u^3 < 2^-104.4 of the exact sum,
// whatever the cancellation; add_d within 2u^2 = 2^-105; mul_d within
// 1.5u^2 < 2^-105.4; mul (the three-product form) within 7u^2 < 2^-103.1;
// div (three quotients, each remainder an exact difference up to a mul_d)
// within about 10u^2 < 2^-102.6; all relative. The tables below are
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
// resort below (among the published worst cases, exp(0x1.3ee2368bc0548p+0),
// 2^-102.4 from a midpoint, and acos(0x1.4182199998587p-1), 2^-107.2).
struct tables {
  dd sin128[202], cos128[202];  // sin and cos of j / 128, up to 201/128 < pi/2
  head sin1[202], cos1[202];    // the same as multipliers
  dd exp2_128[128];             // 2^(j / 128)
  head exp2_1[128];
  dd log64[48];                 // log(1 + (j - 20) / 64)
  dd atan128[129];              // atan(j / 128)
  // The fast atan's Taylor series at c = j / 128: its first coefficient
  // 1 / (1 + c^2) and the coefficients of d^2 to d^9.
  head atan_d1[129];
  double atan_dk[129][8];
  // The fast log's reciprocals r, 128 / j rounded to 26 bits, and -log r,
  // j from LOGR_J0.
  double logr_r[93];
  dd logr_l[93];
  dd inv[16];               // 1 / n
  dd c24, c120;             // 1/24, 1/120
  tables()
  {
    for (int j = 0; j < 202; j++) {
      sin128[j] = sin_series(dbl(j / 128.0));
      cos128[j] = cos_series(dbl(j / 128.0));
      sin1[j] = head_of(sin128[j]);
      cos1[j] = head_of(cos128[j]);
    }
    for (int j = 0; j < 128; j++) {
      exp2_128[j] = exp_series(mul_d(LN2, j / 128.0));
      exp2_1[j] = head_of(exp2_128[j]);
    }
    for (int j = 0; j < 48; j++)
      log64[j] = log_series(1 + (j - 20) / 64.0);
    for (int j = 0; j < 129; j++) {
      double c = j / 128.0;
      atan128[j] = atan_series(c);
      // 1 / (1 + (c + d)^2) = sum g_k d^k: (D + 2 c d + d^2) sum g_k d^k = 1
      // with D = 1 + c^2 gives g_0 = 1 / D, g_1 = -2 c g_0 / D and
      // g_k = -(2 c g_(k-1) + g_(k-2)) / D; atan(c + d) = atan c + sum
      // g_k d^(k+1) / (k + 1).
      dd D = add_d(two_prod(c, c), 1), g[9];
      g[0] = div(dbl(1), D);
      g[1] = div(neg(mul_d(g[0], 2 * c)), D);
      for (int k = 2; k < 9; k++)
        g[k] = div(neg(add(mul_d(g[k - 1], 2 * c), g[k - 2])), D);
      atan_d1[j] = head_of(g[0]);
      for (int k = 1; k < 9; k++)
        atan_dk[j][k - 1] = round_dd(div(g[k], dbl(k + 1)));
    }
    for (int j = LOGR_J0; j < LOGR_J0 + 93; j++) {
      double r, rest;
      split26(128.0 / j, &r, &rest);
      logr_r[j - LOGR_J0] = r;
      logr_l[j - LOGR_J0] = neg(log_series(r));
    }
    for (int n = 1; n < 16; n++)
      inv[n] = div(dbl(1), dbl(n));
    c24 = div(dbl(1), dbl(24));
    c120 = div(dbl(1), dbl(120));
  }
};
// Made on first use (thread-safe: the GDAL plugin reads in threads).
const tables& tab()
{
  static const tables t;
  return t;
}

// x - k pi/2 for k = nearbyint(x 2/pi), in double-double; the quadrant k
// mod 4 in q. Exact products for |x| below 2^20.
dd reduce_pio2(double x, int* q)
{
  double k = round_int(x * (1 / PIO2_H));
  dd p1 = two_prod(k, PIO2_H), p2 = two_prod(k, PIO2_M);
  dd r = two_sum(x - p1.hi, -p1.lo);  // x - p1.hi is exact (Sterbenz)
  r = add(r, neg(p2));
  r = add_d(r, -k * PIO2_L);
  // k mod 4 without converting a k of any size to an integer type.
  *q = (static_cast<int>(std::fmod(k, 4)) + 4) & 3;
  return r;
}

// sin and cos of r, |r| <= pi/4 (+ a little): r = j/128 + u, |u| <= 1/256,
// sin r = sin(j/128) cos u + cos(j/128) sin u, cos r = cos(j/128) cos u -
// sin(j/128) sin u.
void sincos_reduced(dd r, dd* s, dd* c)
{
  const tables& t = tab();
  bool negr = r.hi < 0;
  if (negr)
    r = neg(r);
  int j = static_cast<int>(round_int(r.hi * 128));
  dd u = two_sum(r.hi - j / 128.0, r.lo);  // r.hi - j/128 is exact (Sterbenz)
  dd u2 = mul(u, u);
  double v = u2.hi;
  // sin u = u (1 - u^2/6 + u^4/120 - u^6 ps), cos u = 1 - u^2/2 + u^4/24 -
  // u^6 pc: the terms from u^6 on are below 2^-50 of the sum, in double.
  double ps = 1.0 / 5040 - v * (1.0 / 362880 - v * (1.0 / 39916800));
  dd sinu = mul(u, add_d(mul(u2, sub(mul(u2, add_d(t.c120, -v * ps)), t.inv[6])), 1));
  double pc = 1.0 / 720 - v * (1.0 / 40320 - v * (1.0 / 3628800));
  dd cosu = add_d(mul(u2, add_d(mul(u2, add_d(t.c24, -v * pc)), -0.5)), 1);
  dd sj = t.sin128[j], cj = t.cos128[j];
  *s = add(mul(sj, cosu), mul(cj, sinu));
  *c = sub(mul(cj, cosu), mul(sj, sinu));
  if (negr)
    *s = neg(*s);
}

// atan of a double-double a >= 0.
dd atan_dd(dd a)
{
  const tables& t = tab();
  bool inv = a.hi > 1;
  if (inv)
    a = div(dbl(1), a);
  int j = static_cast<int>(round_int(a.hi * 128));
  double c = j / 128.0;
  // atan a = atan c + atan v, v = (a - c) / (1 + a c), |v| <= 1/256.
  dd v = div(add_d(a, -c), add_d(mul_d(a, c), 1));
  dd v2 = mul(v, v);
  double w = v2.hi;
  // atan v = v (1 - v^2/3 + v^4/5 - v^6 p), p in double.
  double p = 1.0 / 7 - w * (1.0 / 9 - w * (1.0 / 11 - w * (1.0 / 13)));
  dd inner = add_d(t.inv[5], -w * p);
  dd S = add_d(mul(v2, sub(mul(v2, inner), t.inv[3])), 1);
  dd r = add(t.atan128[j], mul(v, S));
  if (inv)
    r = sub(PIO2, r);
  return r;
}

// exp of a double-double a, |a| < 709: a = (128 k + j) ln2/128 + r.
dd exp_dd(dd a, int* scale)
{
  const tables& t = tab();
  double n = round_int(a.hi * (128 / LN2_H));
  dd p1 = two_prod(n, LN2_H / 128), p2 = two_prod(n, LN2_M / 128);
  dd r = two_sum(a.hi - p1.hi, -p1.lo);
  r = add_d(r, a.lo);
  r = add(r, neg(p2));
  r = add_d(r, -n * (LN2_L / 128));
  long long nn = static_cast<long long>(n);
  int j = static_cast<int>(nn & 127);
  *scale = static_cast<int>((nn - j) / 128);
  // exp r = 1 + r + r^2/2 + r^3/6 + r^4/24 + r^5 p, |r| <= ln2/256.
  dd r2 = mul(r, r);
  double x = r.hi;
  double p =
      1.0 / 120 + x * (1.0 / 720 + x * (1.0 / 5040 + x * (1.0 / 40320 + x * (1.0 / 362880 + x * (1.0 / 3628800)))));
  dd s = add_d(t.c24, x * p);                     // 1/24 + r p
  s = add(mul(s, r), t.inv[6]);                    // 1/6 + ...
  s = add_d(mul(s, r), 0.5);                       // 1/2 + ...
  dd e = add(r, mul(r2, s));                       // expm1 r
  return add(t.exp2_128[j], mul(t.exp2_128[j], e));
}

// log of b > 0, finite, normal.
dd log_dd(double b)
{
  const tables& t = tab();
  int e;
  double m = std::frexp(b, &e);  // [0.5, 1)
  if (m < 0.70710678118654752) {
    m *= 2;
    e -= 1;
  }
  int j = static_cast<int>(round_int((m - 1) * 64));
  double c = 1 + j / 64.0;
  // log m = log c + log1p(t), t = (m - c) / c, |t| <= 1/128;
  // log1p t = 2 atanh s, s = t / (2 + t), |s| <= 1/256.
  dd d = dbl(m - c);  // exact (Sterbenz)
  dd s = div(d, add_d(dbl(m), c));
  dd s2 = mul(s, s);
  double w = s2.hi;
  double p = 1.0 / 7 + w * (1.0 / 9 + w * (1.0 / 11 + w * (1.0 / 13)));
  dd inner = add_d(t.inv[5], w * p);
  dd S = add_d(mul(s2, add(mul(s2, inner), t.inv[3])), 1);
  dd l = add(t.log64[j + 20], mul_d(mul(s, S), 2));
  if (e != 0)
    l = add(mul_d(LN2, e), add_d(l, e * LN2_L));
  return l;
}


// ---------------------------------------------------------------------
// The fast paths. Each first evaluation computes the function's value as
// hi + lo in plain double arithmetic, the leading terms exactly (two_sum,
// two_prod) and the small ones rounded, with a proven bound on the
// relative error of hi + lo (each function's comment shows it). The
// rounding test then decides: when hi + lo - eps |hi| and hi + lo + eps
// |hi| round to the same double, so does the exact value in between, and
// that double is the correctly rounded result. Otherwise (about 1 call in
// 500 for these bounds) the double-double path above decides.
//
// The test's own operations round, too: e = eps |hi| and lo -+ e are off
// by at most 2^-52 (eps + |lo / hi|) relative to |hi|. So each eps passed
// is the error bound plus a margin above that (|lo / hi| stays below
// 2^-14 in every evaluation here): then the rounded ends still enclose
// the exact value, and rounding is monotonic.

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
// below (2^-64 for sin, cos and atan, 2^-66 for exp) plus the margin.
constexpr double EPS_TRIG = 0x1p-63, EPS_EXP = 0x1p-65;
// The same for the short series below: sin and cos of small angles (error
// below 2^-66.3), acos next to 1 (below 2^-69.3), each with the margin.
constexpr double EPS_SMALL = 0x1p-65, EPS_ACOS1 = 0x1p-68;

// sin or cos of |x| < 2^-7, the angles between neighbouring positions, as
// hi + lo by their Taylor series, with v = x^2 (rounded, 2^-53):
//   cos x = 1 + v (-1/2 + v (1/24 - v / 720)),
//   sin x = x + x (v (-1/6 + v (1/120 - v / 5040))),
// the first terms left out below v^4 / 40320 < 2^-71 of the value. hi is
// exact (1, or x); lo is below 2^-15 of it (v / 2, or v / 6). lo's
// operations, with v's own rounding, are off by at most 3.02 (cos) and
// 4.02 (sin) times 2^-53 of lo, the constants' roundings by far less:
// below 2^-66.4 (cos, |lo| <= 2^-15) and 2^-67.5 (sin, |lo| <= 2^-16.5
// of x) of the value, with the series' tail below 2^-66.3. The test's
// own operations add 2^-52 (eps + 2^-15) < 2^-67.
CR_FAST void sincos_small(double x, bool want_cos, cr_approx* a)
{
  double v = x * x;
  if (want_cos)
    *a = {1, v * (-0.5 + v * (1.0 / 24 - v * (1.0 / 720))), EPS_SMALL, 0};
  else if (x == 0)
    *a = {x, x, EPS_SMALL, 0};  // -0 + -0: the rounding test keeps sin(-0) = -0
  else
    *a = {x, x * (v * (-1.0 / 6 + v * (1.0 / 120 - v * (1.0 / 5040)))), EPS_SMALL, 0};
}

// sin (want_cos false) or cos of r = rh + rl, 0 <= rh <= 201.5 / 128,
// |rl| <= 2^-52 rh, as hi + lo within 2^-64 of the value (relative).
// r = c + u + rl, c = j / 128, |u| <= 2^-8, u exact (Sterbenz); S, C the
// table's sin c and cos c (within 2^-100), su = u^2/6 - u^4/120 + u^6/5040
// and cu = u^2/2 - u^4/24 + u^6/720 (the next terms below 2^-74 of the
// value), so that
//   sin r = S + C u + [S.lo + C.lo u + (C - S u) rl - S cu - C u su]
//   cos r = C - S u + [C.lo - S.lo u - (S + C u) rl - C cu + S u su]
// with the terms left out (rl^2, rl u^2) below 2^-100. C u is C1 uh,
// exact, plus C1 ul + C2 u, each below 2^-34 (tables' heads and
// split_small); the leading sum is exact (fast_two_sum: S >= 2^-7 > |C1
// uh|, or S = 0; for cos C >= 0.07). The bracket is below 2^-15 of the
// value (sin r >= S / 2 and cos r >= C / 2 on the interval, and rh <= 1.5
// for the direct cos): its nine rounded operations and those in cu and
// su are each off by at most 2^-53 of 2^-15, 2^-64.9 in all. With the
// tables and the series: below 2^-64.
CR_FAST void sincos_core(double rh, double rl, bool want_cos, double* hi, double* lo)
{
  const tables& t = tab();
  double jd = round_int(rh * 128);  // the index, as a double for u
  int j = static_cast<int>(jd);
  double u = rh - jd * (1.0 / 128), uh, ul;
  split_small(u, &uh, &ul);
  double v = u * u;
  double su = v * (1.0 / 6 - v * (1.0 / 120 - v * (1.0 / 5040)));
  double cu = v * (0.5 - v * (1.0 / 24 - v * (1.0 / 720)));
  dd S = t.sin128[j], C = t.cos128[j];
  if (!want_cos) {
    head c = t.cos1[j];
    dd s = fast_two_sum(S.hi, c.x1 * uh);
    *hi = s.hi;
    *lo = s.lo + (S.lo + ((c.x1 * ul + c.x2 * u) + ((C.hi - S.hi * u) * rl - (S.hi * cu + C.hi * u * su))));
  } else {
    head c = t.sin1[j];
    dd s = fast_two_sum(C.hi, -(c.x1 * uh));
    *hi = s.hi;
    *lo = s.lo + (C.lo - ((c.x1 * ul + c.x2 * u) + ((S.hi + C.hi * u) * rl + (C.hi * cu - S.hi * u * su))));
  }
}

// Both of sincos_core's results for one r, the terms they share computed
// once: each is the same expression, in the same order, as sincos_core's.
CR_FAST void sincos_core_both(double rh, double rl, double* sh, double* sl, double* ch, double* cl)
{
  const tables& t = tab();
  double jd = round_int(rh * 128);
  int j = static_cast<int>(jd);
  double u = rh - jd * (1.0 / 128), uh, ul;
  split_small(u, &uh, &ul);
  double v = u * u;
  double su = v * (1.0 / 6 - v * (1.0 / 120 - v * (1.0 / 5040)));
  double cu = v * (0.5 - v * (1.0 / 24 - v * (1.0 / 720)));
  dd S = t.sin128[j], C = t.cos128[j];
  head c = t.cos1[j];
  dd s = fast_two_sum(S.hi, c.x1 * uh);
  *sh = s.hi;
  *sl = s.lo + (S.lo + ((c.x1 * ul + c.x2 * u) + ((C.hi - S.hi * u) * rl - (S.hi * cu + C.hi * u * su))));
  c = t.sin1[j];
  s = fast_two_sum(C.hi, -(c.x1 * uh));
  *ch = s.hi;
  *cl = s.lo + (C.lo - ((c.x1 * ul + c.x2 * u) + ((S.hi + C.hi * u) * rl + (C.hi * cu - S.hi * u * su))));
}

// x - k pi/2 as rh + rl (|rl| <= 2^-52 |rh|) for 1.5 <= x < 2^20, the
// quadrant k mod 4 in q. x - k P1 is exact (k P1 is, and x lies within a
// factor 2 of it), k P2 too; the error of rh + rl is that of k P3 and of
// P1 + P2 + P3, below 2^-100: within 2^-76 of r where |rh| >= 2^-24.
// Nearer to a multiple of pi/2 the fast path declines: there the fast
// evaluation's own absolute error (the products of ul, about 2^-90) would
// no longer be within EPS_TRIG of a result as small as r.
CR_FAST bool reduce_fast(double x, double* rh, double* rl, int* q)
{
  double k = round_int(x * (1 / PIO2_H));
  dd r = two_sum(x - k * P1, -(k * P2));
  r.lo -= k * P3;
  if (std::fabs(r.hi) < 0x1p-24)
    return false;
  r = fast_two_sum(r.hi, r.lo);
  *rh = r.hi;
  *rl = r.lo;
  *q = static_cast<int>(static_cast<long long>(k) & 3);
  return true;
}

// sin (want_cos false) or cos of finite x.
CR_FAST bool sincos_approx(double x, bool want_cos, cr_approx* a)
{
  double ax = std::fabs(x), sign = 1, rh = ax, rl = 0;
  if (ax < 0x1p-7) {
    sincos_small(x, want_cos, a);
    return true;
  }
  bool c = want_cos;
  if (!(ax < (want_cos ? 1.5 : 1.57))) {  // NaN and infinities too
    int q;
    if (!(ax < 0x1p20) || !reduce_fast(ax, &rh, &rl, &q))
      return false;
    // sin x: sin r, cos r, -sin r, -cos r by quadrant; cos x = sin(x +
    // pi/2): the next quadrant.
    q += want_cos;
    c = q & 1;
    if (q & 2)
      sign = -1;
    if (rh < 0) {
      rh = -rh;
      rl = -rl;
      if (!c)
        sign = -sign;
    }
  }
  if (!want_cos && std::signbit(x))
    sign = -sign;
  double hi, lo;
  sincos_core(rh, rl, c, &hi, &lo);
  *a = {sign * hi, sign * lo, EPS_TRIG, 0};
  return true;
}

// atan of ah + al, 0 <= ah <= 1, |al| <= 2^-51 ah, as hi + lo within
// 2^-64 (relative). The Taylor series at c = j / 128, d = ah - c exact
// (Sterbenz), |d| <= 2^-8:
//   atan(c + d) = A + G d + d^2 P(d),  P = a2 + a3 d + ... + a9 d^7,
// A = atan c and G = 1 / (1 + c^2) in double-double, a2..a9 rounded from
// double-double (their recurrence is at the tables). The coefficients of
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

// The quotient n / d as qh + ql (|ql| <= 2^-51 |qh|, within 2^-100), for
// n and d between 2^-500 and 2^500: qh = n (1 / d), the remainder n - qh d
// is exact (two_prod, Sterbenz), ql its quotient.
CR_FAST void quotient(double n, double d, double* qh, double* ql)
{
  double id = 1 / d;
  double q = n * id;
  dd p = two_prod(q, d);
  *qh = q;
  *ql = ((n - p.hi) - p.lo) * id;
}

CR_FAST bool atan_approx(double x, cr_approx* a)
{
  double ax = std::fabs(x), hi, lo;
  if (ax <= 1) {
    atan_core(ax, 0, &hi, &lo);
  } else if (ax < 0x1p500) {
    double q, ql;
    quotient(1, ax, &q, &ql);
    atan_from(PIO2, true, q, ql, &hi, &lo);
  } else {
    // pi/2 - 1/x, the next term 1/(3 x^3) far below the last bit.
    hi = PIO2_H;
    lo = PIO2_M - 1 / ax;  // NaN: no rounding is certain
  }
  if (std::signbit(x)) {
    hi = -hi;
    lo = -lo;
  }
  *a = {hi, lo, EPS_TRIG, 0};
  return true;
}

// atan2 of y and x between 2^-500 and 2^500 in magnitude: atan(|y| / |x|),
// pi - atan(|y| / |x|), pi/2 -+ atan(|x| / |y|), the quotient at most 1.
CR_FAST bool atan2_approx(double y, double x, cr_approx* a)
{
  double ay = std::fabs(y), ax = std::fabs(x), hi, lo, qh, ql;
  if (!(ay > 0x1p-500 && ay < 0x1p500 && ax > 0x1p-500 && ax < 0x1p500))
    return false;
  if (ay <= ax) {
    quotient(ay, ax, &qh, &ql);
    if (std::signbit(x))
      atan_from(PI, true, qh, ql, &hi, &lo);
    else
      atan_core(qh, ql, &hi, &lo);
  } else {
    quotient(ax, ay, &qh, &ql);
    atan_from(PIO2, !std::signbit(x), qh, ql, &hi, &lo);
  }
  if (std::signbit(y)) {
    hi = -hi;
    lo = -lo;
  }
  *a = {hi, lo, EPS_TRIG, 0};
  return true;
}

// acos x, |x| < 1: 2 atan s for x >= 0, pi - 2 atan s for x < 0, s =
// sqrt((1 - |x|) / (1 + |x|)) <= 1 as sh + sl within 2^-99 (the sums and
// the quotient in double-double, the square root's remainder exact). An
// error of s adds at most 1.3 times its relative size to atan s.
//
// Next to 1 (x >= 1 - 2^-16, the legs between neighbouring positions),
// with t = 1 - x exact (Sterbenz) and s = 2 t:
//   acos(1 - t) = 2 asin(sqrt(t / 2)) = sqrt(s) (1 + c),
//   c = t / 12 + 3 t^2 / 160 + 5 t^3 / 896 + 35 t^4 / 18432 + ...
// (the asin series in t / 2), the rest below 63 t^5 / 90112 < 2^-90.
// sqrt(s) = h + l: h the rounded root, l its correction from the exact
// remainder s - h^2 (two_prod; s - p.hi exact by Sterbenz), within 2^-104
// of h. c <= 2^-19.5 is off by at most 4 x 2^-53 of itself (its four
// levels and the constants), 2^-70.6 of the value; h c, the left out
// l c and the sum l + h c each add 2^-53 of 2^-19.5: below 2^-69.8 in
// all, and with the test's own operations below 2^-69.3.
CR_FAST bool acos_approx(double x, cr_approx* a)
{
  if (x >= 1 - 0x1p-16) {
    double t = 1 - x, s = 2 * t;
    double h = std::sqrt(s);
    dd p = two_prod(h, h);
    double l = ((s - p.hi) - p.lo) / (2 * h);
    double c = t * (1.0 / 12 + t * (3.0 / 160 + t * (5.0 / 896 + t * (35.0 / 18432))));
    *a = {h, l + h * c, EPS_ACOS1, 0};
    return true;
  }
  double ax = std::fabs(x);
  dd n = two_sum(1, -ax), d = two_sum(1, ax);
  double id = 1 / d.hi, qh = n.hi * id;
  dd p = two_prod(qh, d.hi);
  double ql = ((n.hi - p.hi) - p.lo + n.lo - qh * d.lo) * id;
  double sh = std::sqrt(qh);
  dd sp = two_prod(sh, sh);
  double sl = ((qh - sp.hi) - sp.lo + ql) / (2 * sh);
  double hi, lo;
  if (std::signbit(x))
    atan_from(PIO2, true, sh, sl, &hi, &lo);  // (pi - 2 atan s) / 2
  else
    atan_core(sh, sl, &hi, &lo);
  *a = {2 * hi, 2 * lo, EPS_TRIG, 0};
  return true;
}

// exp of zh + zl (|zh| < 708, |zl| <= 2^-52 |zh|) as (hi + lo) 2^scale
// within 2^-66 (relative). zh = n ln2/128 + r: n L1 is exact and zh - n
// L1 too (zh lies within a factor 2 of it), n L2 is off by 2^-78, L1 + L2
// by 2^-96 n: r = rh + rl within 2^-77, |rh| <= 2^-8.5. With T = 2^(j/128)
// (within 2^-100) and Q = 1/2 + rh/6 + ... + rh^4/720 (the rest of e^r
// below 2^-71):
//   T e^r = T + T1 uh + [T.lo + T1 ul + T2 rh + T (rl (1 + rh) + rh^2 Q)]
// (T = T1 + T2 as a multiplier, rh = uh + ul): T1 uh exact, the leading
// sum exact (T >= 1 > |T1 uh|); the bracket, below 2^-17 of the value,
// has eleven rounded operations of 2^-53 of it: 2^-67.
CR_FAST void exp_core(double zh, double zl, double* hi, double* lo, int* scale)
{
  const tables& t = tab();
  double n = round_int(zh * INV_L);
  dd r = two_sum(zh - n * L1, -(n * L2));
  double rh = r.hi, rl = r.lo + zl;
  long long nn = static_cast<long long>(n);
  int j = static_cast<int>(nn & 127);
  *scale = static_cast<int>(nn >> 7);
  double r2 = rh * rh;
  double Q = (0.5 + rh * (1.0 / 6)) + r2 * ((1.0 / 24 + rh * (1.0 / 120)) + r2 * (1.0 / 720));
  double uh, ul;
  split_small(rh, &uh, &ul);
  dd T = t.exp2_128[j];
  head T1 = t.exp2_1[j];
  dd s = fast_two_sum(T.hi, T1.x1 * uh);
  *hi = s.hi;
  *lo = s.lo + (T.lo + ((T1.x1 * ul + T1.x2 * rh) + T.hi * (rl * (1 + rh) + r2 * Q)));
}

// The result is normal: 2^scale with scale in [-1021, 1022] times hi in
// [0.99, 2.01].
CR_FAST bool exp_approx(double zh, double zl, double eps, cr_approx* a)
{
  if (!(std::fabs(zh) < 708))
    return false;
  int scale;
  double hi, lo;
  exp_core(zh, zl, &hi, &lo, &scale);
  if (scale < -1021 || scale > 1022)
    return false;
  *a = {hi, lo, eps, scale};
  return true;
}

// log b for normal b > 0 as lh + ll (|ll| <= 2^-53 |lh|) within 2^-65
// (absolute). b = 2^e m, m in [sqrt(1/2), sqrt(2)); r is 128 / j rounded
// to 26 bits for j = round(128 m), so t = m r - 1 is exact as th + tl:
// m = mh + ml with mh of 27 bits and ml of 26, r mh and r ml exact, r mh
// - 1 exact (Sterbenz), the sum by two_sum; |t| <= 2^-7.5, and
//   log b = e ln2 - log r + th + tl (1 - th) + th^2 P(th),
// P = -1/2 + th/3 - ... - th^6/8 (the rest of log1p below 2^-70.7, and of
// tl's series 2^-68). e LN2_1 is exact, e LN2_2 off by 2^-85; th^2 P is
// below 2^-16: its and the bracket's roundings, 2^-53 of that each, give
// 2^-66.3; with the table (-log r within 2^-100): below 2^-65.
CR_FAST void log_core(double b, double* lh, double* ll)
{
  const tables& t = tab();
  int e = 0;
  double m = b;
  if (!(m >= 0.70710678118654752 && m < 1.4142135623730950)) {
    m = std::frexp(b, &e);
    if (m < 0.70710678118654752) {
      m *= 2;
      e -= 1;
    }
  }
  int j = static_cast<int>(m * 128 + 0.5) - LOGR_J0;  // round(128 m), ties up
  dd L = t.logr_l[j];
  double r = t.logr_r[j];
  constexpr double shifter = 0x1.8p26;  // m to a multiple of 2^-26
  double mh = (m + shifter) - shifter, ml = m - mh;
  dd tt = two_sum(r * mh - 1, r * ml);
  double th = tt.hi, tl = tt.lo;
  double t2 = th * th;
  double P = ((-0.5 + th * (1.0 / 3)) + t2 * (-0.25 + th * 0.2)) + t2 * t2 * ((-1.0 / 6 + th * (1.0 / 7)) + t2 * -0.125);
  double rest = (tl - tl * th) + t2 * P;
  dd s;
  if (e == 0) {
    s = two_sum(L.hi, th);
    s.lo += L.lo + rest;
  } else {
    dd a = two_sum(e * LN2_1, L.hi);
    s = two_sum(a.hi, th);
    s.lo += a.lo + (e * LN2_2 + L.lo + rest);
  }
  s = fast_two_sum(s.hi, s.lo);
  *lh = s.hi;
  *ll = s.lo;
}

// b^y for normal b > 0 and finite y: exp(y log b). z = y (lh + ll) is
// zh + zl within 2^-65 |y| (the log's error) + 2^-104 |z| (y lh exact,
// the rest rounded). An error δ of z is a relative error e^δ - 1 of the
// power, below 2^-64 |y| + 2^-94; with exp's 2^-66: the bound is 2^-66 +
// 2^-64 |y| + 2^-94, and the margin on top.
// b^y for the geodesy's powers: b in [0.84, 1.19] and |y| <= 1/16 (the
// Mercator iteration's ((1 - e sin phi) / (1 + e sin phi))^(e/2)). Then
// |z| = |y log b| <= 2^-6.5 and e^z needs no table:
//   e^z = 1 + zh + uh^2/2 + [zl (1 + zh) + uh ul + ul^2/2 + zh^3 Q(zh)],
// z = zh + zl as below (|zl| <= 2^-52 |zh|, off by y times the log's
// 2^-65: 2^-69), zh = uh + ul with uh a multiple of 2^-32 (26 bits, so
// uh^2 is exact) and |ul| <= 2^-33, Q = 1/6 + zh/24 + ... + zh^5/40320
// (the rest of the series below 2^-77). 1 + zh and that plus uh^2/2 are
// exact sums (fast_two_sum: 1 is the larger); the bracket is below 2^-21,
// its seven rounded operations and Q's below 2^-72 in all. The bound:
// 2^-68.5 (absolute) of a result at least 0.989, 2^-68.4 relative.
constexpr double EPS_POW1 = 0x1p-67;
CR_FAST bool pow_near1_approx(double b, double y, cr_approx* a)
{
  double lh, ll;
  log_core(b, &lh, &ll);
  dd z = two_prod(y, lh);
  double zh = z.hi, zl = z.lo + y * ll;
  constexpr double shifter = 0x1.8p20;
  double uh = (zh + shifter) - shifter, ul = zh - uh;
  double z2 = zh * zh;
  double Q = ((1.0 / 6 + zh * (1.0 / 24)) + z2 * (1.0 / 120 + zh * (1.0 / 720))) + z2 * z2 * (1.0 / 5040 + zh * (1.0 / 40320));
  dd s = fast_two_sum(1, zh);
  dd t = fast_two_sum(s.hi, uh * uh * 0.5);
  double rest = (zl + zl * zh) + (uh * ul + ul * ul * 0.5) + z2 * zh * Q;
  *a = {t.hi, t.lo + (s.lo + rest), EPS_POW1, 0};
  return true;
}
CR_FAST bool near1_domain(double b, double y) { return b >= 0.84 && b <= 1.19 && std::fabs(y) <= 0.0625; }

CR_FAST bool pow_approx(double b, double y, cr_approx* a)
{
  if (near1_domain(b, y))
    return pow_near1_approx(b, y, a);
  double lh, ll;
  log_core(b, &lh, &ll);
  dd z = two_prod(y, lh);  // z.lo + y ll is below 2^-52 |z.hi|, as exp takes it
  return exp_approx(z.hi, z.lo + y * ll, EPS_EXP + std::fabs(y) * 0x1.8p-64, a);
}

// Two powers b0^y and b1^y of the near-1 domain at once: each lane is
// pow_near1_approx's evaluation, the same operations in the same order
// (log_core's e = 0 case: b lies in [0.84, 1.19], inside [sqrt(1/2),
// sqrt(2))), then the rounding test, so each lane's hi, lo and result are
// that function's bits. Written on pairs of doubles so that the build
// issues both lanes' operations together: one instruction for both where
// the target has two-wide registers (SSE2, WebAssembly's simd128), two
// independent chains where it has not. The table entries are loaded lane
// by lane.
typedef double v2d __attribute__((vector_size(16)));
CR_FAST void pow_near1_x2(const double* b, double y, cr_approx* a)
{
  const tables& t = tab();
  const v2d m = {b[0], b[1]};
  const int j0 = static_cast<int>(b[0] * 128 + 0.5) - LOGR_J0, j1 = static_cast<int>(b[1] * 128 + 0.5) - LOGR_J0;
  const v2d Lh = {t.logr_l[j0].hi, t.logr_l[j1].hi}, Ll = {t.logr_l[j0].lo, t.logr_l[j1].lo};
  const v2d rr = {t.logr_r[j0], t.logr_r[j1]};
  // log_core
  constexpr double shifter = 0x1.8p26;
  v2d mh = (m + shifter) - shifter, ml = m - mh;
  v2d ta = rr * mh - 1.0, tb = rr * ml;  // two_sum(ta, tb)
  v2d th = ta + tb, tbb = th - ta, tl = (ta - (th - tbb)) + (tb - tbb);
  v2d t2 = th * th;
  v2d P = ((-0.5 + th * (1.0 / 3)) + t2 * (-0.25 + th * 0.2)) + t2 * t2 * ((-1.0 / 6 + th * (1.0 / 7)) + t2 * -0.125);
  v2d rest = (tl - tl * th) + t2 * P;
  v2d sh = Lh + th, sbb = sh - Lh, sl = (Lh - (sh - sbb)) + (th - sbb);  // two_sum(L.hi, th)
  sl += Ll + rest;
  v2d lh = sh + sl, ll = sl - (lh - sh);  // fast_two_sum
  // pow_near1_approx: z = two_prod(y, lh), Dekker's product as two_prod
  constexpr double split = 134217729.0;
  const v2d yv = {y, y};
  v2d zh = yv * lh;
  v2d ca = split * yv, cb = split * lh;
  v2d ah = ca - (ca - yv), al = yv - ah;
  v2d bh = cb - (cb - lh), bl = lh - bh;
  v2d zl = (((ah * bh - zh) + ah * bl + al * bh) + al * bl) + yv * ll;
  constexpr double shifter20 = 0x1.8p20;
  v2d uh = (zh + shifter20) - shifter20, ul = zh - uh;
  v2d z2 = zh * zh;
  v2d Q = ((1.0 / 6 + zh * (1.0 / 24)) + z2 * (1.0 / 120 + zh * (1.0 / 720))) + z2 * z2 * (1.0 / 5040 + zh * (1.0 / 40320));
  v2d s1 = 1.0 + zh, s1l = zh - (s1 - 1.0);  // fast_two_sum(1, zh)
  v2d u2 = uh * uh * 0.5;
  v2d hi = s1 + u2, hl = u2 - (hi - s1);  // fast_two_sum(s1, u2)
  v2d rest2 = (zl + zl * zh) + (uh * ul + ul * ul * 0.5) + z2 * zh * Q;
  v2d lo = hl + (s1l + rest2);
  a[0] = {hi[0], lo[0], EPS_POW1, 0};
  a[1] = {hi[1], lo[1], EPS_POW1, 0};
}

// atan of two arguments in (0, 1] at once: each lane is atan_approx's
// evaluation (atan_core of x, al = 0), the same operations in the same
// order, as pow_near1_x2 is pow's.
CR_FAST void atan_x2(const double* x, cr_approx* a)
{
  const tables& t = tab();
  const v2d ah = {x[0], x[1]}, al = {0.0, 0.0};
  constexpr double shifter52 = 0x1.8p52;  // round_int
  v2d jd = ((ah * 128.0) + shifter52) - shifter52;
  const int j0 = static_cast<int>(jd[0]), j1 = static_cast<int>(jd[1]);
  v2d d = ah - jd * (1.0 / 128);
  constexpr double shifter17 = 0x1.8p17;  // split_small
  v2d dh = (d + shifter17) - shifter17, dl = d - dh;
  const double *k0 = t.atan_dk[j0], *k1 = t.atan_dk[j1];
  v2d k[8];
  for (int i = 0; i < 8; i++)
    k[i] = v2d{k0[i], k1[i]};
  v2d d2 = d * d;
  v2d P = ((k[0] + d * k[1]) + d2 * (k[2] + d * k[3])) + d2 * d2 * ((k[4] + d * k[5]) + d2 * (k[6] + d * k[7]));
  const v2d Ah = {t.atan128[j0].hi, t.atan128[j1].hi}, Al = {t.atan128[j0].lo, t.atan128[j1].lo};
  const v2d G1 = {t.atan_d1[j0].x1, t.atan_d1[j1].x1}, G2 = {t.atan_d1[j0].x2, t.atan_d1[j1].x2};
  v2d gd = G1 * dh;
  v2d sh = Ah + gd, sl = gd - (sh - Ah);  // fast_two_sum
  v2d lo = sl + (Al + ((G1 * dl + G2 * d) + ((G1 + 2.0 * k[0] * d) * al + d2 * P)));
  a[0] = {sh[0], lo[0], EPS_TRIG, 0};
  a[1] = {sh[1], lo[1], EPS_TRIG, 0};
}
CR_FAST bool atan_x2_domain(double x) { return x > 0 && x <= 1; }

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

constexpr int MPW = 5;  // words kept
constexpr double EPS_MP = 0x1p-150;
struct mp {
  double w[MPW];  // increasing in magnitude, nonoverlapping: the largest last
  int n;
};

// e (n words, increasing, nonoverlapping) plus b, exactly, in place; e
// has room for n + 1 words. Zero words are left out.
int grow(double* e, int n, double b)
{
  double q = b;
  int m = 0;
  for (int i = 0; i < n; i++) {
    dd s = two_sum(q, e[i]);
    q = s.hi;
    if (s.lo != 0)
      e[m++] = s.lo;
  }
  if (q != 0 || m == 0)
    e[m++] = q;
  return m;
}

// Shewchuk's compression: the same sum in words of which the largest
// approximates it within one unit of its last bit (and so has its sign).
int compress(const double* e, int n, double* h)
{
  int bottom = n - 1;
  double q = e[bottom];
  for (int i = n - 2; i >= 0; i--) {
    dd s = fast_two_sum(q, e[i]);
    if (s.lo != 0) {
      h[bottom--] = s.hi;
      q = s.lo;
    } else {
      q = s.hi;
    }
  }
  int top = 0;
  for (int i = bottom + 1; i < n; i++) {
    dd s = fast_two_sum(h[i], q);
    if (s.lo != 0)
      h[top++] = s.lo;
    q = s.hi;
  }
  h[top] = q;
  return top + 1;
}

constexpr int MP_TERMS = 2 * MPW * MPW + 8;

// The sum of k doubles, exact up to the cut.
mp mp_sum(const double* t, int k)
{
  double e[MP_TERMS + 1], h[MP_TERMS + 1];
  int n = 0;
  for (int i = 0; i < k; i++)
    n = grow(e, n, t[i]);
  n = compress(e, n, h);
  mp r;
  r.n = n < MPW ? n : MPW;
  for (int i = 0; i < r.n; i++)
    r.w[i] = h[n - r.n + i];
  return r;
}
inline double lead(const mp& a) { return a.w[a.n - 1]; }
mp mp_d(double a) { return mp_sum(&a, 1); }
mp mp_dd(dd a)
{
  double t[2] = {a.hi, a.lo};
  return mp_sum(t, 2);
}
mp mp_neg(mp a)
{
  for (int i = 0; i < a.n; i++)
    a.w[i] = -a.w[i];
  return a;
}
mp mp_add(const mp& a, const mp& b)
{
  double t[2 * MPW];
  int k = 0;
  for (int i = 0; i < a.n; i++)
    t[k++] = a.w[i];
  for (int i = 0; i < b.n; i++)
    t[k++] = b.w[i];
  return mp_sum(t, k);
}
mp mp_sub(const mp& a, const mp& b) { return mp_add(a, mp_neg(b)); }
mp mp_mul(const mp& a, const mp& b)
{
  double t[2 * MPW * MPW];
  int k = 0;
  for (int i = 0; i < a.n; i++)
    for (int j = 0; j < b.n; j++) {
      dd p = two_prod(a.w[i], b.w[j]);
      t[k++] = p.hi;
      t[k++] = p.lo;
    }
  return mp_sum(t, k);
}
mp mp_mul_d(const mp& a, double b) { return mp_mul(a, mp_d(b)); }
// Six quotient digits, each from the remainder left by the ones before.
mp mp_div(const mp& a, const mp& b)
{
  double q[6];
  mp r = a;
  for (double& d : q) {
    d = lead(r) / lead(b);
    r = mp_sub(r, mp_mul_d(b, d));
  }
  return mp_sum(q, 6);
}
// Newton's iteration from the double square root: 53, 106, 212 bits, then
// the cut.
mp mp_sqrt(const mp& a)
{
  mp x = mp_d(std::sqrt(lead(a)));
  for (int i = 0; i < 3; i++)
    x = mp_add(x, mp_mul_d(mp_div(mp_sub(a, mp_mul(x, x)), x), 0.5));
  return x;
}
// |t| below 2^-270 |s|: a series' sum s no longer moves.
inline bool negligible(const mp& t, const mp& s) { return std::fabs(lead(t)) <= 0x1p-270 * std::fabs(lead(s)); }

// atan x = x - x^3/3 + x^5/5 - ..., for |x| <= 1/8.
mp mp_atan_series(const mp& x)
{
  mp x2 = mp_mul(x, x), pw = x, sum = x;
  for (int n = 3;; n += 2) {
    pw = mp_neg(mp_mul(pw, x2));
    mp t = mp_div(pw, mp_d(n));
    sum = mp_add(sum, t);
    if (negligible(t, sum))
      return sum;
  }
}
// atanh x = x + x^3/3 + x^5/5 + ..., for |x| <= 1/3.
mp mp_atanh_series(const mp& x)
{
  mp x2 = mp_mul(x, x), pw = x, sum = x;
  for (int n = 3;; n += 2) {
    pw = mp_mul(pw, x2);
    mp t = mp_div(pw, mp_d(n));
    sum = mp_add(sum, t);
    if (negligible(t, sum))
      return sum;
  }
}

struct mp_constants {
  mp pio2, pi, ln2;
  mp_constants()
  {
    // Machin: pi / 4 = 4 atan(1/5) - atan(1/239); ln 2 = 2 atanh(1/3).
    mp a = mp_atan_series(mp_div(mp_d(1), mp_d(5))), b = mp_atan_series(mp_div(mp_d(1), mp_d(239)));
    pi = mp_mul_d(mp_sub(mp_mul_d(a, 4), b), 4);
    pio2 = mp_mul_d(pi, 0.5);
    ln2 = mp_mul_d(mp_atanh_series(mp_div(mp_d(1), mp_d(3))), 2);
  }
};
const mp_constants& mpc()
{
  static const mp_constants c;
  return c;
}

// atan a for a >= 0: atan a = pi/2 - atan(1/a) above 1, then three
// halvings, atan a = 2 atan(a / (1 + sqrt(1 + a^2))), to below 1/8.
mp mp_atan(mp a)
{
  bool inv = lead(a) > 1;
  if (inv)
    a = mp_div(mp_d(1), a);
  for (int i = 0; i < 3; i++)
    a = mp_div(a, mp_add(mp_d(1), mp_sqrt(mp_add(mp_d(1), mp_mul(a, a)))));
  mp r = mp_mul_d(mp_atan_series(a), 8);
  return inv ? mp_sub(mpc().pio2, r) : r;
}

// exp z = 2^n exp r, r = z - n ln 2, |r| <= 0.35: the series at r / 2^10,
// squared ten times; 2^n in scale.
mp mp_exp(const mp& z, int* scale)
{
  double n = round_int(lead(z) * (1 / LN2_H));
  mp r = mp_mul_d(mp_sub(z, mp_mul_d(mpc().ln2, n)), 0x1p-10);
  mp term = mp_d(1), sum = mp_d(1);
  for (int k = 1;; k++) {
    term = mp_div(mp_mul(term, r), mp_d(k));
    sum = mp_add(sum, term);
    if (negligible(term, sum))
      break;
  }
  for (int i = 0; i < 10; i++)
    sum = mp_mul(sum, sum);
  *scale = static_cast<int>(n);
  return sum;
}

// log b for normal b > 0: b = 2^e m, m in [sqrt(1/2), sqrt(2)), log m =
// 2 atanh((m - 1) / (m + 1)).
mp mp_log(double b)
{
  int e;
  double m = std::frexp(b, &e);
  if (m < 0.70710678118654752) {
    m *= 2;
    e -= 1;
  }
  mp s = mp_div(mp_dd(two_sum(m, -1)), mp_dd(two_sum(m, 1)));
  return mp_add(mp_mul_d(mp_atanh_series(s), 2), mp_mul_d(mpc().ln2, e));
}

// sin (want_cos false) or cos of x, |x| < 2^20: r = x - k pi/2, |r| <=
// pi/4 (+ a little), the Taylor series of sin r or cos r by quadrant.
mp mp_sincos(double x, bool want_cos)
{
  double k = round_int(x * (1 / PIO2_H));
  mp r = mp_sub(mp_d(x), mp_mul_d(mpc().pio2, k));
  int q = (static_cast<int>(std::fmod(k, 4)) + 4 + want_cos) & 3;
  bool c = q & 1;
  mp r2 = mp_mul(r, r), term = c ? mp_d(1) : r, sum = term;
  for (int n = c ? 2 : 3;; n += 2) {
    term = mp_neg(mp_div(mp_mul(term, r2), mp_d(static_cast<double>(n) * (n - 1))));
    sum = mp_add(sum, term);
    if (negligible(term, sum))
      break;
  }
  return q & 2 ? mp_neg(sum) : sum;
}

// The sign of the sum of v and the k doubles t.
int mp_sign(const mp& v, std::initializer_list<double> t)
{
  double a[MPW + 4];
  int k = 0;
  for (int i = 0; i < v.n; i++)
    a[k++] = v.w[i];
  for (double d : t)
    a[k++] = d;
  double s = lead(mp_sum(a, k));
  return (s > 0) - (s < 0);
}
uint64_t bits_of(double d)
{
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// The double nearest to v 2^scale (a normal double, v itself normal too)
// in r: true where every value within eps |v| of v rounds to the same one.
// Otherwise that interval holds a midpoint between two doubles, taken to
// be the exact value: r is the one of the two with the even last bit
// (ties to even). The midpoints between d and its neighbours are d / 2 +
// n / 2, exact, so each comparison is the exact sign of a sum.
bool mp_round(const mp& v, double eps, int scale, double* r)
{
  constexpr double inf = std::numeric_limits<double>::infinity();
  double e = eps * std::fabs(lead(v)), d = lead(v);
  for (;;) {  // d is within an ulp of v: at most two steps
    double up = std::nextafter(d, inf), dn = std::nextafter(d, -inf);
    int below_up = mp_sign(v, {e, -d / 2, -up / 2}), above_dn = mp_sign(v, {-e, -d / 2, -dn / 2});
    if (below_up < 0 && above_dn > 0) {
      *r = std::ldexp(d, scale);
      return true;
    }
    if (mp_sign(v, {-e, -d / 2, -up / 2}) > 0) {
      d = up;
    } else if (mp_sign(v, {e, -d / 2, -dn / 2}) < 0) {
      d = dn;
    } else {
      double other = below_up >= 0 ? up : dn;
      *r = std::ldexp(bits_of(d) & 1 ? other : d, scale);
      return false;
    }
  }
}

// The last resort's result.
double mp_result(const mp& v, int scale = 0)
{
  double r;
  mp_round(v, EPS_MP, scale, &r);
  return r;
}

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
// at the tables), given with a margin for the rounding test's own
// roundings (|lo| is at most 2^-53 |hi| there).
constexpr double EPS_DD = 0x1p-98;

}  // namespace

bool cr_sin_approx(double x, cr_approx* a) { return std::isfinite(x) && sincos_approx(x, false, a); }
bool cr_cos_approx(double x, cr_approx* a) { return std::isfinite(x) && sincos_approx(x, true, a); }
bool cr_atan_approx(double x, cr_approx* a) { return !std::isnan(x) && atan_approx(x, a); }
bool cr_atan2_approx(double y, double x, cr_approx* a) { return atan2_approx(y, x, a); }
bool cr_acos_approx(double x, cr_approx* a) { return std::fabs(x) < 1 && acos_approx(x, a); }
bool cr_exp_approx(double x, cr_approx* a) { return exp_approx(x, 0, EPS_EXP, a); }
bool cr_pow_approx(double b, double y, cr_approx* a)
{
  return b >= std::numeric_limits<double>::min() && b <= std::numeric_limits<double>::max() && std::isfinite(y) &&
         pow_approx(b, y, a);
}
bool cr_pow2_approx(const double* b, double y, cr_approx* a)
{
  if (!(near1_domain(b[0], y) && near1_domain(b[1], y)))
    return false;
  pow_near1_x2(b, y, a);
  return true;
}
bool cr_atan_x2_approx(const double* x, cr_approx* a)
{
  if (!(atan_x2_domain(x[0]) && atan_x2_domain(x[1])))
    return false;
  atan_x2(x, a);
  return true;
}
bool cr_rounds(const cr_approx* a, double* r) { return rounds(*a, r); }

bool cr_table_entry(const char* name, int j, double* parts)
{
  const tables& t = tab();
  auto is = [&](const char* n) { return std::strcmp(name, n) == 0; };
  auto put = [&](std::initializer_list<double> v) {
    int k = 0;
    for (double d : v)
      parts[k++] = d;
    for (; k < 3; k++)
      parts[k] = 0;
    return true;
  };
  auto in = [&](int n) { return j >= 0 && j < n; };
  if (is("sin128") && in(202))
    return put({t.sin128[j].hi, t.sin128[j].lo});
  if (is("cos128") && in(202))
    return put({t.cos128[j].hi, t.cos128[j].lo});
  if (is("sin1") && in(202))
    return put({t.sin1[j].x1, t.sin1[j].x2});
  if (is("cos1") && in(202))
    return put({t.cos1[j].x1, t.cos1[j].x2});
  if (is("exp2_128") && in(128))
    return put({t.exp2_128[j].hi, t.exp2_128[j].lo});
  if (is("exp2_1") && in(128))
    return put({t.exp2_1[j].x1, t.exp2_1[j].x2});
  if (is("log64") && in(48))
    return put({t.log64[j].hi, t.log64[j].lo});
  if (is("atan128") && in(129))
    return put({t.atan128[j].hi, t.atan128[j].lo});
  if (is("atan_d1") && in(129))
    return put({t.atan_d1[j].x1, t.atan_d1[j].x2});
  if (is("atan_dk") && in(129 * 8))
    return put({t.atan_dk[j / 8][j % 8]});
  if (is("logr_r") && in(93))
    return put({t.logr_r[j]});
  if (is("logr_l") && in(93))
    return put({t.logr_l[j].hi, t.logr_l[j].lo});
  if (is("inv") && j >= 1 && j < 16)
    return put({t.inv[j].hi, t.inv[j].lo});
  if (j != 0)
    return false;
  if (is("c24"))
    return put({t.c24.hi, t.c24.lo});
  if (is("c120"))
    return put({t.c120.hi, t.c120.lo});
  if (is("pio2"))
    return put({PIO2_H, PIO2_M, PIO2_L});
  if (is("pi"))
    return put({PI.hi, PI.lo});
  if (is("ln2"))
    return put({LN2_H, LN2_M, LN2_L});
  if (is("pio2_split"))
    return put({P1, P2, P3});
  if (is("ln2_128_split"))
    return put({L1, L2});
  if (is("ln2_split"))
    return put({LN2_1, LN2_2});
  if (is("inv_ln2_128"))
    return put({INV_L});
  return false;
}

bool cr_last_resort(const char* name, double x, double y2, double* r)
{
  auto is = [&](const char* n) { return std::strcmp(name, n) == 0; };
  mp v;
  int scale = 0;
  if (is("sin") || is("cos"))
    v = mp_sincos(x, is("cos"));
  else if (is("exp"))
    v = mp_exp(mp_d(x), &scale);
  else if (is("atan"))
    v = std::signbit(x) ? mp_neg(mp_atan(mp_d(-x))) : mp_atan(mp_d(x));
  else if (is("acos"))
    v = mp_mul_d(mp_atan(mp_sqrt(mp_div(mp_dd(two_sum(1, -x)), mp_dd(two_sum(1, x))))), 2);
  else if (is("atan2")) {
    mp t = mp_atan(mp_div(mp_d(std::fabs(x)), mp_d(std::fabs(y2))));
    if (std::signbit(y2))
      t = mp_sub(mpc().pi, t);
    v = std::signbit(x) ? mp_neg(t) : t;
  } else if (is("pow"))
    v = mp_exp(mp_mul_d(mp_log(x), y2), &scale);
  else
    return false;
  return mp_round(v, EPS_MP, scale, r);
}

// The careful path of both: cos x is sin x a quarter turn on, so cos takes
// sin's quadrant plus one.
static double sincos_careful(double x, int quarter_turns)
{
  if (!std::isfinite(x))
    return x - x;
  int q;
  dd r = reduce_pio2(x, &q), s, c, v;
  sincos_reduced(r, &s, &c);
  switch ((q + quarter_turns) & 3) {
    case 0: v = s; break;
    case 1: v = c; break;
    case 2: v = neg(s); break;
    default: v = neg(c); break;
  }
  if (!moderate(x) || !(std::fabs(x) < 0x1p20))
    return round_dd(v);
  // The reduction's |k| 2^-158 (absolute) on top of the bound.
  double k = std::fabs(round_int(x * (1 / PIO2_H)));
  return decide(v, EPS_DD + k * 0x1p-157 / std::fabs(r.hi), 0,
                [&] { return mp_result(mp_sincos(x, quarter_turns != 0)); });
}

double cr_sin(double x)
{
  cr_approx a;
  double r0;
  if (sincos_approx(x, false, &a) && rounds(a, &r0))
    return r0;
  return sincos_careful(x, 0);
}

double cr_cos(double x)
{
  cr_approx a;
  double r0;
  if (sincos_approx(x, true, &a) && rounds(a, &r0))
    return r0;
  return sincos_careful(x, 1);
}

void cr_sincos(double x, double* s, double* c)
{
  const double ax = std::fabs(x);
  if (!(ax >= 0x1p-7 && ax < 1.5)) {  // NaN too
    *s = cr_sin(x);
    *c = cr_cos(x);
    return;
  }
  // Where sincos_approx takes both directly (|x| below 1.5 for cos, 1.57
  // for sin, and not small): sincos_core's two forms of r = |x|, rl = 0;
  // the sign of x is sin's alone.
  double sh, sl, ch, cl;
  sincos_core_both(ax, 0, &sh, &sl, &ch, &cl);
  const double sign = std::signbit(x) ? -1 : 1;
  cr_approx a = {sign * sh, sign * sl, EPS_TRIG, 0};
  if (!rounds(a, s))
    *s = sincos_careful(x, 0);
  a = {ch, cl, EPS_TRIG, 0};
  if (!rounds(a, c))
    *c = sincos_careful(x, 1);
}

// The careful paths below are functions of their own, called only where
// the fast path declines: the fast path then needs no stack frame (in the
// web build, the captured arguments of the last resort's lambdas would
// otherwise be stored in linear memory on every call).
[[gnu::noinline]] static double atan_careful(double x)
{
  if (std::isnan(x))
    return x + x;
  double ax = std::fabs(x);
  dd v = atan_dd(dbl(ax));
  if (!moderate(x))
    return std::copysign(round_dd(v), x);
  return std::copysign(decide(v, EPS_DD, 0, [&] { return mp_result(mp_atan(mp_d(ax))); }), x);
}

double cr_atan(double x)
{
  cr_approx a;
  double r;
  if (atan_approx(x, &a) && rounds(a, &r))
    return r;
  return atan_careful(x);
}

[[gnu::noinline]] static double atan2_careful(double y, double x);

double cr_atan2(double y, double x)
{
  if (std::isnan(x) || std::isnan(y))
    return x + y;
  // The special operands, as the C standard fixes them.
  if (y == 0)
    return std::signbit(x) ? std::copysign(round_dd(PI), y) : y;
  if (x == 0 || (std::isinf(y) && !std::isinf(x)))
    return std::copysign(PIO2_H, y);
  if (std::isinf(x)) {
    if (std::isinf(y))
      return std::copysign(std::signbit(x) ? round_dd(mul_d(PI, 0.75)) : round_dd(mul_d(PI, 0.25)), y);
    return std::signbit(x) ? std::copysign(round_dd(PI), y) : std::copysign(0.0, y);
  }
  cr_approx fa;
  double r;
  if (atan2_approx(y, x, &fa) && rounds(fa, &r))
    return r;
  return atan2_careful(y, x);
}

[[gnu::noinline]] static double atan2_careful(double y, double x)
{
  double ay = std::fabs(y), ax = std::fabs(x);
  dd z = div(dbl(ay), dbl(ax));
  dd a;
  if (std::isinf(z.hi) || std::isnan(z.hi))
    a = PIO2;
  else if (z.hi == 0)
    a = z;  // far below any rounding of pi - a
  else
    a = atan_dd(z);
  if (std::signbit(x))
    a = sub(PI, a);
  if (!moderate(x) || !moderate(y) || !moderate(z.hi))
    return std::copysign(round_dd(a), y);
  return std::copysign(decide(a, EPS_DD, 0,
                              [&] {
                                mp t = mp_atan(mp_div(mp_d(ay), mp_d(ax)));
                                return mp_result(std::signbit(x) ? mp_sub(mpc().pi, t) : t);
                              }),
                       y);
}

[[gnu::noinline]] static double acos_careful(double x);

double cr_acos(double x)
{
  if (std::isnan(x) || std::fabs(x) > 1)
    return (x - x) / (x - x);
  if (x == 1)
    return 0;
  if (x == -1)
    return round_dd(PI);
  cr_approx a;
  double r;
  if (acos_approx(x, &a) && rounds(a, &r))
    return r;
  return acos_careful(x);
}

[[gnu::noinline]] static double acos_careful(double x)
{
  // acos x = 2 atan(sqrt((1 - x) / (1 + x))), 1 - x and 1 + x exact as
  // double-doubles.
  dd q = div(two_sum(1, -x), two_sum(1, x));
  dd v = mul_d(atan_dd(sqrt_dd(q)), 2);
  if (!moderate(1 - x))
    return round_dd(v);
  return decide(v, EPS_DD, 0, [&] {
    mp t = mp_sqrt(mp_div(mp_dd(two_sum(1, -x)), mp_dd(two_sum(1, x))));
    return mp_result(mp_mul_d(mp_atan(t), 2));
  });
}

[[gnu::noinline]] static double exp_careful(double x);

double cr_exp(double x)
{
  cr_approx a;
  double r;
  if (exp_approx(x, 0, EPS_EXP, &a) && rounds(a, &r))
    return r;
  return exp_careful(x);
}

[[gnu::noinline]] static double exp_careful(double x)
{
  if (std::isnan(x))
    return x + x;
  if (x > 709.8)
    return std::numeric_limits<double>::infinity();
  if (x < -745.2)
    return 0;
  int scale;
  dd e = exp_dd(dbl(x), &scale);
  if (scale < -1020 || scale > 1021 || !moderate(x))
    return std::ldexp(round_dd(e), scale);  // a subnormal result, or e^x within 2^-300 of 1
  return decide(e, EPS_DD, scale, [&] {
    int s;
    mp v = mp_exp(mp_d(x), &s);
    return mp_result(v, s);
  });
}

[[gnu::noinline]] static double pow_careful(double b, double y);

double cr_pow(double b, double y)
{
  // The fast path first, for b positive, normal and finite and y finite
  // (b = 1 and y = 0 give exactly 1 there).
  cr_approx a;
  double r;
  if (b >= std::numeric_limits<double>::min() && b <= std::numeric_limits<double>::max() &&
      std::fabs(y) <= std::numeric_limits<double>::max() && pow_approx(b, y, &a) && rounds(a, &r))
    return r;
  return pow_careful(b, y);
}

[[gnu::noinline]] static double pow_careful(double b, double y)
{
  // The special operands (zero, infinite or NaN b or y, b = 1, y = 0)
  // have results that the C standard fixes exactly: every library agrees.
  if (b == 1 || y == 0 || b == 0 || !std::isfinite(b) || !std::isfinite(y))
    return std::pow(b, y);
  if (b < 0) {
    // Defined for integer y only; the sign from y's parity.
    if (std::nearbyint(y) != y)
      return (b - b) / (b - b);
    double sign = std::fabs(y) < 0x1p53 && std::fmod(y, 2) != 0 ? -1 : 1;
    return sign * cr_pow(-b, y);
  }
  int sub_scale = 0;
  if (b < std::numeric_limits<double>::min()) {
    b *= 0x1p54;
    sub_scale = -54;
  }
  dd l = log_dd(b);
  if (sub_scale)
    l = add(l, mul_d(LN2, sub_scale));
  dd z = mul_d(l, y);
  if (z.hi > 709.8)
    return std::numeric_limits<double>::infinity();
  if (z.hi < -745.2)
    return 0.0;
  int scale;
  dd e = exp_dd(z, &scale);
  if (scale < -1020 || scale > 1021 || sub_scale || !moderate(z.hi))
    return std::ldexp(round_dd(e), scale);
  // The log's error 2^-101 of log b becomes |z| 2^-101 of the power.
  return decide(e, EPS_DD + std::fabs(z.hi) * 0x1p-99, scale, [&] {
    int s;
    mp v = mp_exp(mp_mul_d(mp_log(b), y), &s);
    return mp_result(v, s);
  });
}

void cr_pow2(const double* b, double y, double* r)
{
  cr_approx a[2];
  bool both = near1_domain(b[0], y) && near1_domain(b[1], y);
  if (both)
    pow_near1_x2(b, y, a);
  for (int l = 0; l < 2; l++)
    if (!both || !rounds(a[l], &r[l]))
      r[l] = cr_pow(b[l], y);
}

void cr_atan_x2(const double* x, double* r)
{
  cr_approx a[2];
  bool both = atan_x2_domain(x[0]) && atan_x2_domain(x[1]);
  if (both)
    atan_x2(x, a);
  for (int l = 0; l < 2; l++)
    if (!both || !rounds(a[l], &r[l]))
      r[l] = cr_atan(x[l]);
}
