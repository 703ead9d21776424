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

#include "crmath.h"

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

// One step of the iteration. `t` is exp(-N / a), the same for every step
// of one northing, so it is computed once per northing instead of once per
// step: the value, and so every digit of the result, is the same.
static double phi_rev_merc(const ellipsoid_t* el, double t, double phi0)
{
  double esin = el->e * cr_sin(phi0);
  return PI_2 - 2 * cr_atan(t * cr_pow((1 - esin) / (1 + esin), el->e / 2));
}

double phi_iterate_merc(const ellipsoid_t* el, double N)
{
  const double t = cr_exp(-N / el->a);
  // The first step starts from phi0 = 0, where sin is exactly 0 and the
  // power of exactly 1 is exactly 1: it is pi/2 - 2 atan(t), bit for bit.
  double phi0 = 0, phi = PI_2 - 2 * cr_atan(t);
  for (int i = 1; std::fabs(phi - phi0) > 1.5e-8 && i < 32; i++) {
    phi0 = phi;
    phi = phi_rev_merc(el, t, phi0);
  }
  return phi;
}

double northing(const ellipsoid_t* el, double lat)
{
  double esin = el->e * std::sin(lat);
  return el->a * std::log(std::tan(PI_4 + lat / 2) * std::pow((1 - esin) / (1 + esin), el->e / 2));
}

coord_trig coord_trig_of(const coord* c) { return {cr_sin(c->lat * DEG_RAD), cr_cos(c->lat * DEG_RAD)}; }

pcoord coord_diff(const coord* src, const coord* dst)
{
  coord_trig s = coord_trig_of(src), d = coord_trig_of(dst);
  return coord_diff_trig(src, &s, dst, &d);
}

pcoord coord_diff_trig(const coord* src, const coord_trig* src_t, const coord* dst, const coord_trig* dst_t)
{
  pcoord pc;
  double dlat = dst->lat - src->lat;
  double dlon = dst->lon - src->lon;
  pc.bearing = cr_atan2(cr_cos((src->lat + dst->lat) / 2 * DEG_RAD) * dlon, dlat) / DEG_RAD;
  if (pc.bearing < 0)
    pc.bearing += 360;
  // Law of cosines on the sphere. For (nearly) identical positions rounding
  // can push the sum just past 1, where acos is undefined: clamp it, so
  // that such a leg has length 0 and never NaN.
  double c = src_t->sin_lat * dst_t->sin_lat + src_t->cos_lat * dst_t->cos_lat * cr_cos(dlon * DEG_RAD);
  if (c > 1)
    c = 1;
  else if (c < -1)
    c = -1;
  pc.dist = cr_acos(c) / DEG_RAD;
  return pc;
}
