// SPDX-License-Identifier: MIT
// The document writers of brinecast: one entry per document, each writing
// the whole document from the decoded archive, and what the three share.
#ifndef BRINECAST_WRITERS_H
#define BRINECAST_WRITERS_H

#include "fshfunc.h"
#include "fshunits.h"
#include "projection.h"
#include "textout.h"
#include "xmltext.h"

// The annotated CSV listing: waypoints, tracks, routes.
void write_csv(out_t* out, const fsh_archive_t* a, const ellipsoid_t* el);
// The OSM XML 0.6 document: a node per waypoint, written track point and
// route waypoint, then a way per track and route.
void write_osm(out_t* out, const fsh_archive_t* a, const ellipsoid_t* el);
// The GPX 1.1 document: waypoints, routes, tracks.
void write_gpx(out_t* out, const fsh_archive_t* a, const ellipsoid_t* el);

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

#endif
