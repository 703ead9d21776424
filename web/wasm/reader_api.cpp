// SPDX-License-Identifier: MIT
// The readers of both programs as a library for the page (reader.wasm, a
// WASI reactor): a file is told by the one rule of identify.h, opened from
// memory by the archive reader or the ADM reader of src/, and handed back
// as the page draws it: counts, the log the program would write (and the
// lines of it that say a record was cut or skipped), and the records as
// columns of numbers, filled a chunk at a time into arrays of this module
// that the page copies out. Every value is the one the programs print,
// computed by the same functions: positions through fsh_positions and
// adm_point_lat/_lon, depths and temperatures through fshunits and
// admfunc (an ADM file's as the shortest decimals its stored integers
// stand for, as the GDAL driver gives them), texts through text_mend,
// times through fsh_timetostr and utc_text.
//
// One file is open at a time; brine_open replaces the last one. Nothing
// here ends the process: a file the reader refuses gives -1, with the log
// ending in the program's message.
//
// This file holds the card's log and the C interface; each kind's reader
// is in card_<name>.cpp, through its row of card_reader (card.h).
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "card.h"
#include "fshfunc.h"
#include "fshunits.h"
#include "identify.h"
#include "xmltext.h"

#define EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace brine_card {

card card_;
ellipsoid_t el_;

// The columns of a fill.
double lat_[CHUNK], lon_[CHUNK], depth_[CHUNK], tempr_[CHUNK];

namespace {
bool damage_next_ = false;
}  // namespace

// The line saying how many lines were left out since the last one kept.
void close_gap()
{
  if (card_.gap == 0)
    return;
  char line[64];
  std::snprintf(line, sizeof line, "[%llu lines left out]\n", static_cast<unsigned long long>(card_.gap));
  card_.log += line;
  card_.gap = 0;
}

void add_log(const char* text)
{
  const bool damage = damage_next_;
  damage_next_ = false;
  const bool keep_damage = damage && card_.damage_kept < DAMAGE_KEPT;
  card_.log_lines++;
  card_.damage_lines += damage;
  if (keep_damage) {
    card_.damage += text;
    card_.damage_kept++;
  }
  if (card_.log_lines <= LOG_HEAD || keep_damage) {
    close_gap();
    card_.log += text;
  } else {
    card_.gap++;
    card_.left_out++;
  }
}

// The log writer of the archive reader: into the log of the open file.
void log_line(void*, const char* fmt, va_list ap)
{
  char line[512];
  va_list again;
  va_copy(again, ap);
  int n = std::vsnprintf(line + 2, sizeof line - 2, fmt, ap);
  line[0] = '#';
  line[1] = ' ';
  if (n >= 0 && static_cast<size_t>(n) >= sizeof line - 2) {
    // Longer than the line buffer: formatted again, whole.
    std::vector<char> big(static_cast<size_t>(n) + 3);
    std::vsnprintf(big.data() + 2, big.size() - 2, fmt, again);
    big[0] = '#';
    big[1] = ' ';
    add_log(big.data());
  } else if (n >= 0) {
    add_log(line);
  }
  va_end(again);
}

// The lines that say a block or record was cut or skipped are kept apart
// too.
void note_damage(void*) { damage_next_ = true; }
const fsh_log_t card_log = {log_line, note_damage, nullptr};

// A stored text of at most `n` bytes, mended, as UTF-8.
std::string mended(const void* s, size_t n)
{
  std::string out;
  const auto* p = static_cast<const unsigned char*>(s);
  uint32_t cp;
  for (size_t i = 0, k; i < n && (k = static_cast<size_t>(text_mend(p + i, n - i, &cp))) != 0; i += k) {
    if (cp) {
      char u[4];
      out.append(u, static_cast<size_t>(put_mended_utf8(u, cp) - u));
    } else {
      out.append(reinterpret_cast<const char*>(p + i), k);
    }
  }
  return out;
}

void keep_span(int64_t t)
{
  char buf[64];
  if (utc_text(t, buf, sizeof buf) == 0)
    return;
  if (card_.first_time.empty() || card_.first_time > buf)
    card_.first_time = buf;
  if (card_.last_time.empty() || card_.last_time < buf)
    card_.last_time = buf;
}

}  // namespace brine_card

using namespace brine_card;

namespace {

std::string text_;  // the last text handed out

void close_card()
{
  if (card_.have_archive)
    fsh_archive_free(&card_.a);
  std::free(card_.bytes);
  card_ = card{};
}

void fill_place(uint32_t at, const place& p)
{
  const fsh_wpt_data_t& w = p.wpd;
  const coord c = fsh_position(&el_, w.north, w.east);
  lat_[at] = c.lat;
  lon_[at] = c.lon;
  depth_[at] = w.depth == FSH_NO_DEPTH ? NAN : fsh_depth_m(w.depth);
  tempr_[at] = w.tempr == FSH_NO_TEMPR ? NAN : fsh_celsius(w.tempr);
}

// The readers of the kinds of the table (kinds.def): for a kind `name`,
// open_<name> and the functions and constants of on_<name>.
#define BRINE_KIND(kind, name, rule, program, label, unlike, csb, advice)                          \
  const card_reader name##_reader = {open_##name, on_##name::tracks, on_##name::track_name,         \
                                     on_##name::track_segments, on_##name::segment_points,          \
                                     on_##name::fill_points, on_##name::point_decimals,             \
                                     on_##name::point_times, on_##name::tracks_only};
#include "kinds.def"
#undef BRINE_KIND

// The reader of a kind; null for a file of no kind (or none open).
const card_reader* reader_of(int kind)
{
  switch (kind) {
#define BRINE_KIND(kind, name, rule, program, label, unlike, csb, advice) \
  case kind:                                                 \
    return &name##_reader;
#include "kinds.def"
#undef BRINE_KIND
    default: return nullptr;
  }
}

}  // namespace

EXPORT(brine_alloc) void* brine_alloc(size_t n) { return std::malloc(n ? n : 1); }
EXPORT(brine_free) void brine_free(void* p) { std::free(p); }

// FILE_FSH, FILE_ADM or FILE_UNKNOWN for the first `have` bytes of a file.
EXPORT(brine_file_kind) int brine_file_kind(const uint8_t* p, size_t have) { return file_kind(p, have); }
EXPORT(brine_file_kind_bytes) size_t brine_file_kind_bytes() { return FILE_KIND_BYTES; }
// The name of a kind that brine_file_kind and brine_open answer ("fsh",
// "adm"), as the page knows it; null for no kind.
EXPORT(brine_kind_name) const char* brine_kind_name(int kind)
{
  const file_kind_row* k = file_kind_of(kind);
  return k ? k->name : nullptr;
}

// Opens the `size` bytes at `p` (from brine_alloc; the card takes them
// over) with the reader their kind calls for. Returns the kind; 0 for a
// file neither reader is for; -1 when the reader refuses it (the log ends
// with the program's message).
EXPORT(brine_open) int brine_open(uint8_t* p, size_t size)
{
  close_card();
  el_ = wgs84();
  card_.bytes = p;
  card_.size = size;
  card_.kind = file_kind(p, size);
  const card_reader* r = reader_of(card_.kind);
  return r ? r->open() : 0;
}

EXPORT(brine_close) void brine_close() { close_card(); }

// What the track points of the open file carry: the decimals of their
// positions in its documents, and whether they carry times (1) or not (0);
// whether its kind holds tracks alone (1), no waypoints or routes.
EXPORT(brine_point_decimals) int brine_point_decimals()
{
  const card_reader* r = reader_of(card_.kind);
  return r ? r->point_decimals : 0;
}
EXPORT(brine_point_times) int brine_point_times()
{
  const card_reader* r = reader_of(card_.kind);
  return r && r->point_times;
}
EXPORT(brine_tracks_only) int brine_tracks_only()
{
  const card_reader* r = reader_of(card_.kind);
  return r && r->tracks_only;
}

// The texts of the open file, each valid until the next call that hands
// out a text: the pointer, and its length from brine_text_size.
enum {
  TEXT_LOG, TEXT_DAMAGE, TEXT_SUMMARY, TEXT_FIRST_TIME, TEXT_LAST_TIME,
  TEXT_TRACK_NAME, TEXT_ROUTE_NAME, TEXT_PLACE_NAME, TEXT_PLACE_COMMENT, TEXT_PLACE_TIME
};

EXPORT(brine_text) const char* brine_text(int what, uint32_t i)
{
  switch (what) {
    case TEXT_LOG:
      close_gap();
      text_ = card_.log;
      break;
    case TEXT_DAMAGE: text_ = card_.damage; break;
    case TEXT_SUMMARY: text_ = card_.summary; break;
    case TEXT_FIRST_TIME: text_ = card_.first_time; break;
    case TEXT_LAST_TIME: text_ = card_.last_time; break;
    case TEXT_TRACK_NAME: {
      const card_reader* r = reader_of(card_.kind);
      text_ = r ? r->track_name(i) : std::string();
      break;
    }
    case TEXT_ROUTE_NAME:
      text_ = i < static_cast<uint32_t>(card_.a.rte_cnt)
                  ? mended(fsh_route_name(&card_.a.rte[i]), card_.a.rte[i].hdr.name_len) : std::string();
      break;
    case TEXT_PLACE_NAME:
    case TEXT_PLACE_COMMENT:
    case TEXT_PLACE_TIME: {
      text_.clear();
      if (i >= card_.places.size())
        break;
      const fsh_wpt_data_t& w = card_.places[i].wpd;
      if (what == TEXT_PLACE_NAME) {
        text_ = mended(w.txt_data, w.name_len);
      } else if (what == TEXT_PLACE_COMMENT) {
        text_ = mended(fsh_wpt_cmt(&w), w.cmt_len);
      } else {
        char ts[24];
        if (fsh_timetostr(&w.ts, ts, sizeof ts) > 0)
          text_ = ts;
      }
      break;
    }
    default: text_.clear();
  }
  return text_.c_str();
}
EXPORT(brine_text_size) size_t brine_text_size() { return text_.size(); }

// Counts of the open file: its records; the lines of the program's log,
// those of them left out of the log kept (TEXT_LOG), and those that say a
// record was cut or skipped (TEXT_DAMAGE keeps DAMAGE_KEPT of them).
enum {
  COUNT_WAYPOINTS, COUNT_ROUTES, COUNT_TRACKS, COUNT_TRACK_POINTS, COUNT_PLACES,
  COUNT_LOG_LINES, COUNT_LOG_LEFT_OUT, COUNT_DAMAGE_LINES
};

EXPORT(brine_count) double brine_count(int what)
{
  const card_reader* r = reader_of(card_.kind);
  switch (what) {
    // An ADM file has no waypoints or routes: its card has no places
    // before a route, and no archive.
    case COUNT_WAYPOINTS: return static_cast<double>(card_.route_at.empty() ? 0 : card_.route_at[0]);
    case COUNT_ROUTES: return card_.a.rte_cnt;
    case COUNT_TRACKS: return r ? r->tracks() : 0;
    case COUNT_TRACK_POINTS: return static_cast<double>(card_.points);
    case COUNT_PLACES: return static_cast<double>(card_.places.size());
    case COUNT_LOG_LINES: return static_cast<double>(card_.log_lines);
    case COUNT_LOG_LEFT_OUT: return static_cast<double>(card_.left_out);
    case COUNT_DAMAGE_LINES: return static_cast<double>(card_.damage_lines);
    default: return 0;
  }
}

// The segments of track t, the written points of its segment k, and the
// first place of route r (r = the route count gives the end).
EXPORT(brine_track_segments) uint32_t brine_track_segments(uint32_t t)
{
  const card_reader* r = reader_of(card_.kind);
  return r ? r->track_segments(t) : 0;
}
EXPORT(brine_segment_points) double brine_segment_points(uint32_t t, uint32_t k)
{
  const card_reader* r = reader_of(card_.kind);
  return r ? r->segment_points(t, k) : 0;
}
EXPORT(brine_route_first_place) uint32_t brine_route_first_place(uint32_t r)
{
  return r < card_.route_at.size() ? card_.route_at[r] : 0;
}

// The columns a fill writes, CHUNK float64 each: latitude and longitude in
// degrees, depth in metres, water temperature in degrees Celsius; NaN
// where the record holds none.
enum { COLUMN_LAT, COLUMN_LON, COLUMN_DEPTH, COLUMN_TEMPR };
EXPORT(brine_column) void* brine_column(int c)
{
  switch (c) {
    case COLUMN_LAT: return lat_;
    case COLUMN_LON: return lon_;
    case COLUMN_DEPTH: return depth_;
    case COLUMN_TEMPR: return tempr_;
    default: return nullptr;
  }
}
EXPORT(brine_chunk) uint32_t brine_chunk() { return CHUNK; }

// Fills the columns with up to `n` (at most CHUNK) written points of
// segment k of track t, from its point `from` on; returns how many.
EXPORT(brine_fill_points) uint32_t brine_fill_points(uint32_t t, uint32_t k, uint32_t from, uint32_t n)
{
  const card_reader* r = reader_of(card_.kind);
  return r ? r->fill_points(t, k, from, n < CHUNK ? n : CHUNK) : 0;
}

// Fills the columns with up to `n` places (waypoints, then route
// waypoints) from place `from` on; returns how many.
EXPORT(brine_fill_places) uint32_t brine_fill_places(uint32_t from, uint32_t n)
{
  n = n < CHUNK ? n : CHUNK;
  uint32_t got = 0;
  for (size_t i = from; i < card_.places.size() && got < n; i++, got++)
    fill_place(got, card_.places[i]);
  return got;
}
