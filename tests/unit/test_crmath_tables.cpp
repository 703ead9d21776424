// SPDX-License-Identifier: MIT
// The tables and split constants of the correctly rounded functions,
// held to libquadmath's 113 bits: the careful path's error bounds take
// the tables' accuracy from here.
#include <quadmath.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "crmath/crmath.h"
#include "test_crmath.h"

namespace {

// The significant bits of a double: from its leading bit to its last 1.
int significant_bits(double v)
{
  if (v == 0)
    return 0;
  int e;
  double m = std::frexp(std::fabs(v), &e);  // [0.5, 1)
  uint64_t b = static_cast<uint64_t>(std::ldexp(m, 53));
  return 53 - __builtin_ctzll(b);
}

__float128 entry(const char* name, int j, double* parts = nullptr)
{
  double p[3];
  EXPECT_TRUE(cr_table_entry(name, j, p)) << name << " " << j;
  if (parts)
    std::memcpy(parts, p, sizeof p);
  return static_cast<__float128>(p[0]) + p[1] + p[2];
}

// |got - want| relative to |want| (absolute where want is 0), as log2.
double rel_log2(__float128 got, __float128 want)
{
  __float128 d = fabsq(got - want);
  if (d == 0)
    return -200;
  return static_cast<double>(log2q(want == 0 ? d : d / fabsq(want)));
}

struct table_case {
  const char* name;
  int first, count;
  std::function<__float128(int)> want;
  double bound_log2;  // the relative error each entry stays within
  int head_bits;      // the first part's significant bits at most (0: any)
};

}  // namespace

TEST(Tables, EntriesAndSplitConstantsAgainstLibquadmath)
{
  // The careful path's tables within 2^-103 of their values (exp2_128, squared
  // four times, 2^-100: the bounds the comment at the tables takes from
  // here), the fast paths' multipliers (x1 of 26
  // bits, x1 + x2 within 2^-79), the atan series' coefficients rounded to
  // double, the log's reciprocals of 26 bits with -log r, and the parts of
  // pi/2 and ln 2 whose products by integers are exact: their bits, and
  // their sums within libquadmath's 113 bits of the constant.
  // (Strictly standard C++ has no Q literals, as M_PI_2q is written.)
  const __float128 pio2 = strtoflt128("1.5707963267948966192313216916397514421", nullptr),
                   ln2 = strtoflt128("0.6931471805599453094172321214581765680755", nullptr);
  auto atan_coef = [](int jk) {
    // The recurrence of 1 / (1 + (c + d)^2) = sum g_k d^k, in 113 bits.
    int j = jk / 8, k = jk % 8 + 1;
    __float128 c = j / static_cast<__float128>(128), D = 1 + c * c, g[10];
    g[0] = 1 / D;
    g[1] = -2 * c * g[0] / D;
    for (int i = 2; i <= k; i++)
      g[i] = -(2 * c * g[i - 1] + g[i - 2]) / D;
    return g[k] / (k + 1);
  };
  const table_case cases[] = {
      {"sin128", 0, 202, [](int j) { return sinq(j / static_cast<__float128>(128)); }, -103, 0},
      {"cos128", 0, 202, [](int j) { return cosq(j / static_cast<__float128>(128)); }, -103, 0},
      {"sin1", 0, 202, [](int j) { return sinq(j / static_cast<__float128>(128)); }, -79, 26},
      {"cos1", 0, 202, [](int j) { return cosq(j / static_cast<__float128>(128)); }, -79, 26},
      {"exp2_128", 0, 128, [](int j) { return exp2q(j / static_cast<__float128>(128)); }, -100, 0},
      {"exp2_1", 0, 128, [](int j) { return exp2q(j / static_cast<__float128>(128)); }, -79, 26},
      {"log64", 0, 48, [](int j) { return logq(1 + (j - 20) / static_cast<__float128>(64)); }, -103, 0},
      {"atan128", 0, 129, [](int j) { return atanq(j / static_cast<__float128>(128)); }, -103, 0},
      {"atan_d1", 0, 129, [](int j) { return 1 / (1 + (j / static_cast<__float128>(128)) * (j / static_cast<__float128>(128))); }, -79, 26},
      {"atan_dk", 0, 129 * 8, atan_coef, -52.9, 0},
      {"logr_r", 0, 93, [](int j) { return static_cast<__float128>(128) / (j + 90); }, -26, 26},
      {"logr_l", 0, 93, [](int j) { double p[3]; cr_table_entry("logr_r", j, p); return -logq(p[0]); }, -103, 0},
      {"inv", 1, 15, [](int j) { return 1 / static_cast<__float128>(j); }, -104, 0},
      {"c24", 0, 1, [](int) { return 1 / static_cast<__float128>(24); }, -104, 0},
      {"c120", 0, 1, [](int) { return 1 / static_cast<__float128>(120); }, -104, 0},
      {"pio2", 0, 1, [&](int) { return pio2; }, -112, 0},
      {"pi", 0, 1, [&](int) { return 2 * pio2; }, -104, 0},
      {"ln2", 0, 1, [&](int) { return ln2; }, -112, 0},
      {"pio2_split", 0, 1, [&](int) { return pio2; }, -112, 33},
      {"ln2_128_split", 0, 1, [&](int) { return ln2 / 128; }, -88.5, 34},  // 2^-96 absolute
      {"ln2_split", 0, 1, [&](int) { return ln2; }, -95, 42},
      {"inv_ln2_128", 0, 1, [&](int) { return 128 / ln2; }, -53, 0},
  };
  for (const auto& c : cases) {
    double worst = -200;
    for (int j = c.first; j < c.first + c.count; j++) {
      double parts[3];
      __float128 got = entry(c.name, j, parts), want = c.want(j);
      double e = rel_log2(got, want);
      worst = std::max(worst, e);
      EXPECT_LE(e, c.bound_log2) << c.name << "[" << j << "]";
      if (c.head_bits) {
        EXPECT_LE(significant_bits(parts[0]), c.head_bits) << c.name << "[" << j << "]";
      }
    }
    std::printf("%-14s worst error 2^%.1f (bound 2^%.1f)\n", c.name, worst, c.bound_log2);
  }
  // The middle parts of the splits whose products by an integer must be
  // exact too: P2 of pi/2 (33 bits).
  double p[3];
  ASSERT_TRUE(cr_table_entry("pio2_split", 0, p));
  EXPECT_LE(significant_bits(p[1]), 33);
  EXPECT_FALSE(cr_table_entry("sin128", 202, p));
}
