// The document writers of brinecast and what they share.
#ifndef BRINECAST_H
#define BRINECAST_H

#include <cstdio>

#include "fshfunc.h"
#include "projection.h"

// Raw FSH position: `lat` receives the Mercator northing in metres (not yet
// a latitude), `lon` the longitude in degrees.
void raycoord_norm(int32_t lat0, int32_t lon0, double* lat, double* lon);
// Raw FSH position to latitude and longitude in degrees.
coord fsh_position(const ellipsoid_t* el, int32_t north, int32_t east);
// Stored temperature (1/100 K) in degrees Celsius.
inline double fsh_celsius(unsigned tempr) { return tempr / 100.0 - 273.15; }

// CSV listing.
int wpt_01_output(FILE* out, const fsh_block_t* blk, const ellipsoid_t* el);
int track_output(FILE* out, const track_t* trk, int cnt, const ellipsoid_t* el);
int route_output(FILE* out, const route21_t* rte, int cnt, const ellipsoid_t* el);
void output_wpt(FILE* out, const fsh_wpt_data_t* wpd, const ellipsoid_t* el, int64_t guid);
void hexdump(const void* buf, int len);

// OSM XML 0.6.
void esc_txt(const char* src, int slen, char* dst, int dstlen, const char* esc);
int get_id();
void osm_start(FILE* out);
void osm_end(FILE* out);
void output_osm_nodes(FILE* out, const fsh_wpt_data_t* wpd, const ellipsoid_t* el, int id, const char* wpt_type);
int wpt_01_output_osm_nodes(FILE* out, const fsh_block_t* blk, const ellipsoid_t* el);
int track_output_osm_nodes(FILE* out, track_t* trk, int cnt, const ellipsoid_t* el);
int route_output_osm_nodes(FILE* out, route21_t* rte, int cnt, const ellipsoid_t* el);
int track_output_osm_ways(FILE* out, const track_t* trk, int cnt);
int route_output_osm_ways(FILE* out, const route21_t* rte, int cnt);

// GPX 1.1.
void gpx_start(FILE* out);
void gpx_end(FILE* out);
void output_gpx_wpt(FILE* out, const fsh_wpt_data_t* wpd, const ellipsoid_t* el, int type);
int wpt_01_output_gpx_nodes(FILE* out, const fsh_block_t* blk, const ellipsoid_t* el);
int route_output_gpx_ways(FILE* out, const route21_t* rte, int cnt, const ellipsoid_t* el);
int track_output_gpx(FILE* out, const track_t* trk, int cnt, const ellipsoid_t* el);

#endif
