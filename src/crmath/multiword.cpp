// SPDX-License-Identifier: MIT
// The last resort's multi-word arithmetic (multiword.h), its functions,
// and cr_last_resort, which hands them to the tests.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "crmath.h"
#include "double_double.h"
#include "multiword.h"

namespace crmath {

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

mp_constants::mp_constants()
{
  // Machin: pi / 4 = 4 atan(1/5) - atan(1/239); ln 2 = 2 atanh(1/3).
  mp a = mp_atan_series(mp_div(mp_d(1), mp_d(5))), b = mp_atan_series(mp_div(mp_d(1), mp_d(239)));
  pi = mp_mul_d(mp_sub(mp_mul_d(a, 4), b), 4);
  pio2 = mp_mul_d(pi, 0.5);
  ln2 = mp_mul_d(mp_atanh_series(mp_div(mp_d(1), mp_d(3))), 2);
}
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

namespace {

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

}  // namespace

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
double mp_result(const mp& v, int scale)
{
  double r;
  mp_round(v, EPS_MP, scale, &r);
  return r;
}

}  // namespace crmath

using namespace crmath;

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
