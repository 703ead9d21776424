// SPDX-License-Identifier: MIT
// The page's reader library on an archive: the card filled from the
// archive reader, and its tracks as the library hands them out.
#include <cmath>
#include <cstdint>
#include <string>

#include "brinecast_failures.h"
#include "brinecast_writers.h"
#include "card.h"
#include "fshfunc.h"
#include "fshunits.h"
#include "identify.h"
#include "version.h"

namespace brine_card {

// The archive's records in the order of brinecast's documents, so that the
// log lines the walks give come in the program's order.
int open_fsh()
{
  add_log("# " BRINECAST_BANNER "\n");
  fsh_failure_t fail;
  if (!fsh_archive_read_mem(card_.bytes, card_.size, &card_.a, &fail, &card_log)) {
    // The program's last line, in its words, which the page shows: always
    // kept.
    char msg[256];
    brinecast_failure_text(&fail, msg, sizeof msg);
    close_gap();
    card_.log += msg;
    card_.log_lines++;
    return -1;
  }
  card_.have_archive = true;
  uint64_t guid;
  fsh_wpt_data_t wpd;
  for (const fsh_block_t* b = card_.a.blk; (b = fsh_next_wpt(b, &guid, &wpd, &card_log)); b++)
    card_.places.push_back({guid, wpd});
  for (int t = 0; t < card_.a.trk_cnt; t++) {
    const track_t* trk = &card_.a.trk[t];
    card_.seg_at.push_back(static_cast<uint32_t>(card_.seg_written.size()));
    for (int k = 0; k < trk->mta.guid_cnt; k++) {
      const int n = fsh_tseg_written(&trk->tseg[k]);
      card_.seg_written.push_back(static_cast<uint32_t>(n));
      card_.points += static_cast<uint64_t>(n);
    }
  }
  card_.seg_at.push_back(static_cast<uint32_t>(card_.seg_written.size()));
  for (int r = 0; r < card_.a.rte_cnt; r++) {
    card_.route_at.push_back(static_cast<uint32_t>(card_.places.size()));
    for (fsh_rwpt_iter it = fsh_route_wpts(&card_.a.rte[r]); fsh_route_wpt_next(&it, &guid, &wpd);)
      card_.places.push_back({guid, wpd});
  }
  card_.route_at.push_back(static_cast<uint32_t>(card_.places.size()));
  // The span of the card: the times its waypoints and route waypoints
  // carry (track points carry none).
  for (const place& p : card_.places)
    keep_span(static_cast<int64_t>(p.wpd.ts.date) * 86400 + p.wpd.ts.timeofday);
  return FILE_FSH;
}

// An archive: its decoded tracks, each of its segments, the points the
// writers write.
namespace on_fsh {

// As brinecast's CSV listing writes them; a track point has no time.
constexpr int point_decimals = CSV_POINT_DECIMALS;
constexpr bool point_times = false;
constexpr bool tracks_only = false;

uint32_t tracks() { return static_cast<uint32_t>(card_.a.trk_cnt); }

std::string track_name(uint32_t t)
{
  return t < static_cast<uint32_t>(card_.a.trk_cnt) ? mended(card_.a.trk[t].mta.name, 16) : std::string();
}

uint32_t track_segments(uint32_t t)
{
  return t + 1 < card_.seg_at.size() ? card_.seg_at[t + 1] - card_.seg_at[t] : 0;
}

double segment_points(uint32_t t, uint32_t k)
{
  return k < track_segments(t) ? card_.seg_written[card_.seg_at[t] + k] : 0;
}

uint32_t fill_points(uint32_t t, uint32_t k, uint32_t from, uint32_t n)
{
  uint32_t got = 0;
  if (k >= track_segments(t))
    return 0;
  const track_segment_t* seg = &card_.a.trk[t].tseg[k];
  // Positions converted in runs, as the writers convert them (each the
  // same to the bit as one at a time, several times faster).
  fsh_raw_pos raw[FSH_POS_RUN];
  coord c[FSH_POS_RUN];
  int run = 0;
  const auto convert = [&] {
    fsh_positions(&el_, raw, c, run);
    for (int j = 0; j < run; j++) {
      lat_[got - static_cast<uint32_t>(run) + static_cast<uint32_t>(j)] = c[j].lat;
      lon_[got - static_cast<uint32_t>(run) + static_cast<uint32_t>(j)] = c[j].lon;
    }
    run = 0;
  };
  uint32_t seen = 0;
  for (int i = 0; i < seg->pt_cnt && got < n; i++) {
    const fsh_track_point_t p = fsh_track_point(seg, i);
    if (!fsh_point_written(&p) || seen++ < from)
      continue;
    raw[run++] = {p.north, p.east};
    depth_[got] = p.depth == FSH_NO_DEPTH ? NAN : fsh_depth_m(p.depth);
    tempr_[got] = p.tempr == FSH_NO_TEMPR ? NAN : fsh_celsius(p.tempr);
    got++;
    if (run == FSH_POS_RUN)
      convert();
  }
  if (run)
    convert();
  return got;
}

}  // namespace on_fsh

}  // namespace brine_card
