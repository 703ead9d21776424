// SPDX-License-Identifier: MIT
// The page's reader library on an ADM file: the card filled from the ADM
// reader, and its one track as the library hands it out.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "admfunc.h"
#include "card.h"
#include "identify.h"
#include "keelread_writers.h"
#include "textout.h"

namespace brine_card {

int open_adm()
{
  // The kind of the file says it holds its 45-byte header, all that
  // keelread cannot do without.
  if (!adm_read(card_.bytes, card_.size, &card_.v))
    return -1;
  char* text = nullptr;
  size_t len = 0;
  if (FILE* f = open_memstream(&text, &len)) {
    adm_report_left_out(f, &card_.v);
    std::fclose(f);
    // A line for each table and kind of field left out: a few at most.
    card_.log.assign(text, len);
    card_.damage = card_.log;
    std::free(text);
    for (char c : card_.log)
      card_.log_lines += c == '\n';
    card_.damage_lines = card_.damage_kept = card_.log_lines;
  }
  // The summary as the OSM document begins with it, kept to what one
  // output buffer holds (a file's tables can make it longer than is worth
  // showing).
  static char buf[OUT_BUF_SIZE];
  out_t o{-1, 0, 0, buf};
  write_adm_summary(&o, &card_.v);
  if (o.err == 0)
    card_.summary.assign(buf, o.len);
  card_.points = card_.v.pt_cnt;
  if (card_.v.pt_cnt) {
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (uint32_t i = 0; i < card_.v.pt_cnt; i++) {
      const int32_t t = adm_point(&card_.v, i).timestamp;
      lo = t < lo ? t : lo;
      hi = t > hi ? t : hi;
    }
    keep_span(lo + ADM_EPOCH);
    keep_span(hi + ADM_EPOCH);
  }
  return FILE_ADM;
}

// An ADM file: one track of one segment, every point.
namespace on_adm {

// As keelread's OSM document writes them; each point has its time.
constexpr int point_decimals = ADM_OSM_POINT_DECIMALS;
constexpr bool point_times = true;
// One track; no waypoints or routes.
constexpr bool tracks_only = true;

uint32_t tracks() { return 1; }

std::string track_name(uint32_t)
{
  return card_.v.name ? mended(card_.v.name, card_.v.namelen) : std::string();
}

uint32_t track_segments(uint32_t t) { return t == 0 ? 1 : 0; }

double segment_points(uint32_t t, uint32_t k) { return t == 0 && k == 0 ? card_.v.pt_cnt : 0; }

uint32_t fill_points(uint32_t t, uint32_t k, uint32_t from, uint32_t n)
{
  uint32_t got = 0;
  if (t != 0 || k != 0)
    return 0;
  for (uint32_t i = from; i < card_.v.pt_cnt && got < n; i++, got++) {
    const adm_track_point_t tp = adm_point(&card_.v, i);
    lat_[got] = adm_point_lat(&tp);
    lon_[got] = adm_point_lon(&tp);
    const double depth = adm_point_depth(&tp) / 100, tempr = adm_point_tempr(&tp);
    depth_[got] = std::isnan(depth) ? depth : adm_shortest_depth_m(depth);
    tempr_[got] = std::isnan(tempr) ? tempr : adm_shortest_tempr(tempr);
  }
  return got;
}

}  // namespace on_adm

}  // namespace brine_card
