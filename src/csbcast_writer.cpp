// SPDX-License-Identifier: MIT
// The soundings as GeoJSON CSB features, one a line.
#include "csbcast_writer.h"

#include <charconv>
#include <cmath>

// Sorts track points into soundings and rejects, and writes the soundings as one GeoJSON document.
// csb_doc_begin clears the state, csb_doc_point then takes the points one at a time, and
// csb_doc_end closes the JSON. The counts in csb_doc_t steer the output: the first sounding brings
// out the head, and without one nothing is written. csb_point fills its sounding only as far as
// its checks get, so the fields are complete only on CSB_SOUNDING.
csb_point_kind_t csb_point(const adm_track_point_t* tp, csb_sounding_t* s)
{
  const double depth = adm_point_depth(tp);
  if (std::isnan(depth))
    return CSB_NO_DEPTH;
  // Depth is positive downwards: a depth of 0 or less is no sounding of
  // the sea floor. The value tested is the one written.
  s->depth_m = adm_shortest_depth_m(depth / 100);
  if (!(s->depth_m > 0))
    return CSB_NOT_BELOW;
  s->lat = adm_point_lat(tp);
  s->lon = adm_point_lon(tp);
  // Negated so that a NaN coordinate, which fails both comparisons, also counts as off the globe.
  if (!(std::fabs(s->lat) <= 90) || !(std::fabs(s->lon) <= 180))
    return CSB_OFF_GLOBE;
  adm_point_time(tp, s->time, sizeof s->time);
  if (!s->time[0])
    return CSB_NO_TIME;
  return CSB_SOUNDING;
}

void csb_doc_begin(csb_doc_t* d, out_t* out, const std::string* metadata)
{
  *d = {};
  d->out = out;
  d->metadata = metadata;
}

void csb_doc_point(csb_doc_t* d, const adm_track_point_t* tp)
{
  csb_sounding_t s;
  const csb_point_kind_t k = csb_point(tp, &s);
  d->points++;
  d->count[k]++;
  if (k != CSB_SOUNDING)
    return;
  out_t* o = d->out;
  // The count already includes this point, so 1 means the first sounding.
  if (d->count[CSB_SOUNDING] == 1) {
    out_lit(o, "{\n  \"type\": \"FeatureCollection\",\n"
               "  \"crs\": {\"type\": \"name\", \"properties\": {\"name\": \"EPSG:4326\"}},\n"
               "  \"properties\": ");
    out_mem(o, d->metadata->data(), d->metadata->size());
    out_lit(o, ",\n  \"features\": [\n");
  } else {
    out_lit(o, ",\n");
  }
  // GeoJSON puts the longitude first.
  out_lit(o, "    {\"type\": \"Feature\", \"geometry\": {\"type\": \"Point\", \"coordinates\": [");
  out_fixed(o, s.lon, 7);
  out_lit(o, ", ");
  out_fixed(o, s.lat, 7);
  out_lit(o, "]}, \"properties\": {\"depth\": ");
  // The shortest decimal that reads back as the value, without exponent.
  char* p = out_room(o, 64);
  // to_chars writes no terminating zero, so the length comes from its end pointer.
  o->len += static_cast<size_t>(std::to_chars(p, p + 64, s.depth_m, std::chars_format::fixed).ptr - p);
  out_lit(o, ", \"time\": \"");
  out_str(o, s.time);
  out_lit(o, "\"}}");
}

bool csb_doc_end(csb_doc_t* d)
{
  if (!d->count[CSB_SOUNDING])
    return false;
  out_lit(d->out, "\n  ]\n}\n");
  return true;
}

void csb_report_left_out(FILE* f, const csb_doc_t* d)
{
  static const char* const why[CSB_KINDS] = {nullptr, "without a depth", "with a depth of 0 or less",
                                              "off the globe", "without a time that can be written"};
  const uint64_t out = d->points - d->count[CSB_SOUNDING];
  if (!out)
    return;
  std::fprintf(f, "csbcast: %llu of %llu track points left out:",
               static_cast<unsigned long long>(out), static_cast<unsigned long long>(d->points));
  const char* sep = " ";
  // Starts past CSB_SOUNDING, whose text is null. With 3 of 5 points written and 2 lacking a
  // depth: "2 of 5 track points left out: 2 without a depth".
  for (int k = 1; k < CSB_KINDS; k++) {
    if (!d->count[k])
      continue;
    std::fprintf(f, "%s%llu %s", sep, static_cast<unsigned long long>(d->count[k]), why[k]);
    sep = ", ";
  }
  std::fputc('\n', f);
}
