// SPDX-License-Identifier: MIT
// The arguments hardest to round: the published worst cases of sin, cos,
// exp, atan and acos, where the rounding tests are least certain and the
// last resort decides, and the powers that are exact midpoints between two
// doubles, which round to even. Against the 113-bit reference of
// libquadmath.
#include <quadmath.h>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "crmath/crmath.h"
#include "test_crmath.h"

namespace {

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

}  // namespace
