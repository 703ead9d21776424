// SPDX-License-Identifier: MIT
// Ellipsoidal Mercator and legs.
//
// The northing of latitude phi on an ellipsoid of eccentricity e is
//   N = a ln( tan(pi/4 + phi/2) ((1 - e sin phi) / (1 + e sin phi))^(e/2) ).
// It has no closed inverse; the classic fixed-point iteration
//   phi' = pi/2 - 2 atan( exp(-N/a) ((1 - e sin phi) / (1 + e sin phi))^(e/2) )
// converges linearly with a factor of about e^2, so a handful of steps
// reach 1.5e-8 rad (0.1 m) anywhere but at the poles; the cap of 32 steps
// only bounds the cost of values far outside the charts.
//
// Every formula is evaluated in the order written here: the documents are
// compared digit for digit, so a rearranged expression is a different
// result. For the same reason the functions are the correctly rounded
// ones of crmath.h, not the C library's, whose last bits differ between
// libraries and machines; only the northing, which the fixture builder and
// the tests use, stays with the C library. The iteration below skips only
// work whose result is known exactly; the tests compare it bit for bit
// with the plain form.
#include "projection.h"

#include <cmath>

#include "crmath/crmath.h"

static constexpr double PI_2 = 1.5707963267948966;
static constexpr double PI_4 = 0.7853981633974483;
static constexpr double DEG_RAD = 0.017453292519943295;  // radians in one degree

ellipsoid_t wgs84()
{
  ellipsoid_t el{6378137.0, 6356752.3142, 0};
  double r = el.b / el.a;
  el.e = std::sqrt(1 - r * r);
  return el;
}

// The iteration runs in lanes: LANES northings at a time, their steps
// interleaved. Each northing's operations are those of the one-northing
// form in the same order, so each result is the same bits; but the steps
// of one northing form a single chain of dependent calls (sin, then pow,
// then atan, then the next step's sin), whose latencies the processor can
// only overlap with the independent chains of other northings.
//
// One step: phi' = pi/2 - 2 atan(t ((1 - e sin phi) / (1 + e sin phi))^(e/2)).
// `t` is exp(-N / a), the same for every step of one northing, so it is
// computed once per northing instead of once per step: the value, and so
// every digit of the result, is the same. The first step starts from
// phi0 = 0, where sin is exactly 0 and the power of exactly 1 is exactly 1:
// it is pi/2 - 2 atan(t), bit for bit.
static constexpr int LANES = 4;
static_assert(LANES % 2 == 0, "the powers and arctangents go by pairs of lanes");

void phi_iterate_merc_n(const ellipsoid_t* el, const double* N, double* phi_out, int n)
{
  const double e = el->e, half_e = el->e / 2;
  for (int base = 0; base < n; base += LANES) {
    const int m = n - base < LANES ? n - base : LANES;
    double t[LANES] = {}, phi0[LANES] = {}, phi[LANES] = {}, esin[LANES] = {}, p[LANES] = {};
    unsigned active = 0;
    for (int l = 0; l < m; l++)
      t[l] = cr_exp(-N[base + l] / el->a);
    for (int l = 0; l < m; l++) {
      phi0[l] = 0;
      phi[l] = PI_2 - 2 * cr_atan(t[l]);
      if (std::fabs(phi[l] - phi0[l]) > 1.5e-8)
        active |= 1u << l;
    }
    for (int i = 1; active && i < 32; i++) {
      for (int l = 0; l < LANES; l++)
        if (active >> l & 1) {
          phi0[l] = phi[l];
          esin[l] = e * cr_sin(phi0[l]);
        }
      // The powers by pairs of lanes, both evaluated together (a lane no
      // longer active has a base from its last step, or 1: its power is
      // not used).
      double pb[LANES];
      for (int l = 0; l < LANES; l++)
        pb[l] = (1 - esin[l]) / (1 + esin[l]);
      for (int l = 0; l < LANES; l += 2)
        if (active >> l & 3)
          cr_pow2(&pb[l], half_e, &p[l]);
      double at[LANES], tp[LANES];
      for (int l = 0; l < LANES; l++)
        tp[l] = t[l] * p[l];
      for (int l = 0; l < LANES; l += 2)
        if (active >> l & 3)
          cr_atan_x2(&tp[l], &at[l]);
      for (int l = 0; l < LANES; l++)
        if (active >> l & 1) {
          phi[l] = PI_2 - 2 * at[l];
          if (!(std::fabs(phi[l] - phi0[l]) > 1.5e-8))
            active &= ~(1u << l);
        }
    }
    for (int l = 0; l < m; l++)
      phi_out[base + l] = phi[l];
  }
}

double phi_iterate_merc(const ellipsoid_t* el, double N)
{
  double phi;
  phi_iterate_merc_n(el, &N, &phi, 1);
  return phi;
}

double northing(const ellipsoid_t* el, double lat)
{
  double esin = el->e * std::sin(lat);
  return el->a * std::log(std::tan(PI_4 + lat / 2) * std::pow((1 - esin) / (1 + esin), el->e / 2));
}

// The legs in stages over a run of positions: each stage's calls belong
// to different legs and are independent, so that their latencies overlap;
// each leg's operations are the one-leg form's, in its order.
void coord_legs(leg_walk* w, const coord* c, pcoord* legs, int n)
{
  constexpr int RUN = 64;
  for (int base = 0; base < n; base += RUN) {
    const int m = n - base < RUN ? n - base : RUN;
    const coord* dst = c + base;
    pcoord* leg = legs + base;
    coord_trig t[RUN];
    for (int i = 0; i < m; i++)
      cr_sincos(dst[i].lat * DEG_RAD, &t[i].sin_lat, &t[i].cos_lat);
    // Leg i from src[i]: the previous position.
    coord src[RUN];
    coord_trig src_t[RUN];
    int first = 0;
    if (w->have_prev) {
      src[0] = w->prev;
      src_t[0] = w->prev_t;
    } else if (m > 0) {
      leg[0] = {0, 0};
      first = 1;
    }
    for (int i = 1; i < m; i++) {
      src[i] = dst[i - 1];
      src_t[i] = t[i - 1];
    }
    double dlat[RUN], dlon[RUN], x[RUN], cd[RUN];
    for (int i = first; i < m; i++) {
      dlat[i] = dst[i].lat - src[i].lat;
      dlon[i] = dst[i].lon - src[i].lon;
      x[i] = cr_cos((src[i].lat + dst[i].lat) / 2 * DEG_RAD) * dlon[i];
    }
    for (int i = first; i < m; i++)
      cd[i] = cr_cos(dlon[i] * DEG_RAD);
    for (int i = first; i < m; i++) {
      leg[i].bearing = cr_atan2(x[i], dlat[i]) / DEG_RAD;
      if (leg[i].bearing < 0)
        leg[i].bearing += 360;
    }
    // Law of cosines on the sphere. For (nearly) identical positions
    // rounding can push the sum just past 1, where acos is undefined:
    // clamp it, so that such a leg has length 0 and never NaN. It rounds
    // as often to one unit below 1 (at about one latitude in seven), which
    // acos makes 0.1 m: a boat at anchor that logs one place all night
    // would gain hundreds of metres. Two identical positions are no leg at
    // all, length 0 and bearing 0, whatever the sum; every other leg is
    // the formula's.
    for (int i = first; i < m; i++) {
      if (dst[i].lat == src[i].lat && dst[i].lon == src[i].lon) {
        leg[i] = {0, 0};
        continue;
      }
      double cs = src_t[i].sin_lat * t[i].sin_lat + src_t[i].cos_lat * t[i].cos_lat * cd[i];
      if (cs > 1)
        cs = 1;
      else if (cs < -1)
        cs = -1;
      leg[i].dist = cr_acos(cs) / DEG_RAD;
    }
    if (m > 0) {
      w->have_prev = true;
      w->prev = dst[m - 1];
      w->prev_t = t[m - 1];
    }
  }
}

pcoord coord_diff(const coord* src, const coord* dst)
{
  leg_walk w;
  const coord ends[2] = {*src, *dst};
  pcoord legs[2];
  coord_legs(&w, ends, legs, 2);
  return legs[1];
}
