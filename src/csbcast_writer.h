// SPDX-License-Identifier: MIT
// csbcast's document: a GeoJSON CSB 3.1 FeatureCollection of the soundings
// of an ADM track file, written point by point as they are read.
//
// A track point is a sounding when it has a depth above 0, a position on
// the globe and a time that can be written; every other point is left out
// and counted by its reason. The document is begun at the first sounding,
// so that a file without any gives no document at all.
#ifndef CSBCAST_WRITER_H
#define CSBCAST_WRITER_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "admfunc.h"
#include "textout.h"

// Why a track point is not a sounding, in the order the reasons are
// checked: a point is counted under the first that applies.
enum csb_point_kind_t { CSB_SOUNDING = 0, CSB_NO_DEPTH, CSB_NOT_BELOW, CSB_OFF_GLOBE, CSB_NO_TIME, CSB_KINDS };

// A track point's sounding: the depth in metres (the shortest decimal of
// the stored value) and the time text, as they are written.
struct csb_sounding_t {
  double lat, lon, depth_m;
  char time[64];
};
csb_point_kind_t csb_point(const adm_track_point_t* tp, csb_sounding_t* s);

struct csb_doc_t {
  out_t* out;
  const std::string* metadata;  // the "properties" object (csb_vessel_read)
  uint64_t points;              // track points seen
  uint64_t count[CSB_KINDS];    // by kind; count[CSB_SOUNDING] written
};

// A document with `metadata` on `out`; nothing is written yet.
void csb_doc_begin(csb_doc_t* d, out_t* out, const std::string* metadata);
// One track point: written if it is a sounding, else counted.
void csb_doc_point(csb_doc_t* d, const adm_track_point_t* tp);
// Ends the document; false, with nothing written, when it has no sounding.
bool csb_doc_end(csb_doc_t* d);
// The one line that counts the points left out and why, to `f`; nothing
// when every point was written.
void csb_report_left_out(FILE* f, const csb_doc_t* d);

#endif
