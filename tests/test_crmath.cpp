// SPDX-License-Identifier: MIT
// The geodesy's functions are correctly rounded: each result is the double
// nearest to the exact value, here the 113-bit value of GCC's libquadmath
// rounded to double (its own error, below one unit of its last bit, decides
// nothing unless the exact value lies within 2^-112 of a midpoint).
#include <quadmath.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "crmath.h"

namespace {

uint64_t bits(double v)
{
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

struct rng {
  uint64_t s = 88172645463325252ull;
  double unit()  // [0, 1)
  {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<double>(s >> 11) * 0x1p-53;
  }
  double in(double lo, double hi) { return lo + (hi - lo) * unit(); }
};

constexpr double DEG = 0.017453292519943295;
constexpr int N = 100000;

// Every argument from `draw`, N times: the result's bits are those of the
// rounded reference.
template <class Draw, class F, class Q>
void correctly_rounded(const char* name, Draw draw, F f, Q q)
{
  rng r;
  int wrong = 0;
  for (int i = 0; i < N; i++) {
    double x = draw(r);
    double got = f(x), want = static_cast<double>(q(static_cast<__float128>(x)));
    if (bits(got) != bits(want) && wrong++ < 5)
      ADD_FAILURE() << name << "(" << std::hexfloat << x << ") = " << got << ", correctly rounded " << want;
  }
  EXPECT_EQ(wrong, 0) << name;
}

TEST(CorrectlyRounded, OverTheArgumentsOfTheGeodesy)
{
  // Latitudes in radians, longitudes' differences, the Mercator
  // iteration's exp(-N/a), atan and pow arguments, the legs' atan2 and
  // acos arguments (near 1 for short legs), and wider ranges.
  correctly_rounded("sin", [](rng& r) { return r.in(-90, 90) * DEG; }, cr_sin, [](__float128 x) { return sinq(x); });
  correctly_rounded("sin", [](rng& r) { return r.in(-1e4, 1e4); }, cr_sin, [](__float128 x) { return sinq(x); });
  correctly_rounded("cos", [](rng& r) { return r.in(-90, 90) * DEG; }, cr_cos, [](__float128 x) { return cosq(x); });
  correctly_rounded("cos", [](rng& r) { return r.in(-360, 360) * DEG; }, cr_cos, [](__float128 x) { return cosq(x); });
  correctly_rounded("cos", [](rng& r) { return r.in(-1e-4, 1e-4) * DEG; }, cr_cos, [](__float128 x) { return cosq(x); });
  correctly_rounded("exp", [](rng& r) { return r.in(-3.2, 3.2); }, cr_exp, [](__float128 x) { return expq(x); });
  correctly_rounded("exp", [](rng& r) { return r.in(-700, 700); }, cr_exp, [](__float128 x) { return expq(x); });
  correctly_rounded("atan", [](rng& r) { return std::exp(r.in(-4, 4)); }, cr_atan, [](__float128 x) { return atanq(x); });
  correctly_rounded("atan", [](rng& r) { return r.in(-1e6, 1e6); }, cr_atan, [](__float128 x) { return atanq(x); });
  correctly_rounded("acos", [](rng& r) { return r.in(-1, 1); }, cr_acos, [](__float128 x) { return acosq(x); });
  correctly_rounded("acos", [](rng& r) { return 1 - r.in(0, 1e-8); }, cr_acos, [](__float128 x) { return acosq(x); });
  const double half_e = 0.04090947;  // about e/2 of WGS84, as pow's exponent
  correctly_rounded(
      "pow", [](rng& r) { double s = 0.0818 * std::sin(r.in(-1.6, 1.6)); return (1 - s) / (1 + s); },
      [&](double b) { return cr_pow(b, half_e); }, [&](__float128 b) { return powq(b, half_e); });
  correctly_rounded(
      "pow", [](rng& r) { return r.in(1e-3, 1e3); }, [](double b) { return cr_pow(b, -2.75); },
      [](__float128 b) { return powq(b, -2.75); });
  for (double xs : {1e-5, 180.0}) {
    rng r;
    int wrong = 0;
    for (int i = 0; i < N; i++) {
      double y = r.in(-2 * xs, 2 * xs), x = r.in(-xs, xs);
      double got = cr_atan2(y, x), want = static_cast<double>(atan2q(y, x));
      if (bits(got) != bits(want) && wrong++ < 5)
        ADD_FAILURE() << "atan2(" << std::hexfloat << y << ", " << x << ") = " << got << ", correctly rounded " << want;
    }
    EXPECT_EQ(wrong, 0) << "atan2";
  }
}

TEST(CorrectlyRounded, SpecialOperands)
{
  const double inf = std::numeric_limits<double>::infinity(), pi = 3.141592653589793, pio2 = 1.5707963267948966;
  struct {
    double y, x, want;
  } atan2_cases[] = {
      {0.0, 1.0, 0.0},      {-0.0, 1.0, -0.0},     {0.0, -1.0, pi},     {-0.0, -1.0, -pi},  {0.0, 0.0, 0.0},
      {-0.0, 0.0, -0.0},    {0.0, -0.0, pi},       {-0.0, -0.0, -pi},   {1.0, 0.0, pio2},   {-1.0, -0.0, -pio2},
      {inf, 1.0, pio2},     {1.0, inf, 0.0},       {-1.0, -inf, -pi},   {inf, inf, pi / 4}, {-inf, -inf, -3 * pi / 4},
      {1e-300, 1e300, 0.0}, {1e300, 1e-300, pio2},
  };
  for (const auto& c : atan2_cases)
    EXPECT_EQ(bits(cr_atan2(c.y, c.x)), bits(c.want)) << c.y << ", " << c.x;
  EXPECT_EQ(bits(cr_sin(-0.0)), bits(-0.0));
  EXPECT_EQ(cr_cos(0.0), 1.0);
  EXPECT_EQ(cr_atan(inf), pio2);
  EXPECT_EQ(cr_atan(-inf), -pio2);
  EXPECT_EQ(bits(cr_atan(-0.0)), bits(-0.0));
  EXPECT_EQ(cr_acos(1.0), 0.0);
  EXPECT_EQ(cr_acos(-1.0), pi);
  EXPECT_TRUE(std::isnan(cr_acos(1.0000000000000002)));
  EXPECT_EQ(cr_exp(0.0), 1.0);
  EXPECT_EQ(cr_exp(-inf), 0.0);
  EXPECT_EQ(cr_exp(710.0), inf);
  EXPECT_EQ(cr_pow(1.0, 0.04), 1.0);
  EXPECT_EQ(cr_pow(0.9, 0.0), 1.0);
  EXPECT_EQ(cr_pow(2.0, 10.0), 1024.0);
  EXPECT_EQ(cr_pow(-2.0, 3.0), -8.0);
  EXPECT_TRUE(std::isnan(cr_pow(-2.0, 0.5)));
  for (double v : {std::nan(""), inf, -inf})
    EXPECT_TRUE(std::isnan(cr_sin(v)) && std::isnan(cr_cos(v)));
  // The Mercator iteration's first step at the equator: pi/2 - 2 atan(1)
  // must be 0 exactly.
  EXPECT_EQ(pio2 - 2 * cr_atan(cr_exp(-0.0)), 0.0);
}

}  // namespace
