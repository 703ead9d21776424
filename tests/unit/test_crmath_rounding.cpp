// SPDX-License-Identifier: MIT
// The geodesy's functions are correctly rounded: each result is the double
// nearest to the exact value, here the 113-bit value of GCC's libquadmath
// rounded to double (its own error, below one unit of its last bit, decides
// nothing unless the exact value lies within 2^-112 of a midpoint).
// Here: over the arguments the geodesy passes and wider ranges, the
// functions that evaluate two arguments at once against their one-argument
// forms, and the special operands.
#include <quadmath.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "crmath/crmath.h"
#include "test_crmath.h"

namespace {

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
  correctly_rounded("acos", [](rng& r) { return 1 - r.in(0, 0x1p-15); }, cr_acos, [](__float128 x) { return acosq(x); });
  correctly_rounded("sin", [](rng& r) { return r.in(-1e-2, 1e-2) * DEG; }, cr_sin, [](__float128 x) { return sinq(x); });
  correctly_rounded("sin", [](rng& r) { return r.in(-0x1p-6, 0x1p-6); }, cr_sin, [](__float128 x) { return sinq(x); });
  correctly_rounded("cos", [](rng& r) { return r.in(-0x1p-6, 0x1p-6); }, cr_cos, [](__float128 x) { return cosq(x); });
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

TEST(CorrectlyRounded, SinCosAtOnceIsSinAndCos)
{
  // cr_sincos shares the first evaluation's terms: its two results must
  // be cr_sin's and cr_cos's bits, over the latitudes the legs pass, the
  // edges of the range where it shares them, and beyond.
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double lo, hi;
  } ranges[] = {{-90 * DEG, 90 * DEG}, {-1.5, 1.5}, {-0x1p-7, 0x1p-7}, {1.4, 1.6}, {-1e4, 1e4}};
  std::vector<double> xs = {0.0, -0.0, 0x1p-7, -0x1p-7, std::nextafter(0x1p-7, 0.0), 1.5, -1.5,
                            std::nextafter(1.5, 0.0), 1.57, inf, -inf, std::nan(""),
                            // hard cases of sin and cos (PublishedHardToRoundArguments)
                            0x1.0192deafac33fp+0, 0x1.05149eefb774ap-1, 0x1.0518fffe634f2p-2, 0x1.00147eec5cfa5p+0,
                            0x1.00786b0bf421p-2, 0x1.0203b71ba100fp-1, 0x1.146de9a66c2e3p+0};
  rng r;
  for (const auto& g : ranges)
    for (int i = 0; i < N / 5; i++)
      xs.push_back(r.in(g.lo, g.hi));
  int wrong = 0;
  for (double x : xs) {
    double s, c;
    cr_sincos(x, &s, &c);
    if ((bits(s) != bits(cr_sin(x)) || bits(c) != bits(cr_cos(x))) && wrong++ < 5)
      ADD_FAILURE() << "sincos(" << std::hexfloat << x << ") = " << s << ", " << c << "; sin " << cr_sin(x) << ", cos "
                    << cr_cos(x);
  }
  EXPECT_EQ(wrong, 0);
}

TEST(CorrectlyRounded, TwoLanesAtOnceAreTheOneLaneFunction)
{
  // cr_pow2 and cr_atan_x2 evaluate two arguments together: each lane's
  // first evaluation must be the one-lane function's, hi and lo to the
  // bit, and each result its result, over the Mercator iteration's
  // arguments, the edges of the domain where the pair goes together,
  // pairs with an argument outside it, and the lanes whose rounding test
  // declines (then the one-lane function decides).
  const double y0 = 0.04090947;
  auto base = [](rng& r) {
    double s = 0.0818 * std::sin(r.in(-1.6, 1.6));
    return (1 - s) / (1 + s);
  };
  const struct {
    const char* name;
    std::vector<double> edges;
    std::vector<double> ys;  // pow's exponents (atan: one, unused)
    std::function<std::array<double, 3>(rng&, int)> draw;
    std::function<void(const double*, double, double*)> f2;
    std::function<bool(const double*, double, cr_approx*)> approx2;
    std::function<double(double, double)> f;
    std::function<bool(double, double, cr_approx*)> approx;
  } cases[] = {
      {"pow2",
       {0.84, 1.19, std::nextafter(0.84, 0.0), std::nextafter(1.19, 2.0), 1.0, std::nextafter(1.0, 0.0), 0.5, 2.0,
        1e-300, 0.0, std::nan("")},
       {y0, 0.0625, -0.0625, std::nextafter(0.0625, 1.0), 0.0, 2.5},
       [&](rng& r, int i) {
         return std::array<double, 3>{base(r), i % 8 ? base(r) : r.in(0.84, 1.19), i % 16 ? y0 : r.in(-0.0625, 0.0625)};
       },
       [](const double* b, double y, double* out) { cr_pow2(b, y, out); },
       [](const double* b, double y, cr_approx* a) { return cr_pow2_approx(b, y, a); },
       [](double b, double y) { return cr_pow(b, y); },
       [](double b, double y, cr_approx* a) { return cr_pow_approx(b, y, a); }},
      {"atan_x2",
       {1.0, std::nextafter(1.0, 2.0), std::nextafter(1.0, 0.0), 0x1p-1074, 0.0, -0.0, -0.5, 2.0, 0.5 / 128,
        1.5 / 128, std::nan("")},
       {0.0},
       [&](rng& r, int i) {
         // t p of the iteration: exp(-N / a) times a power next to 1
         double t0 = std::exp(-r.in(0, 3)), t1 = i % 8 ? std::exp(-r.in(0, 3)) : r.unit();
         return std::array<double, 3>{t0 * base(r), t1 * base(r), 0.0};
       },
       [](const double* x, double, double* out) { cr_atan_x2(x, out); },
       [](const double* x, double, cr_approx* a) { return cr_atan_x2_approx(x, a); },
       [](double x, double) { return cr_atan(x); },
       [](double x, double, cr_approx* a) { return cr_atan_approx(x, a); }},
  };
  for (const auto& c : cases) {
    std::vector<std::array<double, 3>> args;  // x0, x1, y
    for (double e : c.edges)
      for (double f : {e, c.edges[0], c.edges[1]})
        for (double y : c.ys) {
          args.push_back({e, f, y});
          args.push_back({f, e, y});
        }
    rng r;
    for (int i = 0; i < N; i++)
      args.push_back(c.draw(r, i));
    int wrong = 0, together = 0, declined = 0;
    for (const auto& [x0, x1, y] : args) {
      const double x[2] = {x0, x1};
      double got[2];
      c.f2(x, y, got);
      cr_approx a2[2];
      const bool both = c.approx2(x, y, a2);
      together += both;
      for (int l = 0; l < 2; l++) {
        if (bits(got[l]) != bits(c.f(x[l], y)) && wrong++ < 5)
          ADD_FAILURE() << std::hexfloat << c.name << " lane " << l << " (" << x[l] << ", " << y << ") = " << got[l]
                        << "; one lane " << c.f(x[l], y);
        if (!both)
          continue;
        cr_approx a;
        double ignored;
        declined += !cr_rounds(&a2[l], &ignored);
        if ((!c.approx(x[l], y, &a) || bits(a.hi) != bits(a2[l].hi) || bits(a.lo) != bits(a2[l].lo) ||
             a.eps != a2[l].eps || a.scale != a2[l].scale) &&
            wrong++ < 5)
          ADD_FAILURE() << std::hexfloat << c.name << " lane " << l << " (" << x[l] << ", " << y << "): " << a2[l].hi
                        << " + " << a2[l].lo << "; one lane's first evaluation " << a.hi << " + " << a.lo;
      }
    }
    EXPECT_EQ(wrong, 0) << c.name;
    EXPECT_GE(together, N * 9 / 10) << c.name;  // most pairs go together
    EXPECT_GE(declined, 5) << c.name;  // the fallback of a declined lane is exercised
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
