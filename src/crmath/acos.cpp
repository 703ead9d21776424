// SPDX-License-Identifier: MIT
// acos, by atan: its fast path (with the short series next to 1, the legs
// between neighbouring positions), its careful path and the function.
#include <cmath>

#include "atan_core.h"
#include "careful_path.h"
#include "crmath.h"
#include "double_double.h"
#include "fast_path.h"
#include "multiword.h"

using namespace crmath;

namespace {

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

}  // namespace

bool cr_acos_approx(double x, cr_approx* a) { return std::fabs(x) < 1 && acos_approx(x, a); }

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
