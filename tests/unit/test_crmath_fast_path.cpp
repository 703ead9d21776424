// SPDX-License-Identifier: MIT
// The fast paths: each first evaluation stays within the error bound it
// passes to the rounding test, the test decides only where it is certain
// (never next to a midpoint between two doubles) and rarely declines, and
// the evaluations leave to the careful path the arguments they do not
// take; then the arguments at the edges of the domains' special cases.
// All against the 113-bit reference of libquadmath.
#include <quadmath.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "crmath/crmath.h"
#include "test_crmath.h"

namespace {

// The fast paths' decisions. Each case: an argument drawn, the fast
// evaluation, the function and its 113-bit reference.
struct fast_case {
  const char* name;
  std::function<std::pair<double, double>(rng&)> draw;
  std::function<bool(double, double, cr_approx*)> approx;
  std::function<double(double, double)> f;
  std::function<__float128(double, double)> q;
};

const std::vector<fast_case>& fast_cases()
{
  static const std::vector<fast_case> cases = {
      {"sin", [](rng& r) { return std::pair{r.in(-90, 90) * DEG, 0.0}; },
       [](double x, double, cr_approx* a) { return cr_sin_approx(x, a); }, [](double x, double) { return cr_sin(x); },
       [](double x, double) { return sinq(x); }},
      {"sin", [](rng& r) { return std::pair{r.in(-1e4, 1e4), 0.0}; },
       [](double x, double, cr_approx* a) { return cr_sin_approx(x, a); }, [](double x, double) { return cr_sin(x); },
       [](double x, double) { return sinq(x); }},
      {"cos", [](rng& r) { return std::pair{r.in(-180, 180) * DEG, 0.0}; },
       [](double x, double, cr_approx* a) { return cr_cos_approx(x, a); }, [](double x, double) { return cr_cos(x); },
       [](double x, double) { return cosq(x); }},
      // The short series: the legs' angles between neighbouring positions
      // (up to 2^-7 radians, and as small as a centimetre), and their
      // cosine sums next to 1 (1 - 2^-16 up to the last doubles below 1).
      {"sin", [](rng& r) { return std::pair{std::ldexp(r.in(-1, 1), -7 - static_cast<int>(r.in(0, 30))), 0.0}; },
       [](double x, double, cr_approx* a) { return cr_sin_approx(x, a); }, [](double x, double) { return cr_sin(x); },
       [](double x, double) { return sinq(x); }},
      {"cos", [](rng& r) { return std::pair{std::ldexp(r.in(-1, 1), -7 - static_cast<int>(r.in(0, 30))), 0.0}; },
       [](double x, double, cr_approx* a) { return cr_cos_approx(x, a); }, [](double x, double) { return cr_cos(x); },
       [](double x, double) { return cosq(x); }},
      {"acos",
       [](rng& r) {
         double u = r.unit();
         return std::pair{u < 0.5 ? 1 - std::ldexp(r.unit(), -16 - static_cast<int>(r.in(0, 36)))
                                  : 1 - std::floor(r.in(1, 4096)) * 0x1p-53, 0.0};
       },
       [](double x, double, cr_approx* a) { return cr_acos_approx(x, a); }, [](double x, double) { return cr_acos(x); },
       [](double x, double) { return acosq(x); }},
      {"atan", [](rng& r) { return std::pair{std::exp(r.in(-5, 5)) * (r.unit() < 0.5 ? -1 : 1), 0.0}; },
       [](double x, double, cr_approx* a) { return cr_atan_approx(x, a); }, [](double x, double) { return cr_atan(x); },
       [](double x, double) { return atanq(x); }},
      {"atan2", [](rng& r) { return std::pair{r.in(-2, 2), r.in(-1, 1)}; },
       [](double y, double x, cr_approx* a) { return cr_atan2_approx(y, x, a); },
       [](double y, double x) { return cr_atan2(y, x); }, [](double y, double x) { return atan2q(y, x); }},
      {"acos", [](rng& r) { return std::pair{r.unit() < 0.5 ? r.in(-1, 1) : 1 - r.in(0, 1e-6), 0.0}; },
       [](double x, double, cr_approx* a) { return cr_acos_approx(x, a); }, [](double x, double) { return cr_acos(x); },
       [](double x, double) { return acosq(x); }},
      {"exp", [](rng& r) { return std::pair{r.in(-700, 700) * (r.unit() < 0.5 ? 1 : 1e-3), 0.0}; },
       [](double x, double, cr_approx* a) { return cr_exp_approx(x, a); }, [](double x, double) { return cr_exp(x); },
       [](double x, double) { return expq(x); }},
      {"pow", [](rng& r) { double s = 0.0818 * std::sin(r.in(-1.6, 1.6)); return std::pair{(1 - s) / (1 + s), 0.04090947}; },
       [](double b, double y, cr_approx* a) { return cr_pow_approx(b, y, a); },
       [](double b, double y) { return cr_pow(b, y); }, [](double b, double y) { return powq(b, y); }},
      {"pow", [](rng& r) { return std::pair{std::exp(r.in(-50, 50)), r.in(-3, 3)}; },
       [](double b, double y, cr_approx* a) { return cr_pow_approx(b, y, a); },
       [](double b, double y) { return cr_pow(b, y); }, [](double b, double y) { return powq(b, y); }},
  };
  return cases;
}

// Where the reference lies relative to the doubles: its distance to the
// nearest midpoint between two doubles, relative to the reference.
__float128 midpoint_distance(__float128 q)
{
  double d = static_cast<double>(q);
  double other = q > d ? std::nextafter(d, HUGE_VAL) : std::nextafter(d, -HUGE_VAL);
  __float128 mid = (static_cast<__float128>(d) + other) / 2;
  return fabsq((q - mid) / q);
}

TEST(FastPath, ErrorBoundsHoldAndTheRoundingTestRarelyDeclines)
{
  // The bound a fast evaluation passes includes the rounding test's margin
  // (a factor of at least 4/3 over the error bound its comment proves):
  // the error must stay within 3/4 of it. Where the test decides, it is
  // the correctly rounded result; it declines for few arguments.
  for (const auto& c : fast_cases()) {
    rng r;
    int wrong = 0, declined = 0, evaluated = 0;
    double worst = 0;
    for (int i = 0; i < N; i++) {
      auto [x, y] = c.draw(r);
      cr_approx a;
      if (!c.approx(x, y, &a))
        continue;
      evaluated++;
      __float128 q = c.q(x, y);
      __float128 v = (static_cast<__float128>(a.hi) + a.lo) * ldexpq(1, a.scale);
      double err = static_cast<double>(fabsq((v - q) / q)) / a.eps;
      worst = std::max(worst, err);
      if (err > 0.75 && wrong++ < 5)
        ADD_FAILURE() << c.name << "(" << std::hexfloat << x << ", " << y << "): error " << err << " of its bound";
      double got;
      if (!cr_rounds(&a, &got))
        declined++;
      else if (bits(got) != bits(static_cast<double>(q)) && wrong++ < 5)
        ADD_FAILURE() << c.name << "(" << std::hexfloat << x << ", " << y << ") = " << got << ", correctly rounded "
                      << static_cast<double>(q);
    }
    EXPECT_EQ(wrong, 0) << c.name;
    EXPECT_GT(evaluated, N * 9 / 10) << c.name << ": the fast evaluation declines too often";
    EXPECT_LT(declined, evaluated / 100) << c.name << ": the rounding test declines too often";
    std::printf("%-6s worst error %.3f of the bound, rounding test declined %d of %d\n", c.name, worst, declined,
                evaluated);
  }
}

TEST(FastPath, DeclinesNearMidpoints)
{
  // Arguments whose value lies within a quarter of the fast bound from a
  // midpoint between two doubles: the rounding test cannot be certain
  // there and must leave them to the careful path, which rounds them
  // correctly. Found among random arguments (about one in 10,000).
  for (const auto& c : fast_cases()) {
    rng r;
    int found = 0, wrong = 0;
    for (int i = 0; i < 40 * N && found < 30; i++) {
      auto [x, y] = c.draw(r);
      cr_approx a;
      if (!c.approx(x, y, &a))
        continue;
      __float128 q = c.q(x, y);
      if (midpoint_distance(q) > a.eps / 4)
        continue;
      found++;
      double got, want = static_cast<double>(q);
      if (cr_rounds(&a, &got) && wrong++ < 5)
        ADD_FAILURE() << c.name << "(" << std::hexfloat << x << ", " << y << "): the rounding test decided " << got
                      << " at " << static_cast<double>(midpoint_distance(q)) << " from a midpoint";
      if (bits(c.f(x, y)) != bits(want) && wrong++ < 5)
        ADD_FAILURE() << c.name << "(" << std::hexfloat << x << ", " << y << ") = " << c.f(x, y)
                      << ", correctly rounded " << want;
    }
    EXPECT_EQ(wrong, 0) << c.name;
    EXPECT_GE(found, 10) << c.name;
  }
}

TEST(FastPath, DeclinesWhereItDoesNotApply)
{
  // Arguments the fast evaluations leave to the careful path: sin and cos
  // beyond 2^20 and within 2^-30 of a multiple of pi/2, exp and pow whose
  // results are not normal, atan2 of extreme quotients.
  cr_approx a;
  EXPECT_FALSE(cr_sin_approx(0x1p21, &a));
  EXPECT_FALSE(cr_cos_approx(0x1.921fb54442d18p+0, &a));  // pi/2 rounded, 6e-17 from it
  EXPECT_FALSE(cr_sin_approx(0x1.921fb54442d18p+1, &a));  // pi rounded
  EXPECT_FALSE(cr_exp_approx(-709, &a));
  EXPECT_FALSE(cr_exp_approx(709.5, &a));
  EXPECT_FALSE(cr_pow_approx(1e-300, 2.5, &a));
  EXPECT_FALSE(cr_atan2_approx(1e-200, 1e200, &a));
  EXPECT_EQ(bits(cr_cos(0x1.921fb54442d18p+0)), bits(static_cast<double>(cosq(0x1.921fb54442d18p+0))));
  EXPECT_EQ(bits(cr_sin(0x1.921fb54442d18p+1)), bits(static_cast<double>(sinq(0x1.921fb54442d18p+1))));
  EXPECT_EQ(bits(cr_exp(-709)), bits(static_cast<double>(expq(-709))));
  EXPECT_EQ(bits(cr_pow(1e-300, 2.5)), bits(static_cast<double>(powq(1e-300, 2.5))));
}

// ---------------------------------------------------------------------
// Arguments at the edges of the domains' special cases, against the
// 113-bit reference.

TEST(Edges, PowOfNegativeBasesTakesItsSignFromTheExponentsParity)
{
  // Odd integer exponents give a negative result, even ones a positive
  // one, whatever the exponent's sign; 2^53 and beyond are all even.
  const double bases[] = {-2.0, -0.5, -3.0, -1.0000001, -7.25, -1e-3};
  const double exponents[] = {1, 2, 3, -1, -2, -3, 5, -5, 10, -11, 51, -52, 0x1p53, 0x1p53 + 2, -0x1p60};
  for (double b : bases)
    for (double y : exponents) {
      double want = static_cast<double>(powq(b, y));
      EXPECT_EQ(bits(cr_pow(b, y)), bits(want)) << "pow(" << b << ", " << y << "), correctly rounded " << want;
    }
  EXPECT_EQ(cr_pow(-2.0, -3.0), -0.125);
  EXPECT_EQ(cr_pow(-2.0, -2.0), 0.25);
}

TEST(Edges, SinAndCosNextToMultiplesOfHalfPi)
{
  // The fast reduction loses the low bits of x - k pi/2 when x lies close
  // to a multiple of pi/2, where sin or cos is near zero, and the fast
  // evaluation's error, some 2^-90 whatever the result, is then too large
  // a part of it: those go to the careful path. Arguments 2^-44 to 2^-23
  // away from k pi/2, odd and even k up to 2^20 / (pi/2), on both sides,
  // one 2^-35.5 from 5 pi/2 and one 2^-29.5 from 25 pi/2.
  const __float128 pio2 = 2 * atanq(1);
  rng r;
  int wrong = 0, tried = 0;
  for (int i = 0; i < 80000; i++) {
    // k small and large: the reduction's error grows with k.
    double k = std::floor(i % 2 ? r.in(1, 64) : std::exp(r.in(0, std::log(667000.0))));
    if (k < 1)
      k = 1;
    double e = r.in(-44, -23);
    __float128 off = ldexpq(1, static_cast<int>(std::floor(e))) * (1 + r.unit());
    double x = static_cast<double>(k * pio2 + (r.unit() < 0.5 ? -off : off));
    if (!(x < 0x1p20))
      continue;
    tried++;
    for (int want_cos = 0; want_cos < 2; want_cos++) {
      double got = want_cos ? cr_cos(x) : cr_sin(x);
      double want = static_cast<double>(want_cos ? cosq(x) : sinq(x));
      if (bits(got) != bits(want) && wrong++ < 5)
        ADD_FAILURE() << (want_cos ? "cos(" : "sin(") << std::hexfloat << x << ") = " << got
                      << ", correctly rounded " << want;
    }
  }
  const double near_5pio2 = 0x1.f6a7a2955938dp+2;
  EXPECT_EQ(bits(cr_cos(near_5pio2)), bits(static_cast<double>(cosq(near_5pio2))));
  const double near_25pio2 = 0x1.3a28c59daa685p+5;
  EXPECT_EQ(bits(cr_cos(near_25pio2)), bits(static_cast<double>(cosq(near_25pio2))));
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(tried, 78000);
}


TEST(Edges, SinAndCosBeyondTheReductionStayOnTheCircle)
{
  // Beyond 2^51 the reduction by the nearest multiple of pi/2 no longer
  // holds: such arguments (every one an even integer) are taken modulo
  // the double nearest 2 pi, exactly, which keeps the reduced argument
  // inside the tables. The results are then far from sin x and cos x,
  // but the same in every build, a point of the unit circle, odd and even
  // as sin and cos are, and cr_sincos's too. Below 2^51 the reduction is
  // the true one: the results lie within an ulp of sin x and cos x.
  const double args[] = {0x1p51, 0x1.8p51, 0x1p52, 0x1p53 + 2, 0x1.921fb54442d18p+54, 0x1p55, 0x1.fffffffffffffp57,
                         0x1p58, 0x1p60, 0x1.5p80, 0x1p100, 0x1p500, 6.9346982451126944e+276, 0x1p1023,
                         std::numeric_limits<double>::max()};
  for (double a : args)
    for (double x : {a, -a}) {
      const double s = cr_sin(x), c = cr_cos(x);
      ASSERT_TRUE(std::fabs(s) <= 1 && std::fabs(c) <= 1) << std::hexfloat << x << ": " << s << ", " << c;
      EXPECT_LT(std::fabs(s * s + c * c - 1), 1e-15) << std::hexfloat << x << ": " << s << ", " << c;
      EXPECT_EQ(bits(cr_sin(-x)), bits(-s)) << std::hexfloat << x;
      EXPECT_EQ(bits(cr_cos(-x)), bits(c)) << std::hexfloat << x;
      double ss, cc;
      cr_sincos(x, &ss, &cc);
      EXPECT_EQ(bits(ss), bits(s)) << std::hexfloat << x;
      EXPECT_EQ(bits(cc), bits(c)) << std::hexfloat << x;
    }
  for (double x : {std::nextafter(0x1p51, 0.0), 0x1.921fb54442d18p+50, 0x1.3p45})
    for (int want_cos = 0; want_cos < 2; want_cos++) {
      const double got = want_cos ? cr_cos(x) : cr_sin(x), want = static_cast<double>(want_cos ? cosq(x) : sinq(x));
      EXPECT_LE(std::fabs(got - want), std::fabs(want) * 0x1p-52) << (want_cos ? "cos(" : "sin(") << std::hexfloat << x
                                                                 << ") = " << got << ", nearly " << want;
    }
}

}  // namespace
