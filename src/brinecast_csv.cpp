// SPDX-License-Identifier: MIT
// Annotated CSV listing: data lines separated by ", ", comment lines
// beginning with "#". Texts are written as stored, without quoting.
#include "brinecast_writers.h"

// Turns a decoded archive into one annotated text listing. write_csv runs the three sections in
// turn, and each writes straight to the shared out_t, so the order of calls is the order of the
// text. Waypoints and route waypoints reach csv_wpt through run walkers that have already
// converted their positions, and so share one line format. Track points have a line of their own,
// with running counts, bearings and distances that are summed per segment and per track.
static const char hex_[] = "0123456789abcdef";

// "xx " for each byte, then a line feed.
static void out_hexdump(out_t* out, const void* buf, int len)
{
  const uint8_t* p = static_cast<const uint8_t*>(buf);
  for (int i = 0; i < len; i++) {
    // High nibble first, so 0x3f becomes "3f ". The array has no terminating zero, hence the
    // explicit length in the next call.
    char b[3] = {hex_[p[i] >> 4], hex_[p[i] & 15], ' '};
    out_mem(out, b, 3);
  }
  out_chr(out, '\n');
}

// One data line of a waypoint or a route waypoint.
static void csv_wpt(out_t* out, const fsh_wpt_data_t* wpd, coord c, int64_t guid)
{
  char ts[24];
  fsh_timetostr(&wpd->ts, ts, sizeof ts);

  // The callbacks pass the GUID as signed; the cast back restores the same 64 bits, so values from
  // 2^63 up print correctly.
  out_str(out, guid_to_string(static_cast<uint64_t>(guid)));
  out_lit(out, ", ");
  out_fixed(out, c.lat, 7);
  out_lit(out, ", ");
  out_fixed(out, c.lon, 7);
  out_lit(out, ", ");
  out_int(out, wpd->sym);
  out_lit(out, ", ");
  // Either branch ends with the separator, so a missing reading still fills its column and the
  // nine fields stay in step with the heading.
  if (wpd->tempr == FSH_NO_TEMPR)
    out_lit(out, "N/A, ");
  else {
    out_celsius(out, wpd->tempr);
    out_lit(out, ", ");
  }
  if (wpd->depth == FSH_NO_DEPTH)
    out_lit(out, "N/A, ");
  else {
    out_int(out, wpd->depth);
    out_lit(out, ", ");
  }
  out_text(out, wpd->txt_data, wpd->name_len);
  out_lit(out, ", ");
  out_text(out, fsh_wpt_cmt(wpd), wpd->cmt_len);
  out_lit(out, ", ");
  out_str(out, ts);
  out_lit(out, "\n");
}

static void csv_waypoints(out_t* out, const fsh_archive_t* a, const ellipsoid_t* el)
{
  out_lit(out,
          "# ----- BEGIN WAYPOINTS TYPE 0x01 -----\n"
          "# GUID, LAT, LON, SYM, TEMPR [C], DEPTH [cm], NAME, COMMENT, TIMESTAMP\n");
  // The walker only measures `out`, to size each run by the room left; the callback does the
  // writing.
  waypoint_runs(out, a, el, [&](uint64_t guid, const fsh_wpt_data_t* w, coord c) {
    csv_wpt(out, w, c, static_cast<int64_t>(guid));
  });
  out_lit(out, "# ----- END WAYPOINTS TYPE 0x01 -----\n");
}

// "%.1f nm, %.1f m" of a distance in degrees of arc.
static void out_distance(out_t* out, double deg)
{
  // A degree counts as 60 nautical miles of 1852 m: 0.5 gives "30.0 nm, 55560.0 m".
  out_fixed(out, deg * 60, 1);
  out_lit(out, " nm, ");
  out_fixed(out, deg * 60 * 1852, 1);
  out_lit(out, " m\n");
}

static void csv_tracks(out_t* out, const track_t* trk, int cnt, const ellipsoid_t* el)
{
  for (int t = 0; t < cnt; t++) {
    const fsh_track_meta_t* m = &trk[t].mta;
    out_lit(out, "# ----- BEGIN TRACK -----\n# name = '");
    out_text(out, m->name, 16);
    out_lit(out, "', tempr_start = ");
    out_celsius(out, m->tempr_start);
    out_lit(out, ", depth_start = ");
    out_int(out, m->depth_start);
    out_lit(out, ", tempr_end = ");
    out_celsius(out, m->tempr_end);
    out_lit(out, ", depth_end = ");
    out_int(out, m->depth_end);
    out_lit(out, ", length = ");
    out_int(out, m->length);
    out_lit(out, " m, guid_cnt = ");
    out_int(out, m->guid_cnt);
    out_lit(out, "\n");
    for (int i = 0; i < m->guid_cnt; i++) {
      out_lit(out, "# guid[");
      out_int(out, i);
      out_lit(out, "] = ");
      out_str(out, guid_to_string(fsh_guid_at(m->guid, i)));
      out_lit(out, "\n");
    }
    out_lit(out, "# CNT, NR, FSH-N, FSH-E, lat, lon, DEPTH [cm], TEMPR [C], C, bearing, distance [m], TRACKNAME\n");

    // The name ends every point's line: measured once for the track.
    const void* name_end = std::memchr(m->name, 0, 16);
    // A name that fills all 16 bytes has no terminating zero, so its length is then 16.
    const size_t name_len = name_end ? static_cast<size_t>(static_cast<const char*>(name_end) - m->name) : 16;
    int n = 0;
    double total = 0;
    for (int k = 0; k < m->guid_cnt; k++) {
      const track_segment_t* seg = &trk[t].tseg[k];
      out_lit(out, "# ----- BEGIN TRACKSEG -----\n");
      double dist = 0;
      // New for each segment, so nothing carries over from the one before, but declared outside
      // the callback so that it lasts across the segment's runs.
      leg_walk walk;
      // n counts the points as stored, written or not.
      const int n0 = n;
      segment_runs(el, seg, [&](const point_run& r) {
        pcoord legs[FSH_POS_RUN];
        coord_legs(&walk, r.c, legs, r.n);
        for (int j = 0; j < r.n; j++) {
          const fsh_track_point_t& p = r.p[j];
          const coord& c = r.c[j];
          // The line in one reserved stretch: six integers, five numbers
          // and the name.
          char* d = out_room(out, 6 * 12 + 5 * FIXED_ROOM + 16 + 32);
          d = put_int(d, n0 + r.idx[j]);
          d = put_lit(d, ", ");
          d = put_int(d, r.idx[j]);
          d = put_lit(d, ", ");
          d = put_int(d, p.north);
          d = put_lit(d, ", ");
          d = put_int(d, p.east);
          d = put_lit(d, ", ");
          d = put_fixed(d, c.lat, CSV_POINT_DECIMALS);
          d = put_lit(d, ", ");
          d = put_fixed(d, c.lon, CSV_POINT_DECIMALS);
          d = put_lit(d, ", ");
          d = put_int(d, p.depth);
          d = put_lit(d, ", ");
          d = put_celsius(d, p.tempr);
          d = put_lit(d, ", ");
          d = put_int(d, p.c);
          d = put_lit(d, ", ");
          d = put_fixed(d, legs[j].bearing, 1);
          d = put_lit(d, ", ");
          // Legs are in degrees of arc: 0.001 prints as 111.1.
          d = put_fixed(d, legs[j].dist * 60 * 1852, 1);
          d = put_lit(d, ", ");
          std::memcpy(d, m->name, name_len);
          d[name_len] = '\n';
          // Eleven separators and the line feed take 23 of the 32 spare bytes reserved above. The
          // put calls are given no limit, so a new column needs a larger reservation.
          out_end(out, d + name_len + 1);
          // Adds the unrounded leg, so the segment's distance can differ slightly from the sum of
          // the printed column.
          dist += legs[j].dist;
        }
      });
      // Advances by the stored count: after a segment of 10 points with two skipped, CNT goes on
      // at 10, not 8, while NR restarts at 0.
      n += seg->pt_cnt;
      out_lit(out, "# distance = ");
      out_distance(out, dist);
      out_lit(out, "# ----- END TRACKSEG -----\n");
      total += dist;
    }
    out_lit(out, "# total distance = ");
    out_distance(out, total);
    out_lit(out, "# ----- END TRACK -----\n");
  }
}

static void out_coord7(out_t* out, const char* label, int32_t v)
{
  out_str(out, label);
  // The floating-point divisor keeps the fraction: 515000000 prints as 51.5000000.
  out_fixed(out, v / 10000000.0, 7);
}

static void csv_routes(out_t* out, const route21_t* rte, int cnt, const ellipsoid_t* el)
{
  for (int r = 0; r < cnt; r++) {
    const route21_t* rt = &rte[r];
    out_lit(out, "# route '");
    out_text(out, fsh_route_name(rt), rt->hdr.name_len);
    out_lit(out, "', guid_cnt = ");
    out_int(out, rt->hdr.guid_cnt);
    out_lit(out, "\n");
    for (int i = 0; i < rt->hdr.guid_cnt; i++) {
      out_lit(out, "#   ");
      out_str(out, guid_to_string(fsh_route_guid(rt, i)));
      out_lit(out, "\n");
    }
    // A damaged block may end before any of the following parts; the lines
    // of a part that is not there are left out.
    if (fsh_route_has_hdr2(rt)) {
      fsh_hdr2 h2 = fsh_route_hdr2(rt);
      out_coord7(out, "# lat0 = ", h2.lat0);
      out_coord7(out, ", lon0 = ", h2.lon0);
      out_coord7(out, ", lat1 = ", h2.lat1);
      out_coord7(out, ", lon1 = ", h2.lon1);
      out_lit(out, "\n# hdr2: ");
      out_hexdump(out, h2.raw + 16, FSH_HDR2_SIZE - 16);
      out_lit(out, "# hdr2 [dec]: ");
      out_int(out, h2.a);
      out_lit(out, ", ");
      out_int(out, h2.c);
      out_lit(out, "\n");
    }
    // The count alone bounds this loop; at 0 no line is written.
    for (int i = 0; i < rt->pt_cnt; i++) {
      fsh_pt p = fsh_route_pt(rt, i);
      const int v[5] = {p.a, p.b, p.c, p.d, p.sym};
      out_lit(out, "# ");
      for (int j = 0; j < 5; j++) {
        out_int(out, v[j]);
        out_str(out, j < 4 ? ", " : "\n");
      }
    }
    // Must stay ahead of the reads of hdr3 below. It skips only the rest of this route; the next
    // one is still listed.
    if (!fsh_route_has_hdr3(rt))
      continue;
    out_lit(out, "# wpt_cnt ");
    out_int(out, rt->hdr3.wpt_cnt);
    out_lit(out, "\n# guid_cnt ");
    out_int(out, rt->hdr.guid_cnt);
    out_lit(out, "\n");
    // These lines carry no "#" and look just like those of the waypoint section; only the comment
    // lines before them show which route they belong to.
    route_wpt_runs(out, rt, el, [&](uint64_t guid, const fsh_wpt_data_t* w, coord c) {
      csv_wpt(out, w, c, static_cast<int64_t>(guid));
    });
  }
}

void write_csv(out_t* out, const fsh_archive_t* a, const ellipsoid_t* el)
{
  // Written even for an archive without waypoints, which still gets the section's three comment
  // lines; tracks and routes write nothing when their count is 0.
  csv_waypoints(out, a, el);
  csv_tracks(out, a->trk, a->trk_cnt, el);
  csv_routes(out, a->rte, a->rte_cnt, el);
}
