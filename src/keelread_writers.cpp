// SPDX-License-Identifier: MIT
// keelread's output: a summary of the header tables inside an XML comment,
// then the track points as CSV lines or OSM nodes with seamark soundings.
#include "keelread_writers.h"

#include <cstdio>
#include <cstring>

#include "util.h"
#include "xmltext.h"

void adm_csv_point(out_t* so, const adm_track_point_t* tp)
{
  char ts[64];
  adm_point_time(tp, ts, sizeof ts);
  out_str(so, ts);
  out_lit(so, ",");
  out_fixed(so, adm_point_lat(tp), 4);
  out_lit(so, ",");
  out_fixed(so, adm_point_lon(tp), 4);
  out_lit(so, ",");
  out_fixed(so, adm_point_depth(tp) / 100, 1);
  out_lit(so, ",");
  out_fixed(so, adm_point_tempr(tp), 1);
  out_lit(so, "\n");
}

void adm_osm_node(out_t* so, const adm_track_point_t* tp, int64_t id)
{
  char ts[64];
  adm_point_time(tp, ts, sizeof ts);
  out_lit(so, "<node id='");
  out_int(so, id);
  out_lit(so, "' timestamp='");
  out_str(so, ts);
  out_lit(so, "' version='1' lat='");
  out_fixed(so, adm_point_lat(tp), ADM_OSM_POINT_DECIMALS);
  out_lit(so, "' lon='");
  out_fixed(so, adm_point_lon(tp), ADM_OSM_POINT_DECIMALS);
  out_lit(so, "'>\n<tag k='seamark:sounding' v='");
  out_fixed(so, adm_point_depth(tp) / 100, 1);
  out_lit(so, "'/>\n<tag k='seamark:type' v='sounding'/>\n</node>\n");
}

// Writes the track name inside the summary comment of the OSM document. A
// comment cannot hold "--" or carry references, so the name gets the least
// change that keeps the document readable: a space between two "-", a byte
// that is not valid UTF-8 as the Latin-1 character of its value (0xe9
// gives é), and a control byte as U+FFFD, as text_mend says. A final "-"
// needs nothing: the line feed after the name keeps it away from the
// closing "-->". `n` bytes without a zero byte among them.
static void out_comment_text(out_t* so, const uint8_t* s, size_t n)
{
  uint32_t cp;
  for (size_t i = 0, k; i < n && (k = static_cast<size_t>(text_mend(s + i, n - i, &cp))) != 0; i += k) {
    if (s[i] == '-') {
      out_chr(so, '-');
      if (i + 1 < n && s[i + 1] == '-')
        out_chr(so, ' ');
    } else if (cp) {
      char u[4];
      out_mem(so, u, static_cast<size_t>(put_mended_utf8(u, cp) - u));
    } else {
      out_mem(so, reinterpret_cast<const char*>(s + i), k);
    }
  }
}

static void out_table(out_t* so, const adm_view_t* v, const adm_table_t* t)
{
  for (uint32_t k = 0; k < t->in_file; k++) {
    adm_descriptor_t d = adm_descriptor(v, t, k);
    out_lit(so, "type = 0x");
    out_hex(so, d.type);
    out_lit(so, ", size = ");
    out_int(so, d.size);
    out_lit(so, "\n");
  }
}

// "%3d: "
static void out_index(out_t* o, uint32_t i)
{
  if (i < 10)
    out_lit(o, "  ");
  else if (i < 100)
    out_lit(o, " ");
  out_int(o, static_cast<int32_t>(i));
  out_lit(o, ": ");
}

// The summary comment of both documents; the name mended in OSM, as stored
// in CSV.
static void out_summary(out_t* so, const adm_view_t* v, bool osm)
{
  const adm_trk_header_t& th = v->th;
  // The counts as the signed 32-bit numbers they were always printed as.
  out_lit(so, "<!--\nheader descriptor table: ");
  out_int(so, static_cast<int32_t>(th.hdr_tbl_entries));
  out_lit(so, ", at offset 0x");
  out_hex(so, th.start_hdr_tbl);
  out_lit(so, "\ndata descriptor table: ");
  out_int(so, static_cast<int32_t>(th.data_desc_tbl_entries));
  out_lit(so, ", at offset 0x");
  out_hex(so, th.start_data_desc_tbl);
  out_lit(so, "\nheader: 0x");
  out_hex(so, th.start_hdr);
  out_lit(so, "\n");
  out_table(so, v, &v->hdr_tbl);
  out_table(so, v, &v->data_tbl);

  out_lit(so, "trackpoints: ");
  out_int(so, static_cast<int32_t>(v->numtp));
  out_lit(so, "\nname: ");
  size_t namelen = v->name ? strnlen(reinterpret_cast<const char*>(v->name), v->namelen) : 0;
  if (osm)
    out_comment_text(so, v->name, namelen);
  else if (namelen)
    out_mem(so, reinterpret_cast<const char*>(v->name), namelen);
  // Up to 35 bits: long long, since long has 32 bits on some targets
  // (wasm32).
  out_lit(so, "\ntotal header length: ");
  out_int(so, static_cast<long long>((static_cast<uint64_t>(th.hdr_tbl_entries) + th.data_desc_tbl_entries) * 4 +
                                     v->hlen + ADM_HEADER_SIZE));
  out_lit(so, "\n-->\n");
}

void write_adm_summary(out_t* out, const adm_view_t* v) { out_summary(out, v, true); }

void adm_report_left_out(FILE* f, const adm_view_t* v) { adm_report_left_out_as(f, v, "keelread", "none written"); }

void write_adm_csv(out_t* out, const adm_view_t* v)
{
  out_summary(out, v, false);
  for (uint32_t i = 0; i < v->pt_cnt; i++) {
    adm_track_point_t tp = adm_point(v, i);
    out_index(out, i);
    adm_csv_point(out, &tp);
  }
}

void write_adm_osm(out_t* out, const adm_view_t* v)
{
  out_lit(out, "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6' generator='keeldump'>\n");
  out_summary(out, v, true);
  // Counted in 64 bits, so that no file can make the ids wrap; they are
  // written alike as long as they fit in 32 bits.
  int64_t id = 0;
  for (uint32_t i = 0; i < v->pt_cnt; i++) {
    adm_track_point_t tp = adm_point(v, i);
    adm_osm_node(out, &tp, --id);
  }
  out_lit(out, "</osm>\n");
}
