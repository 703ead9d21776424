// SPDX-License-Identifier: MIT
// exp and pow, and two powers at once (the Mercator iteration's): the
// logarithm that pow takes, the fast paths, the careful paths and the
// functions.
#include <cmath>
#include <limits>

#include "careful_path.h"
#include "crmath.h"
#include "double_double.h"
#include "fast_path.h"
#include "multiword.h"
#include "tables.h"

using namespace crmath;

namespace {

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

}  // namespace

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
