// SPDX-License-Identifier: MIT
// The writers of keelread: each writes a whole document of a decoded ADM
// file, the summary of its header tables inside an XML comment, then its
// track points as CSV lines or as OSM soundings.
#ifndef KEELREAD_WRITERS_H
#define KEELREAD_WRITERS_H

#include <cstdio>

#include "admfunc.h"
#include "textout.h"

// The CSV document: the summary, then a line "%3d: time,lat,lon,depth,
// temperature" per point.
void write_adm_csv(out_t* out, const adm_view_t* v);
// The OSM document: the <osm> frame around the summary and a node per
// point (ids -1, -2, ...).
void write_adm_osm(out_t* out, const adm_view_t* v);

// The summary comment both documents begin with, as the OSM document
// writes it (the track name mended), "<!--" and "-->" lines included.
void write_adm_summary(out_t* out, const adm_view_t* v);
// keelread's report of what the file holds beyond its end and is left out:
// one line for each part, to `f`; nothing for a whole file.
void adm_report_left_out(FILE* f, const adm_view_t* v);

// What the documents write of one track point: a CSV line without the
// index; an OSM node with the id given, its position with
// ADM_OSM_POINT_DECIMALS decimals, the most of the two documents (the
// page's readout of a point shows as many).
constexpr int ADM_OSM_POINT_DECIMALS = 7;
void adm_csv_point(out_t* out, const adm_track_point_t* tp);
void adm_osm_node(out_t* out, const adm_track_point_t* tp, int64_t id);

#endif
