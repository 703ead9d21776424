// SPDX-License-Identifier: MIT
// The geodesy's functions are correctly rounded: each result is the double
// nearest to the exact value, here the 113-bit value of GCC's libquadmath
// rounded to double (its own error, below one unit of its last bit, decides
// nothing unless the exact value lies within 2^-112 of a midpoint).
#include <quadmath.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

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

}  // namespace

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

TEST(CorrectlyRounded, PublishedHardToRoundArguments)
{
  // Arguments whose exact result lies nearest to a midpoint between two
  // doubles or to a double (43 to 59 identical bits after the round bit),
  // from Lefèvre and Muller's searches of worst cases (V. Lefèvre's
  // testlibm data, as the CORE-MATH project lists them for each function):
  // where a rounding test is least certain. The fast path must decline or
  // round them right, and each function must return the correctly rounded
  // result for every one.
  struct hard {
    const char* name;
    double (*f)(double);
    bool (*approx)(double, cr_approx*);
    __float128 (*q)(__float128);
    std::vector<double> x;
  };
  const hard cases[] = {
      {"sin", cr_sin, cr_sin_approx, sinq,
       {0x1.005023d32fee5p+1, 0x1.00874a5f9fc33p-13, 0x1.009ee184a02e7p-8, 0x1.0102947e7003bp-3, 0x1.0192deafac33fp+0,
        0x1.034c2318b3f2dp+0, 0x1.04394261cffa6p-1, 0x1.043e268ba402ap+1, 0x1.05149eefb774ap-1, 0x1.0518fffe634f2p-2,
        0x1.057e5c72ad274p+0, 0x1.07d5978b896fcp+0, 0x1.07edc73037d32p+1, 0x1.08c495b034a31p+0, 0x1.093026e62d889p+1,
        0x1.0aedf4dd4ccf8p-2, 0x1.0ba1b997d2e32p+0, 0x1.0d80ff9981295p+0, 0x1.0e9f8bb095163p+1, 0x1.104614176463ep+0,
        0x1.184a0aa58191dp-24, 0x1.1da5d5a23306dp+0, 0x1.1fa6b462b1c81p+1, 0x1.23f40dccdef72p+0}},
      {"cos", cr_cos, cr_cos_approx, cosq,
       {0x1.0009effd4bedap-12, 0x1.00147eec5cfa5p+0, 0x1.0066bbcf2cf68p-7, 0x1.00786b0bf421p-2, 0x1.0155dcbae56fdp-2,
        0x1.0203b71ba100fp-1, 0x1.062a2f8ff7e5p+0, 0x1.065be6e6ee03cp-1, 0x1.06beb681df3acp-3, 0x1.0813eb8986375p-1,
        0x1.090379dc5cdf1p-2, 0x1.0bfbedfb16285p+0, 0x1.0c86069092edcp+0, 0x1.0d726986bc5f6p-1, 0x1.0f16c6f632009p+0,
        0x1.0f876ccdf6cd6p-25, 0x1.0fb6b9c0eec57p-1, 0x1.11a08114c99bcp+0, 0x1.11ba803f22334p-1, 0x1.146de9a66c2e3p+0,
        0x1.1c2d9650ac5f2p+0, 0x1.1e400c741b302p+0, 0x1.1f7ef6ffd562p+0, 0x1.217532b8faae7p+0}},
      {"exp", cr_exp, cr_exp_approx, expq,
       {0x1.0122ef37212ebp-1, 0x1.00d48a707b93ep-1, 0x1.00e0e33c8c3fdp-1, 0x1.00bcc31ebded7p-1, 0x1.012c061237773p-1,
        0x1.0303c5638675fp-1, 0x1.0582220d9645ep-1, 0x1.091b18c62db66p-1, 0x1.1adc759a06e51p-1, 0x1.2755d9cc3b888p-1,
        0x1.305cf6d213b3fp-1, 0x1.4eaff005010dp-1, 0x1.62e062da73194p-1, 0x1.7ac1e2a73d147p-1, 0x1.8a8f202149fb4p-1,
        0x1.a39f1e3bc67ebp-1, 0x1.c43682353601ep-1, 0x1.fedc746ddf8fap-1, 0x1.008eb56314daap+0, 0x1.0f67c115ce1dep+0,
        0x1.2c54cb8371084p+0, 0x1.3ee2368bc0548p+0, 0x1.5d381153c7735p+0, 0x1.704809e9afabdp+0}},
      {"atan", cr_atan, cr_atan_approx, atanq,
       {0x1.000321dec01a8p-10, 0x1.00046968c6c71p+11, 0x1.0007ba6fbd19ap-15, 0x1.00094221b47e5p+7, 0x1.000a9ac7bfd91p-4,
        0x1.000adaedb43f3p+0, 0x1.000ebcb0aa83cp-3, 0x1.0010debd6372dp+15, 0x1.00110cb9144eep+32, 0x1.002657c1a3eap+1,
        0x1.002a1bf91d1aep+2, 0x1.00376e5478868p+0, 0x1.0061c6a5a887fp-1, 0x1.0066febc06a6bp-1, 0x1.008a9b90810dcp-1,
        0x1.008dfa51c8e84p-1, 0x1.009d3bc8c2f47p-2, 0x1.00b7df69ad2c2p-1, 0x1.010190c7f7d6fp+0, 0x1.0124f5587c85bp+0,
        0x1.0136abc19c1a3p+0, 0x1.015230a316473p+0, 0x1.02a3ad2ef6f3cp-24, 0x1.02c0e7bad8ce8p+44}},
      {"acos", cr_acos, cr_acos_approx, acosq,
       {0x1.ffffffffffdcp-1, 0x1.dffff776c7505p-1, 0x1.fffffffffffffp-1, 0x1.022efc1ed056dp-1, 0x1.064abf8e63253p-1,
        0x1.08e9c87f4b0a6p-3, 0x1.08f067eee444dp-2, 0x1.0ac3566d3857cp-6, 0x1.0bf1aef3b811ep-1, 0x1.297c587bf1e61p-1,
        0x1.3e3bf2c2f1a34p-1, 0x1.4182199998587p-1, 0x1.583cb62c62616p-1, 0x1.7097b10828724p-1, 0x1.900bd01c3c504p-1,
        0x1.a12c237680f2dp-1, 0x1.c15aa293be744p-1, 0x1.dc0fc20e8653fp-1, 0x1.f10472f44c9c1p-1, 0x1.fe07388a05858p-1,
        0x1.ff83d237b93f7p-1, 0x1.fffc023d378b6p-1, 0x1.ffffb339df803p-1, 0x1.fffff7ac85babp-1}},
  };
  for (const auto& c : cases)
    for (double x : c.x)
      for (double s : {1.0, -1.0}) {  // both signs (each function's symmetry is its own code)
        double v = s * x;
        double want = static_cast<double>(c.q(v)), got = c.f(v), fast, last;
        cr_approx a;
        EXPECT_EQ(bits(got), bits(want)) << c.name << "(" << std::hexfloat << v << ") = " << got << ", correctly rounded "
                                         << want;
        if (c.approx(v, &a) && cr_rounds(&a, &fast)) {
          EXPECT_EQ(bits(fast), bits(want)) << c.name << "(" << std::hexfloat << v << "): the rounding test decided "
                                            << fast;
        }
        // The last resort alone decides each of them, and right: the
        // careful path leaves it those nearest to a midpoint (exp(0x1.3ee2368bc0548p+0),
        // 2^-102.4 from one, acos(0x1.4182199998587p-1), 2^-107.2).
        EXPECT_TRUE(cr_last_resort(c.name, v, 0, &last)) << c.name << "(" << std::hexfloat << v << ")";
        EXPECT_EQ(bits(last), bits(want)) << c.name << "(" << std::hexfloat << v << "): the last resort gave " << last;
      }
}

TEST(CorrectlyRounded, ExactMidpointsOfPowRoundToEven)
{
  // Powers that are exactly midpoints between two doubles (54 significant
  // bits: b of 27 bits squared, of 18 bits cubed), and exact doubles: no
  // evaluation's error bound can decide a midpoint, so the last resort
  // takes the value for the midpoint and rounds to even, as the exact
  // result does.
  const struct {
    double b, y;
  } cases[] = {
      {0x1p27 - 1, 2}, {0x1p27 - 3, 2}, {(0x1p27 - 1) * 0x1p-27, 2}, {(0x1p27 - 5) * 0x1p-40, 2},
      {0x1p18 - 1, 3}, {(0x1p18 - 3) * 0x1p-18, 3}, {0x1p27 - 1, 1}, {0x1p52 + 0x1p27 + 1, 0.5},
  };
  for (const auto& c : cases) {
    __float128 q = 1;  // exact: at most 113 bits
    if (c.y == 0.5)
      q = sqrtq(c.b);
    else
      for (int i = 0; i < c.y; i++)
        q *= c.b;
    double want = static_cast<double>(q), last;
    EXPECT_EQ(bits(cr_pow(c.b, c.y)), bits(want)) << std::hexfloat << "pow(" << c.b << ", " << c.y << ")";
    cr_last_resort("pow", c.b, c.y, &last);
    EXPECT_EQ(bits(last), bits(want)) << std::hexfloat << "pow(" << c.b << ", " << c.y << "): the last resort";
  }
}
