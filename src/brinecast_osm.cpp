// SPDX-License-Identifier: MIT
// OSM XML 0.6 document: a node per waypoint, written track point and route
// waypoint (negative ids, counting down), then a way per track and route.
#include <algorithm>
#include <ctime>

#include "brinecast_writers.h"

static const char OSM_ESC[] = "&<>\"";
// The ids of the document's nodes and ways: negative, counting down from
// -1 in the order the elements are written: waypoints, track points, route
// waypoints, then the ways. After the nodes of each track and each route
// two ids are left unused (the documents have always been numbered so).
// Counted in 64 bits: a track meta may name one segment block 255 times,
// so a card of a few megabytes can make more than 2^31 nodes. The ids are
// written alike as long as they fit in 32 bits.
struct osm_ids {
  int64_t last;  // the id given last; 0 before the first
};

static int64_t next_id(osm_ids* ids) { return --ids->last; }
// The gap after the nodes of a track or route.
static void skip_after_nodes(osm_ids* ids) { ids->last -= 2; }

// One tag line of a node or way; the key is a literal, measured when the
// program is compiled.
template <size_t N>
static void out_tag(out_t* out, const char (&k)[N], const char* v)
{
  out_lit(out, "      <tag k=\"");
  out_lit(out, k);
  out_lit(out, "\" v=\"");
  out_str(out, v);
  out_lit(out, "\"/>\n");
}

static void out_sounding(out_t* out, int32_t depth)
{
  out_lit(out, "      <tag k=\"seamark:sounding\" v=\"");
  out_depth_m(out, depth);
  out_lit(out, "\"/>\n      <tag k=\"seamark:type\" v=\"sounding\"/>\n");
}

// The node of a waypoint or a route waypoint.
static void osm_wpt_node(out_t* out, const fsh_wpt_data_t* wpd, coord c, int64_t id, const char* wpt_type)
{
  char ts[24], name[64], cmt[64];
  fsh_timetostr(&wpd->ts, ts, sizeof ts);
  esc_txt(wpd->txt_data, wpd->name_len, name, sizeof name, OSM_ESC);
  esc_txt(fsh_wpt_cmt(wpd), wpd->cmt_len, cmt, sizeof cmt, OSM_ESC);

  out_lit(out, "   <node id=\"");
  out_int(out, id);
  out_lit(out, "\" lat=\"");
  out_fixed(out, c.lat, 7);
  out_lit(out, "\" lon=\"");
  out_fixed(out, c.lon, 7);
  out_lit(out, "\" timestamp=\"");
  out_str(out, ts);
  out_lit(out, "\">\n");
  out_tag(out, "fsh:type", wpt_type);
  out_tag(out, "name", name);
  out_tag(out, "description", cmt);
  if (wpd->depth != FSH_NO_DEPTH)
    out_sounding(out, wpd->depth);
  if (wpd->tempr != FSH_NO_TEMPR) {
    out_lit(out, "      <tag k=\"temperature\" v=\"");
    out_celsius(out, wpd->tempr);
    out_lit(out, "\"/>\n");
  }
  out_lit(out, "   </node>\n");
}

static void osm_waypoint_nodes(out_t* out, const fsh_archive_t* a, const ellipsoid_t* el, osm_ids* ids)
{
  waypoint_runs(out, a, el,
                [&](uint64_t, const fsh_wpt_data_t* w, coord c) { osm_wpt_node(out, w, c, next_id(ids), "waypoint"); });
}

// A track point's node: what osm_wpt_node writes for a waypoint record
// that holds only the point's position and depth (the time of day 0 and
// day 0, 1970-01-01T00:00:00Z; empty name and description; no
// temperature), with everything that is the same for every such node
// written as one literal.
static void track_point_node(out_t* out, coord c, int64_t id, const fsh_track_point_t* p)
{
  out_lit(out, "   <node id=\"");
  out_int(out, id);
  char* d = out_room(out, 3 * FIXED_ROOM + 256);
  d = put_lit(d, "\" lat=\"");
  d = put_fixed(d, c.lat, 7);
  d = put_lit(d, "\" lon=\"");
  d = put_fixed(d, c.lon, 7);
  d = put_lit(d,
              "\" timestamp=\"1970-01-01T00:00:00Z\">\n"
              "      <tag k=\"fsh:type\" v=\"trackpoint\"/>\n"
              "      <tag k=\"name\" v=\"\"/>\n"
              "      <tag k=\"description\" v=\"\"/>\n");
  if (p->depth != FSH_NO_DEPTH) {
    d = put_lit(d, "      <tag k=\"seamark:sounding\" v=\"");
    d = put_depth_m(d, p->depth);
    d = put_lit(d, "\"/>\n      <tag k=\"seamark:type\" v=\"sounding\"/>\n");
  }
  out_end(out, put_lit(d, "   </node>\n"));
}

static void osm_track_nodes(out_t* out, const track_t* trk, int cnt, const ellipsoid_t* el, osm_ids* ids)
{
  for (int t = 0; t < cnt; t++) {
    for (int k = 0; k < trk[t].mta.guid_cnt; k++) {
      segment_runs(el, &trk[t].tseg[k], [&](const point_run& r) {
        for (int j = 0; j < r.n; j++)
          track_point_node(out, r.c[j], next_id(ids), &r.p[j]);
      });
    }
    skip_after_nodes(ids);
  }
}

static void osm_route_nodes(out_t* out, const route21_t* rte, int cnt, const ellipsoid_t* el, osm_ids* ids)
{
  for (int r = 0; r < cnt; r++) {
    route_wpt_runs(out, &rte[r], el, [&](uint64_t, const fsh_wpt_data_t* w, coord c) {
      osm_wpt_node(out, w, c, next_id(ids), "routepoint");
    });
    skip_after_nodes(ids);
  }
}

// The nodes a track wrote: its written points.
static int64_t track_nodes(const track_t* t)
{
  int64_t n = 0;
  for (int k = 0; k < t->mta.guid_cnt; k++)
    n += fsh_tseg_written(&t->tseg[k]);
  return n;
}

// The nodes a route wrote: one per route waypoint.
static int64_t route_nodes(const route21_t* r) { return std::max(fsh_route_wpts(r).left, 0); }

// The current time for the ways' timestamp attribute; the text stays at
// its preset when the time cannot be broken down.
static void now_text(char* buf, size_t len)
{
  std::snprintf(buf, len, "0000-00-00T00:00:00Z");
  utc_text(std::time(nullptr), buf, len);
}

// A way of `nodes` nodes, whose ids `node_ids` replays from the node pass;
// the way's own id comes from `ids`.
static void out_way(out_t* out, const char* ts, const char* name, const char* type, osm_ids* node_ids, int64_t nodes,
                    osm_ids* ids)
{
  out_lit(out, "   <way id=\"");
  out_int(out, next_id(ids));
  out_lit(out, "\" version =\"1\" timestamp=\"");
  out_str(out, ts);
  out_lit(out, "\">\n");
  out_tag(out, "name", name);
  out_tag(out, "fsh:type", type);
  for (int64_t i = 0; i < nodes; i++) {
    out_lit(out, "      <nd ref=\"");
    out_int(out, next_id(node_ids));
    out_lit(out, "\"/>\n");
  }
  skip_after_nodes(node_ids);
  out_lit(out, "   </way>\n");
}

static void osm_track_ways(out_t* out, const track_t* trk, int cnt, osm_ids* node_ids, osm_ids* ids)
{
  char ts[24], name[64];
  now_text(ts, sizeof ts);
  for (int t = 0; t < cnt; t++) {
    esc_txt(trk[t].mta.name, sizeof trk[t].mta.name, name, sizeof name, OSM_ESC);
    out_way(out, ts, name, "track", node_ids, track_nodes(&trk[t]), ids);
  }
}

static void osm_route_ways(out_t* out, const route21_t* rte, int cnt, osm_ids* node_ids, osm_ids* ids)
{
  char ts[24], name[64];
  now_text(ts, sizeof ts);
  for (int r = 0; r < cnt; r++) {
    esc_txt(fsh_route_name(&rte[r]), rte[r].hdr.name_len, name, sizeof name, OSM_ESC);
    out_way(out, ts, name, "route", node_ids, route_nodes(&rte[r]), ids);
  }
}

void write_osm(out_t* out, const fsh_archive_t* a, const ellipsoid_t* el)
{
  out_lit(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\" generator=\"brinecast\">\n");
  osm_ids ids{0};
  osm_waypoint_nodes(out, a, el, &ids);
  osm_ids first_track = ids;  // where the ways replay the ids of their nodes
  osm_track_nodes(out, a->trk, a->trk_cnt, el, &ids);
  osm_route_nodes(out, a->rte, a->rte_cnt, el, &ids);
  osm_track_ways(out, a->trk, a->trk_cnt, &first_track, &ids);
  osm_route_ways(out, a->rte, a->rte_cnt, &first_track, &ids);
  out_lit(out, "</osm>\n");
}
