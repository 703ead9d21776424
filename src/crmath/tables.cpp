// SPDX-License-Identifier: MIT
// The tables, computed by slow series in double-double arithmetic, and
// their entries and the split constants for the tests (cr_table_entry).
#include <cstring>
#include <initializer_list>

#include "crmath.h"
#include "double_double.h"
#include "fast_path.h"
#include "tables.h"

using namespace crmath;

namespace {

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

// Dekker's split: a = h + l, h of 26 bits, l exact.
inline void split26(double a, double* h, double* l)
{
  double c = 134217729.0 * a;
  *h = c - (c - a);
  *l = a - *h;
}
inline head head_of(dd x)
{
  head h;
  split26(x.hi, &h.x1, &h.x2);
  h.x2 += x.lo;
  return h;
}

}  // namespace

crmath::tables crmath::table_store;

void crmath::fill_tables() noexcept
{
  tables& t = table_store;
  for (int j = 0; j < 202; j++) {
    t.sin128[j] = sin_series(dbl(j / 128.0));
    t.cos128[j] = cos_series(dbl(j / 128.0));
    t.sin1[j] = head_of(t.sin128[j]);
    t.cos1[j] = head_of(t.cos128[j]);
  }
  for (int j = 0; j < 128; j++) {
    t.exp2_128[j] = exp_series(mul_d(LN2, j / 128.0));
    t.exp2_1[j] = head_of(t.exp2_128[j]);
  }
  for (int j = 0; j < 48; j++)
    t.log64[j] = log_series(1 + (j - 20) / 64.0);
  for (int j = 0; j < 129; j++) {
    double c = j / 128.0;
    t.atan128[j] = atan_series(c);
    // 1 / (1 + (c + d)^2) = sum g_k d^k: (D + 2 c d + d^2) sum g_k d^k = 1
    // with D = 1 + c^2 gives g_0 = 1 / D, g_1 = -2 c g_0 / D and
    // g_k = -(2 c g_(k-1) + g_(k-2)) / D; atan(c + d) = atan c + sum
    // g_k d^(k+1) / (k + 1).
    dd D = add_d(two_prod(c, c), 1), g[9];
    g[0] = div(dbl(1), D);
    g[1] = div(neg(mul_d(g[0], 2 * c)), D);
    for (int k = 2; k < 9; k++)
      g[k] = div(neg(add(mul_d(g[k - 1], 2 * c), g[k - 2])), D);
    t.atan_d1[j] = head_of(g[0]);
    for (int k = 1; k < 9; k++)
      t.atan_dk[j][k - 1] = round_dd(div(g[k], dbl(k + 1)));
  }
  for (int j = LOGR_J0; j < LOGR_J0 + 93; j++) {
    double r, rest;
    split26(128.0 / j, &r, &rest);
    t.logr_r[j - LOGR_J0] = r;
    t.logr_l[j - LOGR_J0] = neg(log_series(r));
  }
  for (int n = 1; n < 16; n++)
    t.inv[n] = div(dbl(1), dbl(n));
  t.c24 = div(dbl(1), dbl(24));
  t.c120 = div(dbl(1), dbl(120));
}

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
