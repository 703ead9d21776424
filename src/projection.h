// SPDX-License-Identifier: MIT
// Geodesy on the WGS84 ellipsoid: the ellipsoidal Mercator northing and its
// inverse, and the bearing and great-circle length of a leg.
#ifndef PROJECTION_H
#define PROJECTION_H

struct ellipsoid_t {
  double a;  // semi-major axis, m
  double b;  // semi-minor axis, m
  double e;  // first eccentricity, from a and b
};

// A position in degrees.
struct coord {
  double lat, lon;
};

// A leg: bearing in degrees clockwise from north, [0, 360), and length in
// degrees of great-circle arc (x 60 = nautical miles).
struct pcoord {
  double bearing, dist;
};

// The WGS84 ellipsoid, its eccentricity computed.
ellipsoid_t wgs84();
// Latitude in radians whose ellipsoidal Mercator northing is `N` metres.
double phi_iterate_merc(const ellipsoid_t* el, double N);
// Ellipsoidal Mercator northing in metres of latitude `lat` (radians).
double northing(const ellipsoid_t* el, double lat);
pcoord coord_diff(const coord* src, const coord* dst);

// The sine and cosine of a position's latitude as coord_diff takes them,
// so that a walk along a track computes them once per position instead of
// once for each of its two legs; the results are the same, bit for bit.
struct coord_trig {
  double sin_lat, cos_lat;
};
coord_trig coord_trig_of(const coord* c);
pcoord coord_diff_trig(const coord* src, const coord_trig* src_t, const coord* dst, const coord_trig* dst_t);

#endif
