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

// The annotated CSV listing: waypoints, tracks, routes. Its track points'
// positions carry CSV_POINT_DECIMALS decimals, the most of the documents
// (the page's readout of a point shows as many).
constexpr int CSV_POINT_DECIMALS = 8;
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

// Positions are converted in runs (fsh_positions): the records of a run
// are walked first, their positions converted together, then written in
// order.
//
// The written points of a track segment in runs of up to FSH_POS_RUN:
// f(const point_run&) for each run. The walk of track points logs nothing.
struct point_run {
  int n = 0;
  int idx[FSH_POS_RUN];  // the point's index in the segment as stored
  fsh_track_point_t p[FSH_POS_RUN];
  coord c[FSH_POS_RUN];
};
template <class F>
void segment_runs(const ellipsoid_t* el, const track_segment_t* seg, F&& f)
{
  point_run r;
  fsh_raw_pos raw[FSH_POS_RUN];
  for (int i = 0; i < seg->pt_cnt;) {
    r.n = 0;
    for (; i < seg->pt_cnt && r.n < FSH_POS_RUN; i++) {
      fsh_track_point_t p = fsh_track_point(seg, i);
      if (!fsh_point_written(&p))
        continue;
      r.idx[r.n] = i;
      r.p[r.n] = p;
      raw[r.n++] = {p.north, p.east};
    }
    if (r.n == 0)
      break;
    fsh_positions(el, raw, r.c, r.n);
    f(static_cast<const point_run&>(r));
  }
}

// Waypoints and route waypoints in runs: f(guid, record, position) for
// each, in order. Their walks log damaged records as they meet them; a
// run is cut so that what its records ask of the output buffer fits in
// the room left (WPT_RECORD_ROOM each), so that no buffer flush falls
// between a run's walk and its writing: a log line lands among the
// document's bytes where it would one record at a time.
constexpr size_t WPT_RECORD_ROOM = 8192;  // two positions, two numbers, two texts of 255 bytes, the markup
constexpr int WPT_RUN = 16;
inline int wpt_run_len(const out_t* out)
{
  size_t fit = (OUT_BUF_SIZE - out->len) / WPT_RECORD_ROOM;
  return fit >= WPT_RUN ? WPT_RUN : fit > 0 ? static_cast<int>(fit) : 1;
}
struct wpt_run {
  int n = 0;
  uint64_t guid[WPT_RUN];
  fsh_wpt_data_t w[WPT_RUN];
  coord c[WPT_RUN];
  fsh_raw_pos raw[WPT_RUN];
  template <class F>
  void write(const ellipsoid_t* el, F& f)
  {
    for (int k = 0; k < n; k++)
      raw[k] = {w[k].north, w[k].east};
    fsh_positions(el, raw, c, n);
    for (int k = 0; k < n; k++)
      f(guid[k], &w[k], c[k]);
    n = 0;
  }
};
// The archive's waypoint blocks.
template <class F>
void waypoint_runs(const out_t* out, const fsh_archive_t* a, const ellipsoid_t* el, F&& f)
{
  wpt_run r;
  for (const fsh_block_t* b = a->blk; b;) {
    const int len = wpt_run_len(out);
    while (r.n < len && (b = fsh_next_wpt(b, &r.guid[r.n], &r.w[r.n], a->log))) {
      r.n++;
      b++;
    }
    r.write(el, f);
  }
}
// The waypoints of a route.
template <class F>
void route_wpt_runs(const out_t* out, const route21_t* rte, const ellipsoid_t* el, F&& f)
{
  wpt_run r;
  for (fsh_rwpt_iter it = fsh_route_wpts(rte);;) {
    const int len = wpt_run_len(out);
    bool more = true;
    while (r.n < len && (more = fsh_route_wpt_next(&it, &r.guid[r.n], &r.w[r.n])))
      r.n++;
    r.write(el, f);
    if (!more)
      break;
  }
}

#endif
