// SPDX-License-Identifier: MIT
// The document writers of brinecast and what they share.
#ifndef BRINECAST_WRITERS_H
#define BRINECAST_WRITERS_H

#include <cstdio>

#include "fshfunc.h"
#include "projection.h"
#include "textout.h"

// Raw FSH position: `lat` receives the Mercator northing in metres (not yet
// a latitude), `lon` the longitude in degrees.
void raycoord_norm(int32_t lat0, int32_t lon0, double* lat, double* lon);
// Raw FSH position to latitude and longitude in degrees.
coord fsh_position(const ellipsoid_t* el, int32_t north, int32_t east);
// Stored temperature (1/100 K) in degrees Celsius.
inline double fsh_celsius(unsigned tempr) { return tempr / 100.0 - 273.15; }

// "%.1f" of the values that repeat from point to point: a temperature in
// degrees Celsius, a depth in centimetres as metres and as a (negative)
// GPX elevation.
void out_celsius(out_t* out, uint16_t tempr);
void out_depth_m(out_t* out, int32_t depth);
void out_depth_ele(out_t* out, int32_t depth);
// The same at p, in a stretch reserved with out_room (FIXED_ROOM bytes).
char* put_celsius(char* p, uint16_t tempr);
char* put_depth_m(char* p, int32_t depth);
char* put_depth_ele(char* p, int32_t depth);

// CSV listing.
int wpt_01_output(out_t* out, const fsh_block_t* blk, const ellipsoid_t* el);
int track_output(out_t* out, const track_t* trk, int cnt, const ellipsoid_t* el);
int route_output(out_t* out, const route21_t* rte, int cnt, const ellipsoid_t* el);
void output_wpt(out_t* out, const fsh_wpt_data_t* wpd, const ellipsoid_t* el, int64_t guid);
void hexdump(const void* buf, int len);

// OSM XML 0.6.
void esc_txt(const char* src, int slen, char* dst, int dstlen, const char* esc);
int64_t get_id();
void osm_start(out_t* out);
void osm_end(out_t* out);
void output_osm_nodes(out_t* out, const fsh_wpt_data_t* wpd, const ellipsoid_t* el, int64_t id, const char* wpt_type);
int wpt_01_output_osm_nodes(out_t* out, const fsh_block_t* blk, const ellipsoid_t* el);
int track_output_osm_nodes(out_t* out, track_t* trk, int cnt, const ellipsoid_t* el);
int route_output_osm_nodes(out_t* out, route21_t* rte, int cnt, const ellipsoid_t* el);
int track_output_osm_ways(out_t* out, const track_t* trk, int cnt);
int route_output_osm_ways(out_t* out, const route21_t* rte, int cnt);

// GPX 1.1.
void gpx_start(out_t* out);
void gpx_end(out_t* out);
void output_gpx_wpt(out_t* out, const fsh_wpt_data_t* wpd, const ellipsoid_t* el, int type);
int wpt_01_output_gpx_nodes(out_t* out, const fsh_block_t* blk, const ellipsoid_t* el);
int route_output_gpx_ways(out_t* out, const route21_t* rte, int cnt, const ellipsoid_t* el);
int track_output_gpx(out_t* out, const track_t* trk, int cnt, const ellipsoid_t* el);

#endif
