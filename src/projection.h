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
// The same for n northings at once: phi[i] from N[i], each bit for bit what
// phi_iterate_merc gives (which is this with n = 1). Every caller that
// converts more than one position at a time comes through here.
void phi_iterate_merc_n(const ellipsoid_t* el, const double* N, double* phi, int n);
// Ellipsoidal Mercator northing in metres of latitude `lat` (radians).
double northing(const ellipsoid_t* el, double lat);
pcoord coord_diff(const coord* src, const coord* dst);

// The legs of a walk along positions, n at a time: legs[i] runs from the
// position before c[i] to c[i], the position before c[0] being the last
// one of the previous call (a walk's first leg is {0, 0}). Each leg is bit
// for bit coord_diff of its two ends (which is this with one leg); every
// position's sine and cosine of latitude is computed once, for its two
// legs.
struct coord_trig {
  double sin_lat, cos_lat;
};
struct leg_walk {
  bool have_prev = false;
  coord prev{};
  coord_trig prev_t{};
};
void coord_legs(leg_walk* w, const coord* c, pcoord* legs, int n);

#endif
