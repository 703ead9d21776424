// ARCHIVE.FSH container reader and record decoder.
#include "fshfunc.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include <unistd.h>

void fsh_fatal_errno(const char* name)
{
  std::fprintf(stderr, "%s: %s\n", name, std::strerror(errno));
  std::exit(1);
}

// Reads up to `n` bytes, as many as the file still has. A failed read is
// fatal.
static int read_full(int fd, void* buf, int n)
{
  int got = 0;
  while (got < n) {
    ssize_t r = read(fd, static_cast<char*>(buf) + got, static_cast<size_t>(n - got));
    if (r < 0) {
      if (errno == EINTR)
        continue;
      fsh_fatal_errno("read");
    }
    if (r == 0)
      break;
    got += static_cast<int>(r);
  }
  return got;
}

int fsh_read_file_header(int fd, fsh_file_header_t* fhdr)
{
  uint8_t raw[FSH_FILE_HEADER_SIZE] = {};
  int got = read_full(fd, raw, FSH_FILE_HEADER_SIZE);
  if (got < FSH_FILE_HEADER_SIZE) {
    std::fprintf(stderr, "# file header truncated, read %d of %d\n", got, FSH_FILE_HEADER_SIZE);
    std::exit(1);
  }
  std::memcpy(fhdr->rl90, raw, 16);
  fhdr->flobs = fsh_i16(raw + 16);
  fhdr->a = fsh_i16(raw + 18);
  fhdr->b = fsh_i16(raw + 20);
  fhdr->c = fsh_i16(raw + 22);
  fhdr->d = fsh_i16(raw + 24);
  fhdr->e = fsh_i16(raw + 26);
  return std::memcmp(fhdr->rl90, "RL90 FLASH FILE", 15) == 0 ? 0 : -1;
}

int fsh_read_flob_header(int fd, fsh_flob_header_t* flobhdr)
{
  uint8_t raw[FSH_FLOB_HEADER_SIZE] = {};
  int got = read_full(fd, raw, FSH_FLOB_HEADER_SIZE);
  if (got < FSH_FLOB_HEADER_SIZE) {
    std::fprintf(stderr, "# flob header truncated, read %d of %d\n", got, FSH_FLOB_HEADER_SIZE);
    std::exit(1);
  }
  std::memcpy(flobhdr->rflob, raw, 8);
  flobhdr->f = fsh_i16(raw + 8);
  flobhdr->g = fsh_i16(raw + 10);
  flobhdr->h = fsh_i16(raw + 12);
  return std::memcmp(flobhdr->rflob, "RAYFLOB1", 8) == 0 ? 0 : -1;
}

int fsh_block_count(const fsh_block_t* blk)
{
  int n = 0;
  if (blk)
    while (blk[n].hdr.type != FSH_BLK_ILL)
      n++;
  return n;
}

// Arrays always have room for a power of two of entries, so the capacity
// follows from the number of entries and they grow geometrically without
// storing anything beside them.
template <typename T>
static T* grow_array(T* a, size_t entries)
{
  if (a && std::bit_ceil(entries) == std::bit_ceil(entries - 1))
    return a;
  void* p = std::realloc(a, std::bit_ceil(entries) * sizeof(T));
  if (!p)
    fsh_fatal_errno("realloc");
  return static_cast<T*>(p);
}

fsh_block_t* fsh_block_read(int fd, fsh_block_t* blk)
{
  off_t off = lseek(fd, 0, SEEK_CUR);
  if (off == -1)
    fsh_fatal_errno("lseek");

  int blk_cnt = fsh_block_count(blk);
  int pos = 0;
  for (;;) {
    blk = grow_array(blk, blk_cnt + 1u);
    fsh_block_t* e = &blk[blk_cnt];
    e->data = nullptr;

    if (pos + 2 * FSH_BLOCK_HEADER_SIZE > FSH_FLOB_SIZE) {
      e->hdr = {0, 0, FSH_BLK_ILL, 0};
      vlog("end, FLOB full\n");
      return blk;
    }

    // Bytes a short read did not reach stay zero; the log shows them so.
    uint8_t raw[FSH_BLOCK_HEADER_SIZE] = {};
    int got = read_full(fd, raw, FSH_BLOCK_HEADER_SIZE);
    e->hdr.len = fsh_u16(raw);
    e->hdr.guid = fsh_u64(raw + 2);
    e->hdr.type = fsh_u16(raw + 10);
    e->hdr.unknown = fsh_u16(raw + 12);
    vlog("offset = $%08lx, pos = $%04x, block type = 0x%02x, len = %d, guid %s\n",
         static_cast<long>(off + pos), pos, e->hdr.type, e->hdr.len, guid_to_string(e->hdr.guid));
    pos += got;

    if (got < FSH_BLOCK_HEADER_SIZE) {
      vlog("header truncated, read %d of %d\n", got, FSH_BLOCK_HEADER_SIZE);
      e->hdr.type = FSH_BLK_ILL;
    }
    if (e->hdr.type == FSH_BLK_ILL) {
      vlog("end, empty block\n");
      return blk;
    }

    int rlen = (static_cast<int>(e->hdr.len) + 1) & ~1;
    // One byte more than needed keeps malloc(0) from returning null.
    e->data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(rlen) + 1));
    if (!e->data)
      fsh_fatal_errno("malloc");
    got = read_full(fd, e->data, rlen);
    pos += got;
    if (got < rlen) {
      vlog("block data truncated, read %d of %d\n", got, rlen);
      std::memset(e->data + got, 0, static_cast<size_t>(rlen - got));
      blk_cnt++;
      blk = grow_array(blk, blk_cnt + 1u);
      blk[blk_cnt].hdr = {0, 0, FSH_BLK_ILL, 0};
      blk[blk_cnt].data = nullptr;
      return blk;
    }
    blk_cnt++;
  }
}

void fsh_free_block_data(fsh_block_t* blk)
{
  if (!blk)
    return;
  for (; blk->hdr.type != FSH_BLK_ILL; blk++) {
    std::free(blk->data);
    blk->data = nullptr;
  }
}

const char* guid_to_string(uint64_t guid)
{
  static char buf_[32];
  std::snprintf(buf_, sizeof buf_, "%lu-%lu-%lu-%lu", static_cast<unsigned long>(guid >> 48 & 0xffff),
                static_cast<unsigned long>(guid >> 32 & 0xffff), static_cast<unsigned long>(guid >> 16 & 0xffff),
                static_cast<unsigned long>(guid & 0xffff));
  return buf_;
}

int fsh_timetostr(const fsh_timestamp_t* ts, char* buf, int len)
{
  // Track points all carry the same (empty) time: the last text is kept.
  static fsh_timestamp_t last_ = {0, 0};
  static char last_text_[24] = "1970-01-01T00:00:00Z";
  static int last_n_ = 20;
  if (len <= 0)
    return 0;
  if (ts->timeofday == last_.timeofday && ts->date == last_.date && last_n_ < len) {
    std::memcpy(buf, last_text_, static_cast<size_t>(last_n_) + 1);
    return last_n_;
  }
  time_t t = static_cast<time_t>(ts->date) * 86400 + ts->timeofday;
  struct tm tm;
  buf[0] = '\0';
  if (!gmtime_r(&t, &tm))
    return 0;
  int n = static_cast<int>(std::strftime(buf, static_cast<size_t>(len), "%Y-%m-%dT%H:%M:%SZ", &tm));
  if (n > 0 && n < static_cast<int>(sizeof last_text_)) {
    last_ = *ts;
    std::memcpy(last_text_, buf, static_cast<size_t>(n) + 1);
    last_n_ = n;
  }
  return n;
}

// ---------------------------------------------------------------------
// Records.

// Logs one line about a damaged record, naming its block.
static void damaged(const fsh_block_header_t* h, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
static void damaged(const fsh_block_header_t* h, const char* fmt, ...)
{
  char msg[160];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(msg, sizeof msg, fmt, ap);
  va_end(ap);
  vlog("block %s, type 0x%02x: %s\n", guid_to_string(h->guid), h->type, msg);
}

int fsh_wpt_data_load(const uint8_t* p, int64_t avail, fsh_wpt_data_t* w)
{
  if (avail < FSH_WPT_DATA_SIZE)
    return -1;
  w->north = fsh_i32(p);
  w->east = fsh_i32(p + 4);
  std::memcpy(w->d, p + 8, sizeof w->d);
  w->sym = fsh_i8(p + 20);
  w->tempr = fsh_u16(p + 21);
  w->depth = fsh_i32(p + 23);
  w->ts.timeofday = fsh_u32(p + 27);
  w->ts.date = fsh_u16(p + 31);
  w->i = fsh_u8(p + 33);
  w->name_len = fsh_u8(p + 34);
  w->cmt_len = fsh_u8(p + 35);
  std::memcpy(w->j, p + 36, sizeof w->j);
  w->txt_data = reinterpret_cast<const char*>(p + FSH_WPT_DATA_SIZE);
  int64_t room = avail - FSH_WPT_DATA_SIZE;
  if (w->name_len + w->cmt_len <= room)
    return 0;
  w->name_len = static_cast<uint8_t>(std::min<int64_t>(w->name_len, room));
  w->cmt_len = static_cast<uint8_t>(std::min<int64_t>(w->cmt_len, room - w->name_len));
  return 1;
}

bool fsh_wpt01_get(const fsh_block_t* b, uint64_t* guid, fsh_wpt_data_t* wpd)
{
  int len = fsh_block_data_len(b);
  if (len < FSH_WPT01_SIZE) {
    damaged(&b->hdr, "waypoint of %d bytes skipped, needs %d", len, FSH_WPT01_SIZE);
    return false;
  }
  *guid = fsh_u64(b->data);
  const uint8_t* p = b->data + 8;
  int want = p[34] + p[35];
  if (fsh_wpt_data_load(p, len - 8, wpd) > 0)
    damaged(&b->hdr, "waypoint texts cut from %d to %d bytes", want, wpd->name_len + wpd->cmt_len);
  return true;
}

fsh_track_point_t fsh_track_point(const track_segment_t* seg, int i)
{
  const uint8_t* p = seg->pt + static_cast<size_t>(i) * FSH_TRACK_POINT_SIZE;
  return {fsh_i32(p), fsh_i32(p + 4), fsh_u16(p + 8), fsh_i16(p + 10), fsh_i16(p + 12)};
}

fsh_pt fsh_route_pt(const route21_t* rte, int i)
{
  const uint8_t* p = rte->pt + static_cast<size_t>(i) * FSH_PT_SIZE;
  return {fsh_i16(p), fsh_i16(p + 2), fsh_i16(p + 4), fsh_i16(p + 6), fsh_i16(p + 8)};
}

void fsh_route_wpt_next(const route21_t* rte, const uint8_t** cur, uint64_t* guid, fsh_wpt_data_t* wpd)
{
  const uint8_t* p = *cur;
  *guid = fsh_u64(p);
  fsh_wpt_data_load(p + 16, rte->end - (p + 16), wpd);
  *cur = p + FSH_ROUTE_WPT_SIZE + wpd->name_len + wpd->cmt_len;
}

// Fills `mta` from a track meta block; false when its fixed part is missing.
static bool track_meta_load(const fsh_block_t* b, fsh_track_meta_t* m)
{
  int len = fsh_block_data_len(b);
  const uint8_t* p = b->data;
  if (len < FSH_TRACK_META_SIZE) {
    damaged(&b->hdr, "track meta of %d bytes skipped, needs %d", len, FSH_TRACK_META_SIZE);
    return false;
  }
  m->a = fsh_u8(p);
  m->cnt = fsh_i16(p + 1);
  m->_cnt = fsh_i16(p + 3);
  m->b = fsh_i16(p + 5);
  m->length = fsh_i32(p + 7);
  m->north_start = fsh_i32(p + 11);
  m->east_start = fsh_i32(p + 15);
  m->tempr_start = fsh_u16(p + 19);
  m->depth_start = fsh_i32(p + 21);
  m->north_end = fsh_i32(p + 25);
  m->east_end = fsh_i32(p + 29);
  m->tempr_end = fsh_u16(p + 33);
  m->depth_end = fsh_i32(p + 35);
  m->col = fsh_u8(p + 39);
  std::memcpy(m->name, p + 40, sizeof m->name);
  m->j = fsh_u8(p + 56);
  m->guid_cnt = fsh_u8(p + 57);
  m->guid = p + FSH_TRACK_META_SIZE;
  int fit = (len - FSH_TRACK_META_SIZE) / 8;
  if (m->guid_cnt > fit) {
    damaged(&b->hdr, "track meta GUIDs cut from %d to %d", m->guid_cnt, fit);
    m->guid_cnt = static_cast<uint8_t>(fit);
  }
  return true;
}

static int fsh_track_decode0(const fsh_block_t* blk, track_t** trk)
{
  track_t* t = nullptr;
  int cnt = 0;
  vlog("decoding track metas\n");
  for (; blk && blk->hdr.type != FSH_BLK_ILL; blk++) {
    vlog("decoding 0x%02x\n", blk->hdr.type);
    if (blk->hdr.type != FSH_BLK_TMETA)
      continue;
    vlog("track meta\n");
    fsh_track_meta_t m;
    if (!track_meta_load(blk, &m))
      continue;
    t = grow_array(t, cnt + 1u);
    track_t* n = &t[cnt++];
    n->bhdr = &blk->hdr;
    n->mta = m;
    n->first_id = n->last_id = 0;
    n->tseg = static_cast<track_segment_t*>(std::calloc(m.guid_cnt + 1u, sizeof(track_segment_t)));
    if (!n->tseg)
      fsh_fatal_errno("malloc");
  }
  *trk = t;
  return cnt;
}

// The usable points of a segment block; -1 when its header is missing.
static int tseg_points(const fsh_block_t* b, fsh_track_header_t* h)
{
  int len = fsh_block_data_len(b);
  if (len < FSH_TRACK_HEADER_SIZE) {
    damaged(&b->hdr, "track segment of %d bytes skipped, needs %d", len, FSH_TRACK_HEADER_SIZE);
    return -1;
  }
  *h = {fsh_i32(b->data), fsh_i16(b->data + 4), fsh_i16(b->data + 6)};
  int fit = (len - FSH_TRACK_HEADER_SIZE) / FSH_TRACK_POINT_SIZE;
  if (h->cnt > fit) {
    damaged(&b->hdr, "track segment points cut from %d to %d", h->cnt, fit);
    return fit;
  }
  return std::max<int>(h->cnt, 0);
}

// Segments are found by the GUID of their block. The blocks are indexed by
// GUID once, keeping list order among equal GUIDs, so that the last block
// of a GUID (which replaces any earlier one) is found in log time.
static void fsh_tseg_decode(const fsh_block_t* blk, track_t* trk, int cnt)
{
  struct entry {
    uint64_t guid;
    track_segment_t seg;
  };
  std::vector<entry> idx;
  for (const fsh_block_t* b = blk; b && b->hdr.type != FSH_BLK_ILL; b++) {
    if (b->hdr.type != FSH_BLK_TSEG)
      continue;
    // The first point's address is formed only once the header is known
    // to be there.
    track_segment_t s{&b->hdr, {}, nullptr, tseg_points(b, &s.hdr)};
    if (s.pt_cnt >= 0) {
      s.pt = b->data + FSH_TRACK_HEADER_SIZE;
      idx.push_back({b->hdr.guid, s});
    }
  }
  std::stable_sort(idx.begin(), idx.end(), [](const entry& x, const entry& y) { return x.guid < y.guid; });

  for (int t = 0; t < cnt; t++) {
    vlog("decoding tracks\n");
    const fsh_track_meta_t& m = trk[t].mta;
    for (int i = 0; i < m.guid_cnt; i++) {
      uint64_t g = fsh_guid_at(m.guid, i);
      auto it = std::upper_bound(idx.begin(), idx.end(), g, [](uint64_t v, const entry& e) { return v < e.guid; });
      if (it != idx.begin() && (it - 1)->guid == g)
        trk[t].tseg[i] = (it - 1)->seg;
    }
  }
}

int fsh_track_decode(const fsh_block_t* blk, track_t** trk)
{
  int cnt = fsh_track_decode0(blk, trk);
  fsh_tseg_decode(blk, *trk, cnt);
  return cnt;
}

void fsh_free_tracks(track_t* trk, int cnt)
{
  for (int i = 0; i < cnt; i++)
    std::free(trk[i].tseg);
  std::free(trk);
}

// Walks the parts of a route block in order, cutting at the first part that
// the block does not hold. Returns false when not even the header is there.
static bool route_load(const fsh_block_t* b, route21_t* r)
{
  int64_t len = fsh_block_data_len(b);
  const uint8_t* p = b->data;
  *r = {};
  r->bhdr = &b->hdr;
  r->end = p + len;
  if (len < FSH_ROUTE21_HEADER_SIZE) {
    damaged(&b->hdr, "route of %d bytes skipped, needs %d", static_cast<int>(len), FSH_ROUTE21_HEADER_SIZE);
    return false;
  }
  r->hdr = {fsh_i16(p), fsh_u8(p + 2), fsh_u8(p + 3), fsh_i16(p + 4), fsh_u16(p + 6)};
  int64_t off = FSH_ROUTE21_HEADER_SIZE;
  r->name = reinterpret_cast<const char*>(p + off);

  int64_t room = len - off;
  if (r->hdr.name_len + r->hdr.cmt_len > room) {
    int want = r->hdr.name_len + r->hdr.cmt_len;
    r->hdr.name_len = static_cast<uint8_t>(std::min<int64_t>(r->hdr.name_len, room));
    r->hdr.cmt_len = static_cast<uint8_t>(std::min<int64_t>(r->hdr.cmt_len, room - r->hdr.name_len));
    damaged(&b->hdr, "route texts cut from %d to %d bytes", want, r->hdr.name_len + r->hdr.cmt_len);
    r->hdr.guid_cnt = 0;
    return true;
  }
  off += r->hdr.name_len + r->hdr.cmt_len;

  r->guid = p + off;
  int64_t fit = (len - off) / 8;
  if (r->hdr.guid_cnt < 0) {
    damaged(&b->hdr, "route GUIDs cut from %d to 0", r->hdr.guid_cnt);
    r->hdr.guid_cnt = 0;
  } else if (r->hdr.guid_cnt > fit) {
    // The GUIDs alone run past the end: nothing after them is there.
    damaged(&b->hdr, "route GUIDs cut from %d to %d", r->hdr.guid_cnt, static_cast<int>(fit));
    r->hdr.guid_cnt = static_cast<int16_t>(fit);
    return true;
  }
  off += 8 * r->hdr.guid_cnt;

  if (!fsh_fits(off, FSH_HDR2_SIZE, len)) {
    damaged(&b->hdr, "route ends before its hdr2");
    return true;
  }
  const uint8_t* h2 = p + off;
  r->has_hdr2 = true;
  r->hdr2.lat0 = fsh_i32(h2);
  r->hdr2.lon0 = fsh_i32(h2 + 4);
  r->hdr2.lat1 = fsh_i32(h2 + 8);
  r->hdr2.lon1 = fsh_i32(h2 + 12);
  r->hdr2.a = fsh_i32(h2 + 16);
  r->hdr2.c = fsh_i16(h2 + 20);
  std::memcpy(r->hdr2.d, h2 + 22, sizeof r->hdr2.d);
  r->hdr2.raw = h2;
  off += FSH_HDR2_SIZE;

  r->pt = p + off;
  r->pt_cnt = r->hdr.guid_cnt;
  fit = (len - off) / FSH_PT_SIZE;
  if (r->pt_cnt > fit) {
    damaged(&b->hdr, "route points cut from %d to %d", r->pt_cnt, static_cast<int>(fit));
    r->pt_cnt = static_cast<int>(fit);
    return true;
  }
  off += FSH_PT_SIZE * r->pt_cnt;

  if (!fsh_fits(off, FSH_HDR3_SIZE, len)) {
    damaged(&b->hdr, "route ends before its hdr3");
    return true;
  }
  r->has_hdr3 = true;
  r->hdr3 = {fsh_i16(p + off), fsh_i16(p + off + 2)};
  off += FSH_HDR3_SIZE;
  r->wpt = p + off;

  // Route waypoints: each needs its 56 fixed bytes; texts that run past the
  // end of the block are cut and end the list.
  for (int k = 0; k < r->hdr3.wpt_cnt; k++) {
    if (!fsh_fits(off, FSH_ROUTE_WPT_SIZE, len)) {
      damaged(&b->hdr, "route waypoints cut from %d to %d", r->hdr3.wpt_cnt, k);
      r->hdr3.wpt_cnt = static_cast<int16_t>(k);
      break;
    }
    fsh_wpt_data_t w{};
    int want = p[off + 16 + 34] + p[off + 16 + 35];
    if (fsh_wpt_data_load(p + off + 16, len - off - 16, &w) > 0) {
      damaged(&b->hdr, "route waypoint %d texts cut from %d to %d bytes", k, want, w.name_len + w.cmt_len);
      if (k + 1 < r->hdr3.wpt_cnt)
        damaged(&b->hdr, "route waypoints cut from %d to %d", r->hdr3.wpt_cnt, k + 1);
      r->hdr3.wpt_cnt = static_cast<int16_t>(k + 1);
      break;
    }
    off += FSH_ROUTE_WPT_SIZE + w.name_len + w.cmt_len;
  }
  return true;
}

int fsh_route_decode(const fsh_block_t* blk, route21_t** rte)
{
  route21_t* r = nullptr;
  int cnt = 0;
  vlog("decoding routes\n");
  for (; blk && blk->hdr.type != FSH_BLK_ILL; blk++) {
    vlog("decoding 0x%02x\n", blk->hdr.type);
    if (blk->hdr.type != FSH_BLK_ROUTE)
      continue;
    vlog("route21\n");
    route21_t n;
    if (!route_load(blk, &n))
      continue;
    r = grow_array(r, cnt + 1u);
    r[cnt++] = n;
  }
  *rte = r;
  return cnt;
}
