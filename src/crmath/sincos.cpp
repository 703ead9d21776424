// SPDX-License-Identifier: MIT
// sin and cos, and both at once: the reductions by pi / 2, the fast
// paths (the short series of small angles, the table's), the careful
// path and the functions.
#include <cmath>

#include "careful_path.h"
#include "crmath.h"
#include "double_double.h"
#include "fast_path.h"
#include "multiword.h"
#include "tables.h"

using namespace crmath;

namespace {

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

}  // namespace

bool cr_sin_approx(double x, cr_approx* a) { return std::isfinite(x) && sincos_approx(x, false, a); }
bool cr_cos_approx(double x, cr_approx* a) { return std::isfinite(x) && sincos_approx(x, true, a); }

// The careful path of both: cos x is sin x a quarter turn on, so cos takes
// sin's quadrant plus one.
static double sincos_careful(double x, int quarter_turns)
{
  if (!std::isfinite(x))
    return x - x;
  // From 2^51 on, x 2/pi is past the values that round_int rounds to an
  // integer: k would be off by one and more (by a different amount for
  // -x), and r past the table's end. Such x, every one an even integer,
  // are taken modulo the double nearest 2 pi, exactly (fmod is exact in
  // every C library): the result is then far from sin x, but the same in
  // every build, a point of the unit circle, and odd or even as sin and
  // cos are (fmod keeps the sign, of a zero too).
  if (!(std::fabs(x) < 0x1p51)) {
    const double m = std::fmod(x, 4 * PIO2_H);
    return quarter_turns ? cr_cos(m) : cr_sin(m);
  }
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
