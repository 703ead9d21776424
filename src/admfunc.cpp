// SPDX-License-Identifier: MIT
// ADM track file reader: the header, its two descriptor tables, the
// interpreted header fields and the range of the track points.
#include "admfunc.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "util.h"

// Folds from the last byte down, so the bytes 34 12 (hex) give 0x12, then 0x12 * 256 + 0x34 =
// 4660. A size of 0 gives 0.
int64_t decode_int(const uint8_t* ptr, int size)
{
  if (size > 8)
    size = 8;
  uint64_t v = 0;
  for (int i = size - 1; i >= 0; i--)
    v = v * 256 + ptr[i];
  return static_cast<int64_t>(v);
}

static bool in_file(const adm_view_t* v, uint64_t off, uint64_t n)
{
  return bytes_fit(static_cast<int64_t>(off), static_cast<int64_t>(n), static_cast<int64_t>(v->size));
}

// The caller must have checked that ADM_HEADER_SIZE bytes are there: the last load, at 41, ends
// exactly at byte 45.
static adm_trk_header_t load_header(const uint8_t* p)
{
  adm_trk_header_t h;
  h.hl = le_u16(p);
  h.len = le_u32(p + 2);
  h.a = le_i32(p + 6);
  h.b = p[10];
  h.c = le_i32(p + 11);
  h.d = le_i16(p + 15);
  h.len1 = le_u32(p + 17);
  h.start_hdr_tbl = le_u32(p + 21);
  h.hdr_tbl_entries = le_u32(p + 25);
  h.start_data_desc_tbl = le_u32(p + 29);
  h.data_desc_tbl_entries = le_u32(p + 33);
  h.start_hdr = le_u32(p + 37);
  h.e = le_u32(p + 41);
  return h;
}

// The entries of a table that lie wholly in the file, from the first on.
adm_table_t adm_table(uint32_t start, uint32_t entries, uint64_t size)
{
  // The comparison comes first because the unsigned difference would wrap for a start past the
  // end. The division drops a partial entry: 10 bytes after start hold 2 entries, even if 5 are
  // announced.
  const uint64_t fit = size >= start ? (size - start) / ADM_DESCRIPTOR_SIZE : 0;
  return {start, entries, fit < entries ? static_cast<uint32_t>(fit) : entries};
}

static adm_table_t table(const adm_view_t* v, uint32_t start, uint32_t entries)
{
  return adm_table(start, entries, v->size);
}

adm_descriptor_t adm_descriptor(const adm_view_t* v, const adm_table_t* t, uint32_t k)
{
  const uint8_t* d = v->p + t->start + static_cast<uint64_t>(ADM_DESCRIPTOR_SIZE) * k;
  return {d[0], d[1], le_u16(d + 2)};
}

// Each step reads what the earlier ones stored in `v`: the header gives the tables, the header
// table gives the fields, and those give the point range. The view keeps pointers into `p`, so the
// bytes must outlive it.
bool adm_read(const uint8_t* p, uint64_t size, adm_view_t* v)
{
  *v = {};
  v->p = p;
  v->size = size;
  if (!in_file(v, 0, ADM_HEADER_SIZE))
    return false;
  v->th = load_header(p);
  v->hdr_tbl = table(v, v->th.start_hdr_tbl, v->th.hdr_tbl_entries);
  v->data_tbl = table(v, v->th.start_data_desc_tbl, v->th.data_desc_tbl_entries);

  adm_fields_t f = adm_find_fields(v);
  v->hlen = f.hlen;
  v->fields_out = f.out;
  // The name is not copied and has no terminator of its own; it must be read with namelen.
  if (f.name.have) {
    v->name = p + f.name.at;
    v->namelen = f.name.size;
  }
  if (f.count.have)
    v->numtp = static_cast<uint32_t>(decode_int(p + f.count.at, f.count.size));
  if (f.start.have) {
    v->dstart = static_cast<uint32_t>(decode_int(p + f.start.at, f.start.size));
    v->have_dstart = true;
  }
  // Comes last, since it needs the count and offset decoded above; a count not found is still 0
  // from the clearing of `v`.
  v->pt_cnt = adm_points_read(v);
  return true;
}

adm_fields_t adm_find_fields(const adm_view_t* v)
{
  // Offsets are summed in 64 bits, so none can wrap.
  adm_fields_t f{};
  for (uint32_t k = 0; k < v->hdr_tbl.in_file; k++) {
    adm_descriptor_t d = adm_descriptor(v, &v->hdr_tbl, k);
    uint64_t at = v->th.start_hdr + f.hlen;
    // Sizes of uninterpreted types are added too, or every later field would shift. With start_hdr
    // 100 and sizes 4 and 10, the second field lies at 104.
    f.hlen += d.size;
    adm_field_at_t* to = d.type == ADM_FIELD_NAME          ? &f.name
                         : d.type == ADM_FIELD_POINT_COUNT ? &f.count
                         : d.type == ADM_FIELD_POINT_START ? &f.start
                                                           : nullptr;
    if (!to)
      continue;
    // A field outside the file is counted but leaves an earlier one of its type in force.
    if (!in_file(v, at, d.size)) {
      f.out++;
      continue;
    }
    *to = {true, at, d.size};
  }
  return f;
}

uint32_t adm_points_read(const adm_view_t* v)
{
  // Without an offset the points could be anywhere: none is read.
  if (!v->have_dstart)
    return 0;
  // With 100 bytes after dstart, 100 / 21 gives 4 whole points, so an announced 10 is cut to 4.
  uint64_t inside = v->size > v->dstart ? (v->size - v->dstart) / ADM_TRACK_POINT_SIZE : 0;
  return v->numtp > inside ? static_cast<uint32_t>(inside) : v->numtp;
}

// The subtractions cannot wrap: in_file never exceeds entries, nor pt_cnt numtp.
adm_left_out_t adm_left_out(const adm_view_t* v)
{
  adm_left_out_t l{};
  l.tables[0] = {"header descriptor table", v->hdr_tbl.entries - v->hdr_tbl.in_file, v->hdr_tbl.entries};
  l.tables[1] = {"data descriptor table", v->data_tbl.entries - v->data_tbl.in_file, v->data_tbl.entries};
  l.fields_out = v->fields_out;
  l.points = v->numtp;
  l.no_offset = v->numtp && !v->have_dstart;
  l.points_out = v->have_dstart ? v->numtp - v->pt_cnt : 0;
  return l;
}

void adm_report_left_out_as(FILE* f, const adm_view_t* v, const char* program, const char* none)
{
  const adm_left_out_t l = adm_left_out(v);
  for (const adm_left_out_t::table_t& t : l.tables) {
    if (t.out)
      std::fprintf(f, "%s: %s: %llu of %lu entries lie beyond the end of the file and are left out\n", program,
                   t.what, static_cast<unsigned long long>(t.out), static_cast<unsigned long>(t.entries));
    // The header table is recognised by its address, so the loop must go by reference; a copy
    // would never match.
    if (&t == &l.tables[0] && l.fields_out)
      std::fprintf(f,
                   "%s: %s: %lu of its name, point count and point offset fields lie beyond the end of "
                   "the file and are not used\n",
                   program, t.what, static_cast<unsigned long>(l.fields_out));
  }
  if (l.no_offset)
    std::fprintf(f, "%s: %lu track points announced without the offset of the first one; %s\n", program,
                 static_cast<unsigned long>(l.points), none);
  else if (l.points_out)
    std::fprintf(f, "%s: %lu of %lu track points lie beyond the end of the file and are left out\n", program,
                 static_cast<unsigned long>(l.points_out), static_cast<unsigned long>(l.points));
}

adm_track_point_t adm_point(const adm_view_t* v, uint32_t i)
{
  // The product is taken in 64 bits; in 32 bits it would wrap from point 204522253 on.
  const uint8_t* p = v->p + v->dstart + static_cast<uint64_t>(ADM_TRACK_POINT_SIZE) * i;
  return {le_i32(p), le_i32(p + 4), le_i32(p + 8), le_i32(p + 12), p[16], le_i32(p + 17)};
}

void adm_point_time(const adm_track_point_t* tp, char* buf, size_t len)
{
  // Leaves an empty string if no time gets written; `buf` needs room for at least one byte.
  buf[0] = '\0';
  utc_text(static_cast<int64_t>(tp->timestamp) + ADM_EPOCH, buf, len);
}

double adm_point_depth(const adm_track_point_t* tp)
{
  // The scale has an offset, so raw 0 is not depth 0: raw 1073121465 decodes to about 239.99998
  // cm.
  return tp->depth == ADM_NO_VALUE ? NAN : (tp->depth - 1067808470.8490566) / 22137.4773584905;
}

double adm_point_tempr(const adm_track_point_t* tp)
{
  return tp->tempr == ADM_NO_VALUE ? NAN : tp->tempr / 11930463.0783;
}

// The shortest decimal within `half_step` of v.
static double shortest_decimal(double v, double half_step)
{
  double scale = 1;
  // Tries ever more decimals: 2.39999981 m gives 2, too far off, then 2.4, which is within the
  // half step of about 2.26e-7. If 15 digits do not suffice, `v` is returned unchanged.
  for (int digits = 0; digits <= 15; digits++, scale *= 10) {
    double d = std::round(v * scale) / scale;
    if (std::fabs(d - v) < half_step)
      return d;
  }
  return v;
}

// Half the step of a scale, from the decoder: the value of raw 1 less that
// of raw 0, in the unit of the value.
static double half_step(double (*decode)(const adm_track_point_t*), double unit)
{
  // One pair of points serves both decoders, as depth and temperature are both set. The
  // subtraction cancels the depth scale's offset.
  adm_track_point_t a{}, b{};
  b.depth = b.tempr = 1;
  return std::fabs(decode(&b) - decode(&a)) / unit / 2;
}

double adm_shortest_depth_m(double v)
{
  // Worked out once, on the first call; the unit 100 turns the decoder's centimetres into the
  // metres of `v`.
  static const double half = half_step(adm_point_depth, 100);
  return shortest_decimal(v, half);
}

double adm_shortest_tempr(double v)
{
  static const double half = half_step(adm_point_tempr, 1);
  return shortest_decimal(v, half);
}
