// SPDX-License-Identifier: MIT
// The archive's raw units as degrees, metres and degrees Celsius: what the
// documents and the GDAL driver make of a stored position, depth or
// temperature.
#ifndef FSHUNITS_H
#define FSHUNITS_H

#include <cstdint>

#include "projection.h"

// Raw FSH position: `lat` receives the Mercator northing in metres (not yet
// a latitude), `lon` the longitude in degrees.
void raycoord_norm(int32_t lat0, int32_t lon0, double* lat, double* lon);
// Raw FSH position to latitude and longitude in degrees.
coord fsh_position(const ellipsoid_t* el, int32_t north, int32_t east);
// The same for n stored positions at once, c[i] from raw[i], each bit for
// bit what fsh_position gives (which is this with n = 1): the Mercator
// iterations of several positions run side by side (phi_iterate_merc_n),
// several times faster than one after the other. Every writer and the
// GDAL driver convert runs of positions through here.
struct fsh_raw_pos {
  int32_t north, east;
};
void fsh_positions(const ellipsoid_t* el, const fsh_raw_pos* raw, coord* c, int n);
// What a caller converts at a time: long enough for the lanes, short
// enough to live on the stack.
constexpr int FSH_POS_RUN = 64;

// Stored temperature (1/100 K) in degrees Celsius; 0xffff means none.
constexpr uint16_t FSH_NO_TEMPR = 0xffff;
inline double fsh_celsius(unsigned tempr) { return tempr / 100.0 - 273.15; }
// Stored depth (cm) in metres below the surface, and as the (negative)
// elevation of GPX; -1 means none.
constexpr int32_t FSH_NO_DEPTH = -1;
inline double fsh_depth_m(int32_t depth) { return depth / 100.0; }
inline double fsh_elevation(int32_t depth) { return depth / -100.0; }

#endif
