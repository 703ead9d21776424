// SPDX-License-Identifier: MIT
// GPX 1.1 document: all wpt, then all rte, then all trk, in the order the
// schema requires. Depths are written as negative elevations.
#include "brinecast_writers.h"

// Writes the archive as one XML document, with write_gpx opening and closing the root element
// around the three groups. Waypoints and route points share gpx_wpt, which differs for them only
// in the element name. Names and comments go through esc_txt with the characters listed here
// before they are written, while numbers go to the output directly. Track points are written in
// runs, straight into reserved output space.
static const char GPX_ESC[] = "&<>";

static void gpx_start(out_t* out)
{
  out_lit(out,
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" creator=\"brinecast\" version=\"1.1\"\n"
          "   xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
          "   xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
          "http://www.topografix.com/GPX/1/1/gpx.xsd\">\n");
}

// A wpt element, or (type FSH_BLK_ROUTE) a rtept.
static void gpx_wpt(out_t* out, const fsh_wpt_data_t* wpd, coord c, int type)
{
  const char* elem = type == FSH_BLK_WPT ? "wpt" : "rtept";
  // These sizes also limit the escaped text, whose entities take more room than the characters
  // they replace. out_str is given no length, so it relies on each buffer being terminated.
  char ts[64], name[64], cmt[64];
  fsh_timetostr(&wpd->ts, ts, sizeof ts);
  esc_txt(wpd->txt_data, wpd->name_len, name, sizeof name, GPX_ESC);
  esc_txt(fsh_wpt_cmt(wpd), wpd->cmt_len, cmt, sizeof cmt, GPX_ESC);

  out_lit(out, "   <");
  out_str(out, elem);
  out_lit(out, " lat=\"");
  out_fixed(out, c.lat, 7);
  out_lit(out, "\" lon=\"");
  out_fixed(out, c.lon, 7);
  out_lit(out, "\">\n");
  // The element is optional in GPX, so an unknown depth leaves it out instead of giving a false
  // elevation. The schema fixes the order ele, time, name, cmt.
  if (wpd->depth != FSH_NO_DEPTH) {
    out_lit(out, "      <ele>");
    out_depth_ele(out, wpd->depth);
    out_lit(out, "</ele>\n");
  }
  out_lit(out, "      <time>");
  out_str(out, ts);
  out_lit(out, "</time>\n      <name>");
  out_str(out, name);
  out_lit(out, "</name>\n      <cmt>");
  out_str(out, cmt);
  out_lit(out, "</cmt>\n   </");
  out_str(out, elem);
  out_lit(out, ">\n");
}

static void gpx_waypoints(out_t* out, const fsh_archive_t* a, const ellipsoid_t* el)
{
  waypoint_runs(out, a, el, [&](uint64_t, const fsh_wpt_data_t* w, coord c) { gpx_wpt(out, w, c, FSH_BLK_WPT); });
}

static void gpx_routes(out_t* out, const route21_t* rte, int cnt, const ellipsoid_t* el)
{
  for (int r = 0; r < cnt; r++) {
    char name[64], cmt[64];
    esc_txt(fsh_route_name(&rte[r]), rte[r].hdr.name_len, name, sizeof name, GPX_ESC);
    esc_txt(fsh_route_cmt(&rte[r]), rte[r].hdr.cmt_len, cmt, sizeof cmt, GPX_ESC);
    out_lit(out, "   <rte>\n      <name>");
    out_str(out, name);
    out_lit(out, "</name>\n      <cmt>");
    out_str(out, cmt);
    out_lit(out, "</cmt>\n");
    // Route points must follow the route's own name and comment, as the schema orders them.
    route_wpt_runs(out, &rte[r], el,
                   [&](uint64_t, const fsh_wpt_data_t* w, coord c) { gpx_wpt(out, w, c, FSH_BLK_ROUTE); });
    out_lit(out, "   </rte>\n");
  }
}

static void gpx_tracks(out_t* out, const track_t* trk, int cnt, const ellipsoid_t* el)
{
  for (int t = 0; t < cnt; t++) {
    char name[64];
    esc_txt(trk[t].mta.name, sizeof trk[t].mta.name, name, sizeof name, GPX_ESC);
    out_lit(out, " <trk>\n  <name>");
    out_str(out, name);
    // Opened once, before the loop over the stored segments, and closed after it: a track of three
    // segments becomes a single trkseg with all their points in stored order.
    out_lit(out, "</name>\n  <trkseg>\n");
    for (int k = 0; k < trk[t].mta.guid_cnt; k++) {
      segment_runs(el, &trk[t].tseg[k], [&](const point_run& r) {
        for (int j = 0; j < r.n; j++) {
          // Room for latitude, longitude and elevation, plus 64 for the markup, which takes 53
          // characters. The put functions check no limit, so longer markup or another element
          // needs a larger sum.
          char* d = out_room(out, 3 * FIXED_ROOM + 64);
          d = put_lit(d, "   <trkpt lat=\"");
          d = put_fixed(d, r.c[j].lat, 8);
          d = put_lit(d, "\" lon=\"");
          d = put_fixed(d, r.c[j].lon, 8);
          d = put_lit(d, "\">\n    <ele>");
          d = put_depth_ele(d, r.p[j].depth);
          out_end(out, put_lit(d, "</ele>\n   </trkpt>\n"));
        }
      });
    }
    out_lit(out, "  </trkseg>\n </trk>\n");
  }
}

void write_gpx(out_t* out, const fsh_archive_t* a, const ellipsoid_t* el)
{
  gpx_start(out);
  gpx_waypoints(out, a, el);
  gpx_routes(out, a->rte, a->rte_cnt, el);
  gpx_tracks(out, a->trk, a->trk_cnt, el);
  out_lit(out, "</gpx>\n");
}
