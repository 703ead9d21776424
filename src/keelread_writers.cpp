// SPDX-License-Identifier: MIT
// keelread's output: a summary of the header tables inside an XML comment,
// then the track points as CSV lines or OSM nodes with seamark soundings.
#include "keelread_writers.h"

#include <cstring>

#include "textout.h"
#include "util.h"

void output_node(const adm_track_point_t* tp)
{
  out_t* so = out_stdout();
  char ts[64];
  adm_point_time(tp, ts, sizeof ts);
  out_str(so, ts);
  out_lit(so, ",");
  out_fixed(so, tp->lat / ADM_DEG, 4);
  out_lit(so, ",");
  out_fixed(so, tp->lon / ADM_DEG, 4);
  out_lit(so, ",");
  out_fixed(so, adm_point_depth(tp) / 100, 1);
  out_lit(so, ",");
  out_fixed(so, adm_point_tempr(tp), 1);
  out_lit(so, "\n");
}

// Counted in 64 bits, so that no file can make the ids wrap; they are
// written alike as long as they fit in 32 bits.
static int64_t id_ = 0;

void output_osm_node(const adm_track_point_t* tp)
{
  out_t* so = out_stdout();
  char ts[64];
  adm_point_time(tp, ts, sizeof ts);
  out_lit(so, "<node id='");
  out_int(so, --id_);
  out_lit(so, "' timestamp='");
  out_str(so, ts);
  out_lit(so, "' version='1' lat='");
  out_fixed(so, tp->lat / ADM_DEG, 7);
  out_lit(so, "' lon='");
  out_fixed(so, tp->lon / ADM_DEG, 7);
  out_lit(so, "'>\n<tag k='seamark:sounding' v='");
  out_fixed(so, adm_point_depth(tp) / 100, 1);
  out_lit(so, "'/>\n<tag k='seamark:type' v='sounding'/>\n</node>\n");
}

// Writes the track name inside the summary comment of the OSM document. A
// comment cannot hold "--" or carry references, so the name gets the least
// change that keeps the document readable: a space between two "-", a byte
// that is not valid UTF-8 as the Latin-1 character of its value (0xe9
// gives é), and a control byte as U+FFFD. A final "-" needs nothing: the
// line feed after the name keeps it away from the closing "-->".
static void out_comment_text(const uint8_t* s, size_t n)
{
  out_t* so = out_stdout();
  for (size_t i = 0; i < n;) {
    unsigned c = s[i];
    if (c == '-') {
      out_chr(so, '-');
      if (i + 1 < n && s[i + 1] == '-')
        out_chr(so, ' ');
      i++;
    } else if (c >= 0x80) {
      int len = xml_utf8_len(s + i, n - i);
      if (len) {
        out_mem(so, reinterpret_cast<const char*>(s + i), static_cast<size_t>(len));
        i += static_cast<size_t>(len);
      } else {
        out_chr(so, static_cast<char>(0xc0 | c >> 6));
        out_chr(so, static_cast<char>(0x80 | (c & 0x3f)));
        i++;
      }
    } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      out_lit(so, "\xef\xbf\xbd");
      i++;
    } else {
      out_chr(so, static_cast<char>(c));
      i++;
    }
  }
}

static void out_table(const adm_view_t* v, const adm_table_t* t)
{
  for (uint32_t k = 0; k < t->in_file; k++) {
    adm_descriptor_t d = adm_descriptor(v, t, k);
    out_printf(out_stdout(), "type = 0x%0x, size = %d\n", d.type, d.size);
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

void parse_adm(const adm_view_t* v, int format)
{
  out_t* so = out_stdout();
  const adm_trk_header_t& th = v->th;
  out_printf(so,
             "<!--\nheader descriptor table: %d, at offset 0x%0x\ndata descriptor table: %d, at offset 0x%0x\n"
             "header: 0x%0x\n",
             static_cast<int>(th.hdr_tbl_entries), th.start_hdr_tbl, static_cast<int>(th.data_desc_tbl_entries),
             th.start_data_desc_tbl, th.start_hdr);
  out_table(v, &v->hdr_tbl);
  out_table(v, &v->data_tbl);

  out_printf(so, "trackpoints: %d\nname: ", static_cast<int>(v->numtp));
  size_t namelen = v->name ? strnlen(reinterpret_cast<const char*>(v->name), v->namelen) : 0;
  if (format == FMT_OSM)
    out_comment_text(v->name, namelen);
  else if (namelen)
    out_mem(so, reinterpret_cast<const char*>(v->name), namelen);
  // Up to 35 bits: long long, since long has 32 bits on some targets
  // (wasm32).
  out_printf(so, "\ntotal header length: %lld\n-->\n",
             static_cast<long long>((static_cast<uint64_t>(th.hdr_tbl_entries) + th.data_desc_tbl_entries) * 4 +
                                    v->hlen + ADM_HEADER_SIZE));

  for (uint32_t i = 0; i < v->pt_cnt; i++) {
    adm_track_point_t tp = adm_point(v, i);
    if (format == FMT_OSM)
      output_osm_node(&tp);
    else {
      out_index(so, i);
      output_node(&tp);
    }
  }
}
