// SPDX-License-Identifier: MIT
// atan and atan2, and atan of two arguments at once (the Mercator
// iteration's): their fast paths, the careful path's atan (which acos
// takes too) and the functions.
#include <cmath>

#include "atan_core.h"
#include "careful_path.h"
#include "crmath.h"
#include "double_double.h"
#include "fast_path.h"
#include "multiword.h"
#include "tables.h"

using namespace crmath;

// atan of a double-double a >= 0.
dd crmath::atan_dd(dd a)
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

namespace {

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

}  // namespace

bool cr_atan_approx(double x, cr_approx* a) { return !std::isnan(x) && atan_approx(x, a); }
bool cr_atan2_approx(double y, double x, cr_approx* a) { return atan2_approx(y, x, a); }
bool cr_atan_x2_approx(const double* x, cr_approx* a)
{
  if (!(atan_x2_domain(x[0]) && atan_x2_domain(x[1])))
    return false;
  atan_x2(x, a);
  return true;
}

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
