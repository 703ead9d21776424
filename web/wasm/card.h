// SPDX-License-Identifier: MIT
// What the page's reader library (reader_api.cpp) shares with the readers
// of its kinds (card_<name>.cpp): the card, the state of the one open file,
// the columns a fill writes, the log they write into, and the row of
// functions through which the library reads a kind (card_reader), one for
// each kind of kinds.def from its open_<name> and on_<name>.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "admfunc.h"
#include "fshfunc.h"
#include "identify.h"
#include "projection.h"

namespace brine_card {

// Points (or places) a fill hands over at most.
constexpr uint32_t CHUNK = 65536;

// What a waypoint or a route waypoint shows: its record, as the walks give
// it (its texts point into the file's bytes).
struct place {
  uint64_t guid;
  fsh_wpt_data_t wpd;
};

// The log the page keeps is bounded, whatever the card. A realistic
// card's log is a few hundred lines, but the reader logs a line for every
// block, and a card of the smallest records makes about 8 bytes of log for
// each of its own (64 MiB of the smallest routes: 500 MB). Kept: the first
// LOG_HEAD lines, then only the lines that say a record was cut or skipped,
// up to DAMAGE_KEPT of those in all (the damage list holds the same); the
// lines left out are counted, and where lines were left out between two
// kept ones a line says how many. The whole log is what the program
// writes: the page saves it by running brinecast.
constexpr uint64_t LOG_HEAD = 1000;
constexpr uint64_t DAMAGE_KEPT = 1000;

struct card {
  int kind = FILE_UNKNOWN;
  uint8_t* bytes = nullptr;  // the file, owned (the archive points into it)
  size_t size = 0;
  std::string log, damage, summary;
  uint64_t log_lines = 0;      // lines the program's log holds
  uint64_t left_out = 0;       // of them, not kept in `log`
  uint64_t gap = 0;            // left out since the last line kept
  uint64_t damage_lines = 0;   // lines about records cut or skipped
  uint64_t damage_kept = 0;    // of them, kept in `damage`
  // An archive.
  fsh_archive_t a{};
  bool have_archive = false;
  std::vector<place> places;        // waypoints, then each route's waypoints
  std::vector<uint32_t> route_at;   // first place of each route, and the end
  std::vector<uint32_t> seg_at;     // per track: its first entry in seg_written
  std::vector<uint32_t> seg_written;
  // An ADM file.
  adm_view_t v{};
  // Both.
  uint64_t points = 0;
  std::string first_time, last_time;
};

extern card card_;
extern ellipsoid_t el_;

// The columns of a fill.
extern double lat_[CHUNK], lon_[CHUNK], depth_[CHUNK], tempr_[CHUNK];

// The line saying how many lines were left out since the last one kept.
void close_gap();
// A line of the log, kept or counted as left out.
void add_log(const char* text);
// The log writer of the archive reader: into the log of the open file.
extern const fsh_log_t card_log;
// A stored text of at most `n` bytes, mended, as UTF-8.
std::string mended(const void* s, size_t n);
// Widens the card's span to the time `t`.
void keep_span(int64_t t);

// What differs from kind to kind once a file is open: how it is opened
// (its kind, or -1 where its reader refuses it), how its tracks come out,
// what its track points carry (the decimals of their positions in the
// kind's documents, the most any of them writes; whether they carry
// times: the card's span is theirs, else its waypoints'), and whether the
// kind holds tracks alone, no waypoints or routes. Waypoints, routes and
// the log are the card's, the same for all.
struct card_reader {
  int (*open)();
  uint32_t (*tracks)();
  std::string (*track_name)(uint32_t t);
  uint32_t (*track_segments)(uint32_t t);
  double (*segment_points)(uint32_t t, uint32_t k);
  // Up to `n` (at most CHUNK) written points of segment k of track t into
  // the columns, from its point `from` on; returns how many.
  uint32_t (*fill_points)(uint32_t t, uint32_t k, uint32_t from, uint32_t n);
  int point_decimals;
  bool point_times;
  bool tracks_only;
};

// The readers of the kinds of the table (kinds.def): for a kind `name`,
// open_<name> and the functions and constants of on_<name> (card_<name>.cpp).
#define BRINE_KIND(kind, name, rule, program, label, unlike, csb, advice) \
  int open_##name();                                                      \
  namespace on_##name {                                                   \
  extern const int point_decimals;                                        \
  extern const bool point_times;                                          \
  extern const bool tracks_only;                                          \
  uint32_t tracks();                                                      \
  std::string track_name(uint32_t t);                                     \
  uint32_t track_segments(uint32_t t);                                    \
  double segment_points(uint32_t t, uint32_t k);                          \
  uint32_t fill_points(uint32_t t, uint32_t k, uint32_t from, uint32_t n); \
  }
#include "kinds.def"
#undef BRINE_KIND

}  // namespace brine_card
