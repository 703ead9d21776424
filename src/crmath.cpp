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

struct tables {
  dd sin64[52], cos64[52];  // sin and cos of j / 64
  dd exp2_64[64];           // 2^(j / 64)
  dd log64[48];             // log(1 + (j - 20) / 64)
  dd atan128[129];          // atan(j / 128)
  dd inv[16];               // 1 / n
  dd c24, c120;             // 1/24, 1/120
  tables()
  {
    for (int j = 0; j < 52; j++) {
      sin64[j] = sin_series(dbl(j / 64.0));
      cos64[j] = cos_series(dbl(j / 64.0));
    }
    for (int j = 0; j < 64; j++)
      exp2_64[j] = exp_series(mul_d(LN2, j / 64.0));
    for (int j = 0; j < 48; j++)
      log64[j] = log_series(1 + (j - 20) / 64.0);
    for (int j = 0; j < 129; j++)
      atan128[j] = atan_series(j / 128.0);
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

// sin and cos of r, |r| <= pi/4 (+ a little): r = j/64 + u, |u| <= 1/128,
// sin r = sin(j/64) cos u + cos(j/64) sin u, cos r = cos(j/64) cos u -
// sin(j/64) sin u.
void sincos_reduced(dd r, dd* s, dd* c)
{
  const tables& t = tab();
  bool negr = r.hi < 0;
  if (negr)
    r = neg(r);
  int j = static_cast<int>(round_int(r.hi * 64));
  dd u = two_sum(r.hi - j / 64.0, r.lo);  // r.hi - j/64 is exact (Sterbenz)
  dd u2 = mul(u, u);
  double v = u2.hi;
  // sin u = u (1 - u^2/6 + u^4/120 - u^6 ps), cos u = 1 - u^2/2 + u^4/24 -
  // u^6 pc: the terms from u^6 on are below 2^-50 of the sum, in double.
  double ps = 1.0 / 5040 - v * (1.0 / 362880 - v * (1.0 / 39916800));
  dd sinu = mul(u, add_d(mul(u2, sub(mul(u2, add_d(t.c120, -v * ps)), t.inv[6])), 1));
  double pc = 1.0 / 720 - v * (1.0 / 40320 - v * (1.0 / 3628800));
  dd cosu = add_d(mul(u2, add_d(mul(u2, add_d(t.c24, -v * pc)), -0.5)), 1);
  dd sj = t.sin64[j], cj = t.cos64[j];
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

// exp of a double-double a, |a| < 709: a = (64 k + j) ln2/64 + r.
dd exp_dd(dd a, int* scale)
{
  const tables& t = tab();
  double n = round_int(a.hi * (64 / LN2_H));
  dd p1 = two_prod(n, LN2_H / 64), p2 = two_prod(n, LN2_M / 64);
  dd r = two_sum(a.hi - p1.hi, -p1.lo);
  r = add_d(r, a.lo);
  r = add(r, neg(p2));
  r = add_d(r, -n * (LN2_L / 64));
  long long nn = static_cast<long long>(n);
  int j = static_cast<int>(nn & 63);
  *scale = static_cast<int>((nn - j) / 64);
  // exp r = 1 + r + r^2/2 + r^3/6 + r^4/24 + r^5 p, |r| <= ln2/128.
  dd r2 = mul(r, r);
  double x = r.hi;
  double p =
      1.0 / 120 + x * (1.0 / 720 + x * (1.0 / 5040 + x * (1.0 / 40320 + x * (1.0 / 362880 + x * (1.0 / 3628800)))));
  dd s = add_d(t.c24, x * p);                     // 1/24 + r p
  s = add(mul(s, r), t.inv[6]);                    // 1/6 + ...
  s = add_d(mul(s, r), 0.5);                       // 1/2 + ...
  dd e = add(r, mul(r2, s));                       // expm1 r
  return add(t.exp2_64[j], mul(t.exp2_64[j], e));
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
// The fast paths. Each computes hi + lo with mostly double arithmetic
// (the large terms exact, the small ones rounded) and a bound eps on its
// relative error; when both ends of hi + lo +- eps |hi| round to the same
// double, that double is the correctly rounded result. Otherwise (a few
// calls in a thousand) the double-double path above decides.
inline bool rounds(double hi, double lo, double eps, double* r)
{
  double e = eps * std::fabs(hi);
  double a = hi + (lo - e), b = hi + (lo + e);
  if (a != b)
    return false;
  *r = a;
  return true;
}
constexpr double FAST_EPS = 0x1p-61;

// sin (want_cos false) or cos of x, |x| < 2^20.
bool sincos_fast(double x, bool want_cos, double* res)
{
  double k = round_int(x * (1 / PIO2_H));
  double rh, rl;
  if (k == 0) {
    rh = x;
    rl = 0;
  } else {
    dd p1 = two_prod(k, PIO2_H), p2 = two_prod(k, PIO2_M);
    dd r = two_sum(x - p1.hi, -p1.lo);
    r = add(r, neg(p2));
    r = add_d(r, -k * PIO2_L);
    rh = r.hi;
    rl = r.lo;
  }
  int q = static_cast<int>(static_cast<long long>(k) & 3) + (want_cos ? 1 : 0);
  // sin of quadrant q: q 0 sin r, 1 cos r, 2 -sin r, 3 -cos r.
  bool odd = q & 1;
  double sign = (q & 2) ? -1 : 1;
  if (rh < 0) {
    rh = -rh;
    rl = -rl;
    if (!odd)
      sign = -sign;
  }
  const tables& t = tab();
  int j = static_cast<int>(round_int(rh * 64));
  dd u = two_sum(rh - j / 64.0, rl);
  double v = u.hi * u.hi;
  // sin u = u (1 - su), cos u = 1 - cu.
  double su = v * (1.0 / 6 - v * (1.0 / 120 - v * (1.0 / 5040 - v * (1.0 / 362880))));
  double cu = v * (0.5 - v * (1.0 / 24 - v * (1.0 / 720 - v * (1.0 / 40320 - v * (1.0 / 3628800)))));
  dd sj = t.sin64[j], cj = t.cos64[j];
  double hi, lo;
  if (!odd) {
    // sin r = sj + cj u - cj u su - sj cu
    dd p = two_prod(cj.hi, u.hi);
    dd a = two_sum(sj.hi, p.hi);
    hi = a.hi;
    lo = a.lo + (p.lo + (sj.lo + cj.lo * u.hi + cj.hi * u.lo - cj.hi * u.hi * su - sj.hi * cu));
  } else {
    // cos r = cj - sj u + sj u su - cj cu
    dd p = two_prod(sj.hi, u.hi);
    dd a = two_sum(cj.hi, -p.hi);
    hi = a.hi;
    lo = a.lo + (-p.lo + (cj.lo - sj.lo * u.hi - sj.hi * u.lo + sj.hi * u.hi * su - cj.hi * cu));
  }
  if (!rounds(hi, lo, FAST_EPS, res))
    return false;
  *res *= sign;
  return true;
}

// atan of ah + al >= 0 as hi + lo (relative error below 2^-64).
void atan_fast(double ah, double al, double* hi, double* lo)
{
  const tables& t = tab();
  if (ah > 0x1p500) {  // pi/2 - 1/a, and 1/a far below its last bit
    *hi = PIO2_H;
    *lo = PIO2_M - 1 / ah;
    return;
  }
  bool inv = ah > 1;
  if (inv) {
    // 1 / a: q + (1 - q ah - q al) q.
    double q = 1 / ah;
    dd p = two_prod(q, ah);
    double ql = ((1 - p.hi) - p.lo - q * al) * q;
    ah = q;
    al = ql;
  }
  int j = static_cast<int>(round_int(ah * 128));
  double c = j / 128.0;
  // v = (a - c) / (1 + a c), in two parts: an approximate quotient and the
  // quotient of its remainder (one division).
  dd n = two_sum(ah - c, al);  // ah - c is exact (Sterbenz)
  dd ac = two_prod(ah, c);
  dd d = two_sum(1, ac.hi);
  d.lo += ac.lo + al * c;
  double id = 1 / d.hi;
  double vh = n.hi * id;
  dd vd = two_prod(vh, d.hi);
  double vl = ((n.hi - vd.hi) - vd.lo + n.lo - vh * d.lo) * id;
  double w = vh * vh;
  // atan v = v - v^3 (1/3 - v^2/5 + ...)
  double pv = w * (1.0 / 3 - w * (1.0 / 5 - w * (1.0 / 7 - w * (1.0 / 9 - w * (1.0 / 11)))));
  dd aj = t.atan128[j];
  dd s = two_sum(aj.hi, vh);
  double l = s.lo + (aj.lo + vl - vh * pv);
  if (inv) {
    dd r = two_sum(PIO2_H, -s.hi);
    *hi = r.hi;
    *lo = r.lo + (PIO2_M - l);
  } else {
    *hi = s.hi;
    *lo = l;
  }
}

// exp of zh + zl (|zh| < 709) as (hi + lo) 2^scale, relative error below
// 2^-63 plus that of z.
void exp_fast(double zh, double zl, double* hi, double* lo, int* scale)
{
  const tables& t = tab();
  double n = round_int(zh * (64 / LN2_H));
  dd p1 = two_prod(n, LN2_H / 64);
  dd r = two_sum(zh - p1.hi, -p1.lo);
  double rl = r.lo + zl - n * (LN2_M / 64);
  dd rr = fast_two_sum(r.hi, rl);
  long long nn = static_cast<long long>(n);
  int j = static_cast<int>(nn & 63);
  *scale = static_cast<int>((nn - j) / 64);
  double x = rr.hi;
  // expm1 r = r + r^2 (1/2 + r/6 + ...)
  double pr = x * x * (0.5 + x * (1.0 / 6 + x * (1.0 / 24 + x * (1.0 / 120 + x * (1.0 / 720 + x * (1.0 / 5040))))));
  dd tj = t.exp2_64[j];
  dd p = two_prod(tj.hi, x);
  dd s = two_sum(tj.hi, p.hi);
  *hi = s.hi;
  *lo = s.lo + (p.lo + (tj.lo + tj.lo * x + tj.hi * (rr.lo + pr)));
}

// log of b > 0, normal, as hi + lo (absolute error below 2^-66 |log b|).
void log_fast(double b, double* hi, double* lo)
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
  int j = static_cast<int>(round_int((m - 1) * 64));
  double c = 1 + j / 64.0;
  // log m = log c + 2 atanh s, s = (m - c) / (m + c).
  double nm = m - c;  // exact
  dd d = two_sum(m, c);
  double id = 1 / d.hi;
  double sh = nm * id;
  dd sd = two_prod(sh, d.hi);
  double sl = ((nm - sd.hi) - sd.lo - sh * d.lo) * id;
  double w = sh * sh;
  double ps = w * (1.0 / 3 + w * (1.0 / 5 + w * (1.0 / 7 + w * (1.0 / 9))));
  dd lj = t.log64[j + 20];
  dd a = two_sum(lj.hi, 2 * sh);
  double l = a.lo + (lj.lo + 2 * sl + 2 * sh * ps);
  if (e != 0) {
    dd el = two_prod(e, LN2_H);
    dd s2 = two_sum(el.hi, a.hi);
    *hi = s2.hi;
    *lo = s2.lo + (el.lo + e * LN2_M + l);
  } else {
    *hi = a.hi;
    *lo = l;
  }
}

}  // namespace

double cr_sin(double x)
{
  if (!std::isfinite(x))
    return x - x;
  if (x == 0)
    return x;
  double r0;
  if (std::fabs(x) < 0x1p20 && sincos_fast(x, false, &r0))
    return r0;
  int q;
  dd r = reduce_pio2(x, &q), s, c;
  sincos_reduced(r, &s, &c);
  switch (q) {
    case 0: return round_dd(s);
    case 1: return round_dd(c);
    case 2: return -round_dd(s);
    default: return -round_dd(c);
  }
}

double cr_cos(double x)
{
  if (!std::isfinite(x))
    return x - x;
  double r0;
  if (std::fabs(x) < 0x1p20 && sincos_fast(x, true, &r0))
    return r0;
  int q;
  dd r = reduce_pio2(x, &q), s, c;
  sincos_reduced(r, &s, &c);
  switch (q) {
    case 0: return round_dd(c);
    case 1: return -round_dd(s);
    case 2: return -round_dd(c);
    default: return round_dd(s);
  }
}

double cr_atan(double x)
{
  if (std::isnan(x) || x == 0)
    return x + x;
  if (std::isinf(x))
    return std::copysign(PIO2_H, x);
  double hi, lo, r;
  atan_fast(std::fabs(x), 0, &hi, &lo);
  if (!rounds(hi, lo, FAST_EPS, &r))
    r = round_dd(atan_dd(dbl(std::fabs(x))));
  return std::copysign(r, x);
}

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
  double ay = std::fabs(y), ax = std::fabs(x);
  double zh = ay / ax;
  if (zh > 0x1p-500 && zh < 0x1p500 && ax < 0x1p900 && ay < 0x1p900) {
    dd zp = two_prod(zh, ax);
    double zl = ((ay - zp.hi) - zp.lo) / ax;
    double hi, lo, r;
    atan_fast(zh, zl, &hi, &lo);
    if (std::signbit(x)) {
      dd d = two_sum(PI.hi, -hi);
      hi = d.hi;
      lo = d.lo + (PI.lo - lo);
    }
    if (rounds(hi, lo, FAST_EPS, &r))
      return std::copysign(r, y);
  }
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
  return std::copysign(round_dd(a), y);
}

double cr_acos(double x)
{
  if (std::isnan(x) || std::fabs(x) > 1)
    return (x - x) / (x - x);
  if (x == 1)
    return 0;
  if (x == -1)
    return round_dd(PI);
  // acos x = 2 atan(sqrt((1 - x) / (1 + x))), 1 - x and 1 + x exact as
  // double-doubles.
  dd q = div(two_sum(1, -x), two_sum(1, x));
  double sh = std::sqrt(q.hi);
  dd sp = two_prod(sh, sh);
  double sl = ((q.hi - sp.hi) - sp.lo + q.lo) / (2 * sh);
  double hi, lo, r;
  atan_fast(sh, sl, &hi, &lo);
  if (rounds(2 * hi, 2 * lo, FAST_EPS, &r))
    return r;
  return round_dd(mul_d(atan_dd(sqrt_dd(q)), 2));
}

double cr_exp(double x)
{
  if (std::isnan(x))
    return x + x;
  if (x > 709.8)
    return std::numeric_limits<double>::infinity();
  if (x < -745.2)
    return 0;
  if (x == 0)
    return 1;
  int scale;
  double hi, lo, r;
  exp_fast(x, 0, &hi, &lo, &scale);
  if (scale > -1020 && rounds(hi, lo, FAST_EPS, &r))
    return std::ldexp(r, scale);
  dd e = exp_dd(dbl(x), &scale);
  return std::ldexp(round_dd(e), scale);
}

double cr_pow(double b, double y)
{
  // The special operands (zero, infinite or NaN b or y, b = 1, y = 0)
  // have results that the C standard fixes exactly: every library agrees.
  if (b == 1 || y == 0 || b == 0 || !std::isfinite(b) || !std::isfinite(y))
    return std::pow(b, y);
  double sign = 1;
  if (b < 0) {
    // Defined for integer y only; the sign from y's parity.
    if (std::nearbyint(y) != y)
      return (b - b) / (b - b);
    if (std::fabs(y) < 0x1p53 && std::fmod(y, 2) != 0)
      sign = -1;
    b = -b;
  }
  int sub_scale = 0;
  if (b < std::numeric_limits<double>::min()) {
    b *= 0x1p54;
    sub_scale = -54;
  }
  if (!sub_scale) {
    double lh, ll;
    log_fast(b, &lh, &ll);
    dd zp = two_prod(y, lh);
    double zh = zp.hi, zl = zp.lo + y * ll;
    if (std::fabs(zh) < 700) {
      int scale;
      double hi, lo, r;
      exp_fast(zh, zl, &hi, &lo, &scale);
      if (scale > -1020 && rounds(hi, lo, FAST_EPS + std::fabs(zh) * 0x1p-62, &r))
        return sign * std::ldexp(r, scale);
    }
  }
  dd l = log_dd(b);
  if (sub_scale)
    l = add(l, mul_d(LN2, sub_scale));
  dd z = mul_d(l, y);
  if (z.hi > 709.8)
    return sign * std::numeric_limits<double>::infinity();
  if (z.hi < -745.2)
    return sign * 0.0;
  int scale;
  dd e = exp_dd(z, &scale);
  return sign * std::ldexp(round_dd(e), scale);
}
