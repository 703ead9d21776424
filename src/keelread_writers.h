// SPDX-License-Identifier: MIT
// The writers of keelread: the header summary and the track points of a
// decoded ADM file, as CSV lines or OSM soundings, on standard output.
#ifndef KEELREAD_WRITERS_H
#define KEELREAD_WRITERS_H

#include "admfunc.h"

// One CSV line ("time,lat,lon,depth,temperature") of a track point.
void output_node(const adm_track_point_t* tp);
// One OSM node of a track point, with the next id (-1, -2, ...).
void output_osm_node(const adm_track_point_t* tp);
// The whole document body: the summary comment, then every point that the
// file holds, in the chosen format (FMT_CSV or FMT_OSM).
void parse_adm(const adm_view_t* v, int format);

#endif
