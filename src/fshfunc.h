// SPDX-License-Identifier: MIT
// Reader for RL90 ARCHIVE.FSH flash archives: the records carried by the
// blocks (waypoints, track metas, track segments, routes), their decoding,
// and the decoded archive. The container they lie in (archive header,
// 64 KiB FLOBs, blocks) is fsh_container.h's.
//
// Everything in the file is little-endian and packed without gaps. The
// bytes are never cast to structures: each field is loaded on its own from
// a range that has been checked against the end of its buffer first.
#ifndef FSHFUNC_H
#define FSHFUNC_H

#include <cstddef>
#include <cstdint>

#include "fsh_container.h"
#include "util.h"

// ---------------------------------------------------------------------
// Records. The fixed parts are copied out of the data field by field;
// variable parts (texts, GUID lists, points) stay in the block's data and
// are reached through pointers or offsets whose counts have been cut to
// what the block holds. A record that was cut or skipped is logged once, naming its block.

constexpr int FSH_WPT_DATA_SIZE = 40;
constexpr int FSH_WPT01_SIZE = 8 + FSH_WPT_DATA_SIZE;
constexpr int FSH_TRACK_META_SIZE = 58;
constexpr int FSH_TRACK_HEADER_SIZE = 8;
constexpr int FSH_TRACK_POINT_SIZE = 14;
constexpr int FSH_ROUTE21_HEADER_SIZE = 8;
constexpr int FSH_HDR2_SIZE = 46;
constexpr int FSH_PT_SIZE = 10;
constexpr int FSH_HDR3_SIZE = 4;
constexpr int FSH_ROUTE_WPT_SIZE = 56;

// Waypoint data (40 bytes, then name and comment), in waypoint blocks and
// route waypoints.
struct fsh_wpt_data_t {
  int32_t north;     //  0: raw Mercator northing
  int32_t east;      //  4: raw longitude
  uint8_t d[12];     //  8: not interpreted
  int8_t sym;        // 20: symbol number
  uint16_t tempr;    // 21: 1/100 K, 0xffff = none
  int32_t depth;     // 23: cm, -1 = none
  fsh_timestamp_t ts;  // 27
  uint8_t i;         // 33
  uint8_t name_len;  // 34: cut to what the block holds
  uint8_t cmt_len;   // 35: cut to what the block holds
  uint8_t j[4];      // 36
  const char* txt_data;  // 40: name, then comment (not terminated)
};

// Loads the waypoint data at `p` with `avail` bytes left in its block.
// Returns -1 when the fixed part does not fit, 1 when the texts had to be
// cut, 0 when the record is whole.
int fsh_wpt_data_load(const uint8_t* p, int64_t avail, fsh_wpt_data_t* wpd);

// A waypoint block (type 0x01): its record GUID and data. Returns false
// (and logs once) when the block is too short for a waypoint; logs a cut.
bool fsh_wpt01_get(const fsh_block_t* b, uint64_t* guid, fsh_wpt_data_t* wpd, const fsh_log_t* log);

// Track meta (type 0x0e).
struct fsh_track_meta_t {
  uint8_t a;
  int16_t cnt, _cnt, b;
  int32_t length;  // metres
  int32_t north_start, east_start;
  uint16_t tempr_start;
  int32_t depth_start;
  int32_t north_end, east_end;
  uint16_t tempr_end;
  int32_t depth_end;
  uint8_t col;
  char name[16];  // ends at the first zero byte or after 16 bytes
  uint8_t j;
  uint8_t guid_cnt;     // segments, cut to the GUIDs the block holds
  const uint8_t* guid;  // guid_cnt GUIDs of 8 bytes
};

// Track segment header (first 8 bytes of a type 0x0d block).
struct fsh_track_header_t {
  int32_t a;
  int16_t cnt;  // points as stored
  int16_t b;
};

struct fsh_track_point_t {
  int32_t north, east;
  uint16_t tempr;  // 1/100 K
  int16_t depth;   // cm
  int16_t c;       // -1: point not written
};

// True for a point that the documents write (-1 in `c` hides a point).
inline bool fsh_point_written(const fsh_track_point_t* p) { return p->c != -1; }

// A segment of a track: the block that carries its GUID. Its points are
// 8 bytes into that block's data.
struct track_segment_t {
  const fsh_block_header_t* bhdr;  // null: no block carries this GUID
  int pt_cnt;  // points that lie wholly in the block (0 without block)
};

struct track_t {
  const fsh_block_header_t* bhdr;
  fsh_track_meta_t mta;
  track_segment_t* tseg;  // guid_cnt segments, owned by the track
};

struct fsh_route21_header_t {
  int16_t a;
  uint8_t name_len, cmt_len;  // cut to what the block holds
  int16_t guid_cnt;           // cut to what the block holds, never negative
  uint16_t b;
};

struct fsh_hdr2 {
  int32_t lat0, lon0, lat1, lon1;
  int32_t a;
  int16_t c;
  uint8_t d[24];
  const uint8_t* raw;  // the 46 bytes as stored
};

struct fsh_pt {
  int16_t a, b, c, d, sym;
};

struct fsh_hdr3 {
  int16_t wpt_cnt;  // cut to the waypoints whose fixed part the block holds
  int16_t a;
};

// A decoded route. The parts of the record are reached by their offsets
// into the block's data (a block holds at most 65535 bytes), which keeps a
// route at 32 bytes (28 with 32-bit pointers) however small its record: a
// card of nothing but tiny routes must not take many times its size in
// memory. A part that the block does not hold has the offset 0 (no part
// starts there); pt_cnt and hdr3.wpt_cnt are cut to what the block holds.
struct route21_t {
  const fsh_block_header_t* bhdr;
  fsh_route21_header_t hdr;
  fsh_hdr3 hdr3;
  uint16_t guid;  // first of the hdr.guid_cnt GUIDs
  uint16_t hdr2;  // 0: absent
  uint16_t pt;    // first fsh_pt
  uint16_t pt_cnt;
  uint16_t wpt;   // 0: hdr3 absent; else the first route waypoint
};
static_assert(sizeof(route21_t) == (sizeof(void*) == 8 ? 32 : 28), "a decoded route is a pointer and 22 bytes");
// A pointer and a count: 16 bytes, 8 where pointers have 32 bits (wasm32).
static_assert(sizeof(track_segment_t) == (sizeof(void*) == 8 ? 16 : 8), "a track segment is a pointer and a count");

inline const uint8_t* fsh_route_data(const route21_t* r) { return fsh_block_of(r->bhdr)->data; }
inline const char* fsh_route_name(const route21_t* r)
{
  return reinterpret_cast<const char*>(fsh_route_data(r) + FSH_ROUTE21_HEADER_SIZE);
}
// The comment follows the name.
inline const char* fsh_route_cmt(const route21_t* r) { return fsh_route_name(r) + r->hdr.name_len; }
inline const char* fsh_wpt_cmt(const fsh_wpt_data_t* w) { return w->txt_data + w->name_len; }
inline bool fsh_route_has_hdr2(const route21_t* r) { return r->hdr2 != 0; }
inline bool fsh_route_has_hdr3(const route21_t* r) { return r->wpt != 0; }
fsh_hdr2 fsh_route_hdr2(const route21_t* r);

inline uint64_t fsh_guid_at(const uint8_t* list, int i) { return le_u64(list + 8 * static_cast<size_t>(i)); }
inline uint64_t fsh_route_guid(const route21_t* r, int i) { return fsh_guid_at(fsh_route_data(r) + r->guid, i); }
fsh_track_point_t fsh_track_point(const track_segment_t* seg, int i);
fsh_pt fsh_route_pt(const route21_t* rte, int i);

// Record kinds, as bits of a set.
enum : unsigned { FSH_REC_WPT = 1, FSH_REC_ROUTE = 2, FSH_REC_TMETA = 4, FSH_REC_TSEG = 8, FSH_REC_ALL = 15 };

// A record as its block's loader gives it: the members of its kind set.
struct fsh_record_t {
  unsigned kind;        // one FSH_REC_ bit
  uint64_t guid;        // a waypoint's record GUID
  fsh_wpt_data_t wpt;   // a waypoint's data
  route21_t rte;        // a route
  fsh_track_meta_t mta; // a track meta
  int tseg_pts;         // a segment block's usable points (fsh_tseg_points)
};

// The one walk over the records of a block list (the whole archive's, or
// one FLOB's): the next block from `b` on (b itself included) of a kind in
// `kinds` whose record loads, with its record in `*r`; null at the
// terminator. A record that does not load is passed over, its loader
// having logged why. With `trace`, the walk logs as the programs' decoders
// do: "decoding 0x.." for each block it passes, and "route21" or "track
// meta" before it loads a route or a meta.
//   for (b = first; (b = fsh_next_record(b, kinds, &rec, log)); b++) ...
const fsh_block_t* fsh_next_record(const fsh_block_t* b, unsigned kinds, fsh_record_t* r, const fsh_log_t* log,
                                   bool trace = false);

// The next waypoint block from `b` on (b itself included) whose record
// loads, with its record GUID and data; null at the end of the list.
const fsh_block_t* fsh_next_wpt(const fsh_block_t* b, uint64_t* guid, fsh_wpt_data_t* wpd, const fsh_log_t* log);

// Walks the waypoints of a route, in order:
//   for (fsh_rwpt_iter it = fsh_route_wpts(r); fsh_route_wpt_next(&it, &guid, &wpd);)
// Each entry begins 56 + name_len + cmt_len bytes after the previous one.
struct fsh_rwpt_iter {
  const route21_t* rte;
  int left;     // waypoints still to come
  int64_t off;  // offset of the next entry in the block's data
};
fsh_rwpt_iter fsh_route_wpts(const route21_t* rte);
bool fsh_route_wpt_next(fsh_rwpt_iter* it, uint64_t* guid, fsh_wpt_data_t* wpd);

// The usable points of a segment block (-1 when its header is missing),
// with the same cut and its log line as the walk gives: for a host that
// reads a segment block on its own (the GDAL driver).
int fsh_tseg_points(const fsh_block_t* b, const fsh_log_t* log);
// The points that lie wholly in a segment block; -1 when its header is
// missing. Says nothing: fsh_tseg_points logs.
int fsh_tseg_held(const fsh_block_t* b);
// The raw extremes of a set of positions: latitude grows with the
// northing and longitude with the easting, so that a box of stored
// positions is converted at its two corners alone.
struct fsh_raw_box_t {
  bool any = false;
  int32_t n0 = 0, n1 = 0, e0 = 0, e1 = 0;
};
inline void fsh_raw_box_add(fsh_raw_box_t* b, int32_t n, int32_t e)
{
  if (!b->any) {
    b->n0 = b->n1 = n;
    b->e0 = b->e1 = e;
    b->any = true;
    return;
  }
  b->n0 = n < b->n0 ? n : b->n0;
  b->n1 = n > b->n1 ? n : b->n1;
  b->e0 = e < b->e0 ? e : b->e0;
  b->e1 = e > b->e1 ? e : b->e1;
}
// The points of a segment that the documents write: the one count of the
// OSM ways, the page's and the GDAL driver's. With `box`, their stored
// positions are added to it.
int fsh_tseg_written(const track_segment_t* seg, fsh_raw_box_t* box = nullptr);

// ---------------------------------------------------------------------
// The segment blocks by GUID. A track meta names its segments by GUID, the
// block that carries a GUID may lie anywhere in the archive, and a later
// block of a GUID replaces an earlier one. An entry says where its caller
// finds the block again, in the caller's own terms: the programs give its
// place in the block list, the GDAL driver (which holds a FLOB at a time,
// never the list) its FLOB and its place in it. Later blocks have greater
// places. 16 bytes an entry: the driver holds one for every segment block
// with written points while its dataset is open.
struct fsh_seg_entry_t {
  uint64_t guid;
  uint32_t at;            // where the block lies, in the caller's terms
  uint16_t len;           // the block's length field
  uint16_t written : 15;  // points the documents write (a block holds at most 4,679), where the caller counts them
  uint16_t named : 1;     // the caller's mark (the GDAL driver: a track meta names it)
};
static_assert(sizeof(fsh_seg_entry_t) == 16, "a segment index entry is 16 bytes");

// Built by appending an entry for each segment block whose header is
// there (fsh_tseg_points not -1), in any order, then made whole once.
struct fsh_seg_index_t {
  fsh_seg_entry_t* e;  // cnt entries, by GUID once whole
  size_t cnt;
};
// False when memory ran out (the index stays as it was).
bool fsh_seg_index_add(fsh_seg_index_t* x, const fsh_seg_entry_t& e);
// Sorts by GUID and keeps the last block of each GUID (the greatest `at`),
// with `written_only` only those with written points; the array shrinks
// to them. Returns the number of entries that a later block of their GUID
// replaced.
size_t fsh_seg_index_done(fsh_seg_index_t* x, bool written_only);
// The entry of a GUID in a whole index; null when no block carries it.
fsh_seg_entry_t* fsh_seg_find(const fsh_seg_index_t* x, uint64_t guid);
void fsh_seg_index_free(fsh_seg_index_t* x);

// ---------------------------------------------------------------------
// The decoded archive: the block list and the routes and tracks decoded
// from it. Everything else (waypoints, texts, points) is read from the
// blocks' data when it is written. Writers and the GDAL driver borrow it;
// only fsh_archive_free releases it.
struct fsh_archive_t {
  fsh_block_t* blk;  // blk_cnt entries and an FSH_BLK_ILL terminator; null when no FLOB was read
  size_t blk_cnt;
  route21_t* rte;
  int rte_cnt;
  track_t* trk;
  int trk_cnt;
  // The sink it was read with: the walks over its records (the writers'
  // waypoint walk) log there too.
  const fsh_log_t* log;
};

// Reads the archive from `src` and decodes it, logging as the programs
// do (the walk's trace, each block, the decoders' passes). True; false
// with what went wrong in `*fail` and nothing kept. A source that holds
// the file in memory must keep its bytes while the archive lives (the
// blocks' data points into them).
bool fsh_archive_read(fsh_source_t* src, fsh_archive_t* a, fsh_failure_t* fail, const fsh_log_t* log);
// The same from a descriptor (read and sought), and from `size` bytes in
// memory.
bool fsh_archive_read_fd(int fd, fsh_archive_t* a, fsh_failure_t* fail, const fsh_log_t* log);
bool fsh_archive_read_mem(const uint8_t* p, size_t size, fsh_archive_t* a, fsh_failure_t* fail,
                          const fsh_log_t* log);

void fsh_archive_free(fsh_archive_t* a);

#endif
