// SPDX-License-Identifier: MIT
// OSM XML 0.6 document: a node per waypoint, written track point and route
// waypoint (negative ids, counting down), then a way per track and route.
#include <ctime>

#include "brinecast_writers.h"

// Copies a stored text into `dst` as XML character data. Members of `esc`
// become "&#N;". The documents declare UTF-8, so a byte that is not part of
// a valid UTF-8 sequence is taken for the Latin-1 character of its value
// and written as its reference (0xe9 gives &#233;), and a control byte that
// XML 1.0 forbids as &#65533;. A zero byte ends the text. Nothing is ever
// split: a reference or a UTF-8 sequence that does not fit ends the text.
void esc_txt(const char* src, int slen, char* dst, int dstlen, const char* esc)
{
  if (!src || !dst)
    return;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
  int room = dstlen - 1;
  char* d = dst;
  for (int i = 0; i < slen && room > 0;) {
    unsigned c = s[i];
    if (c == 0)
      break;
    int n = 1;
    bool ref;
    if (c >= 0x80) {
      n = xml_utf8_len(s + i, static_cast<size_t>(slen - i));
      ref = n == 0;
      if (ref)
        n = 1;
    } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      ref = true;
      c = 0xfffd;
    } else
      ref = std::strchr(esc, static_cast<int>(c)) != nullptr;

    if (ref) {
      char buf[16];
      int len = std::snprintf(buf, sizeof buf, "&#%u;", c);
      if (len > room)
        break;
      std::memcpy(d, buf, static_cast<size_t>(len));
      d += len;
      room -= len;
    } else {
      if (n > room)
        break;
      std::memcpy(d, s + i, static_cast<size_t>(n));
      d += n;
      room -= n;
    }
    i += n;
  }
  *d = '\0';
}

static const char OSM_ESC[] = "&<>\"";
// Counted in 64 bits: a track meta may name one segment block 255 times,
// so a card of a few megabytes can make more than 2^31 nodes. The ids are
// written alike as long as they fit in 32 bits.
static int64_t id_ = 0;

int64_t get_id() { return --id_; }

void osm_start(out_t* out)
{
  out_lit(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\" generator=\"brinecast\">\n");
}

void osm_end(out_t* out) { out_lit(out, "</osm>\n"); }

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

void output_osm_nodes(out_t* out, const fsh_wpt_data_t* wpd, const ellipsoid_t* el, int64_t id, const char* wpt_type)
{
  coord c = fsh_position(el, wpd->north, wpd->east);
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
  if (wpd->depth != -1)
    out_sounding(out, wpd->depth);
  if (wpd->tempr != 0xffff) {
    out_lit(out, "      <tag k=\"temperature\" v=\"");
    out_celsius(out, wpd->tempr);
    out_lit(out, "\"/>\n");
  }
  out_lit(out, "   </node>\n");
}

int wpt_01_output_osm_nodes(out_t* out, const fsh_block_t* blk, const ellipsoid_t* el)
{
  uint64_t guid;
  fsh_wpt_data_t wpd;
  for (const fsh_block_t* b = blk; (b = fsh_next_wpt(b, &guid, &wpd)); b++)
    output_osm_nodes(out, &wpd, el, get_id(), "waypoint");
  return 0;
}

// A track point's node: what output_osm_nodes writes for a waypoint record
// that holds only the point's position and depth (the time of day 0 and
// day 0, 1970-01-01T00:00:00Z; empty name and description; no
// temperature), with everything that is the same for every such node
// written as one literal.
static void track_point_node(out_t* out, const ellipsoid_t* el, int64_t id, const fsh_track_point_t* p)
{
  coord c = fsh_position(el, p->north, p->east);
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
  if (p->depth != -1) {
    d = put_lit(d, "      <tag k=\"seamark:sounding\" v=\"");
    d = put_depth_m(d, p->depth);
    d = put_lit(d, "\"/>\n      <tag k=\"seamark:type\" v=\"sounding\"/>\n");
  }
  out_end(out, put_lit(d, "   </node>\n"));
}

int track_output_osm_nodes(out_t* out, track_t* trk, int cnt, const ellipsoid_t* el)
{
  for (int t = 0; t < cnt; t++) {
    trk[t].first_id = get_id();
    for (int k = 0; k < trk[t].mta.guid_cnt; k++) {
      const track_segment_t* seg = &trk[t].tseg[k];
      for (int i = 0; i < seg->pt_cnt; i++) {
        fsh_track_point_t p = fsh_track_point(seg, i);
        if (fsh_point_written(&p))
          track_point_node(out, el, get_id() + 1, &p);
      }
    }
    trk[t].last_id = get_id() + 2;
  }
  return 0;
}

int route_output_osm_nodes(out_t* out, route21_t* rte, int cnt, const ellipsoid_t* el)
{
  for (int r = 0; r < cnt; r++) {
    rte[r].first_id = get_id();
    uint64_t guid;
    fsh_wpt_data_t wpd;
    for (fsh_rwpt_iter it = fsh_route_wpts(&rte[r]); fsh_route_wpt_next(&it, &guid, &wpd);)
      output_osm_nodes(out, &wpd, el, get_id() + 1, "routepoint");
    rte[r].last_id = get_id() + 2;
  }
  return 0;
}

// The current time for the ways' timestamp attribute; the text stays at
// its preset when the time cannot be broken down.
static void now_text(char* buf, size_t len)
{
  std::snprintf(buf, len, "0000-00-00T00:00:00Z");
  utc_text(std::time(nullptr), buf, len);
}

static void out_way(out_t* out, const char* ts, const char* name, const char* type, int64_t first_id, int64_t last_id)
{
  out_lit(out, "   <way id=\"");
  out_int(out, get_id());
  out_lit(out, "\" version =\"1\" timestamp=\"");
  out_str(out, ts);
  out_lit(out, "\">\n");
  out_tag(out, "name", name);
  out_tag(out, "fsh:type", type);
  for (int64_t id = first_id; id >= last_id; id--) {
    out_lit(out, "      <nd ref=\"");
    out_int(out, id);
    out_lit(out, "\"/>\n");
  }
  out_lit(out, "   </way>\n");
}

int track_output_osm_ways(out_t* out, const track_t* trk, int cnt)
{
  char ts[24], name[64];
  now_text(ts, sizeof ts);
  for (int t = 0; t < cnt; t++) {
    esc_txt(trk[t].mta.name, sizeof trk[t].mta.name, name, sizeof name, OSM_ESC);
    out_way(out, ts, name, "track", trk[t].first_id, trk[t].last_id);
  }
  return 0;
}

int route_output_osm_ways(out_t* out, const route21_t* rte, int cnt)
{
  char ts[24], name[64];
  now_text(ts, sizeof ts);
  for (int r = 0; r < cnt; r++) {
    esc_txt(fsh_route_name(&rte[r]), rte[r].hdr.name_len, name, sizeof name, OSM_ESC);
    out_way(out, ts, name, "route", rte[r].first_id, rte[r].last_id);
  }
  return 0;
}
