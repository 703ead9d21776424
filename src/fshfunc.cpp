// SPDX-License-Identifier: MIT
// ARCHIVE.FSH records: the loaders of each block type's record, with the
// cutting and skipping of records that do not fit their blocks, and the
// one walk over the records of a block list.
#include "fshfunc.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Logs one line about a damaged record, naming its block.
static void damaged(const fsh_log_t* log, const fsh_block_header_t* h, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
static void damaged(const fsh_log_t* log, const fsh_block_header_t* h, const char* fmt, ...)
{
  // Leaving here also skips the damage mark: a null sink, or one without `line`, gets neither the
  // mark nor the text.
  if (!log || !log->line)
    return;
  // The caller's text is formatted on its own first, so that the block's GUID and type can be put
  // before it in one line. vsnprintf bounds it to 159 characters and a zero byte.
  char msg[160];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(msg, sizeof msg, fmt, ap);
  va_end(ap);
  fsh_log_damage(log);
  fsh_log_line(log, "block %s, type 0x%02x: %s\n", guid_to_string(h->guid), h->type, msg);
}

int fsh_wpt_data_load(const uint8_t* p, int64_t avail, fsh_wpt_data_t* w)
{
  // On -1 nothing in `*w` has been set, so the caller must not read it.
  if (avail < FSH_WPT_DATA_SIZE)
    return -1;
  w->north = le_i32(p);
  w->east = le_i32(p + 4);
  std::memcpy(w->d, p + 8, sizeof w->d);
  w->sym = le_i8(p + 20);
  w->tempr = le_u16(p + 21);
  w->depth = le_i32(p + 23);
  w->ts.timeofday = le_u32(p + 27);
  w->ts.date = le_u16(p + 31);
  w->i = le_u8(p + 33);
  w->name_len = le_u8(p + 34);
  w->cmt_len = le_u8(p + 35);
  std::memcpy(w->j, p + 36, sizeof w->j);
  // The texts are not copied: this points into the block's data, which must outlive `*w`.
  w->txt_data = reinterpret_cast<const char*>(p + FSH_WPT_DATA_SIZE);
  int64_t room = avail - FSH_WPT_DATA_SIZE;
  // The two lengths add up as int, so 200 + 100 is compared as 300 and does not wrap at 8 bits.
  if (w->name_len + w->cmt_len <= room)
    return 0;
  // The name has first claim on the room and the comment gets the rest. With 10 bytes of room,
  // lengths 8 and 5 become 8 and 2, while 12 and 5 become 10 and 0.
  w->name_len = static_cast<uint8_t>(std::min<int64_t>(w->name_len, room));
  w->cmt_len = static_cast<uint8_t>(std::min<int64_t>(w->cmt_len, room - w->name_len));
  return 1;
}

bool fsh_wpt01_get(const fsh_block_t* b, uint64_t* guid, fsh_wpt_data_t* wpd, const fsh_log_t* log)
{
  int len = fsh_block_data_len(b);
  // Past this check at least 40 bytes follow the GUID, so the load below cannot return -1 and its
  // result only tells whole from cut.
  if (len < FSH_WPT01_SIZE) {
    damaged(log, &b->hdr, "waypoint of %d bytes skipped, needs %d", len, FSH_WPT01_SIZE);
    return false;
  }
  *guid = le_u64(b->data);
  const uint8_t* p = b->data + 8;
  // The stored lengths are taken from the bytes, since the load leaves only the cut ones in
  // `*wpd`.
  int want = p[34] + p[35];
  if (fsh_wpt_data_load(p, len - 8, wpd) > 0)
    damaged(log, &b->hdr, "waypoint texts cut from %d to %d bytes", want, wpd->name_len + wpd->cmt_len);
  return true;
}



// The one-block loaders of the walk, with the cutting and skipping (and
// log lines) of their kinds: a track meta (false when its fixed part is
// missing), a route (false when not even its header is there).
static bool fsh_track_meta_load(const fsh_block_t* b, fsh_track_meta_t* m, const fsh_log_t* log);
static bool fsh_route_load(const fsh_block_t* b, route21_t* r, const fsh_log_t* log);

// Just the members of the returned kind are meaningful in `*r`; the others keep whatever they
// held, or what a rejected record left there. To go on, the caller passes the entry after the
// returned one, otherwise it gets the same record again.
const fsh_block_t* fsh_next_record(const fsh_block_t* b, unsigned kinds, fsh_record_t* r, const fsh_log_t* log,
                                   bool trace)
{
  // Nothing but the terminator's type ends the walk, so the list must have one; a null `b` gives
  // null at once.
  for (; b && b->hdr.type != FSH_BLK_ILL; b++) {
    if (trace)
      fsh_log_line(log, "decoding 0x%02x\n", b->hdr.type);
    switch (b->hdr.type) {
    case FSH_BLK_WPT:
      if ((kinds & FSH_REC_WPT) && fsh_wpt01_get(b, &r->guid, &r->wpt, log)) {
        r->kind = FSH_REC_WPT;
        return b;
      }
      break;
    case FSH_BLK_ROUTE:
      if (!(kinds & FSH_REC_ROUTE))
        break;
      if (trace)
        fsh_log_line(log, "route21\n");
      if (fsh_route_load(b, &r->rte, log)) {
        r->kind = FSH_REC_ROUTE;
        return b;
      }
      break;
    case FSH_BLK_TMETA:
      if (!(kinds & FSH_REC_TMETA))
        break;
      if (trace)
        fsh_log_line(log, "track meta\n");
      if (fsh_track_meta_load(b, &r->mta, log)) {
        r->kind = FSH_REC_TMETA;
        return b;
      }
      break;
    case FSH_BLK_TSEG:
      // A segment with 0 usable points is still a record; only the -1 of a missing header is
      // passed over.
      if ((kinds & FSH_REC_TSEG) && (r->tseg_pts = fsh_tseg_points(b, log)) >= 0) {
        r->kind = FSH_REC_TSEG;
        return b;
      }
      break;
    default:
      break;
    }
  }
  return nullptr;
}

const fsh_block_t* fsh_next_wpt(const fsh_block_t* b, uint64_t* guid, fsh_wpt_data_t* wpd, const fsh_log_t* log)
{
  // The copy handed out stays good after this local record is gone, because its text pointer leads
  // into the block's data. Without a match both outputs are left alone.
  fsh_record_t r;
  if ((b = fsh_next_record(b, FSH_REC_WPT, &r, log))) {
    *guid = r.guid;
    *wpd = r.wpt;
  }
  return b;
}

fsh_track_point_t fsh_track_point(const track_segment_t* seg, int i)
{
  // Neither `i` nor the block is checked here: `i` must lie in 0 to pt_cnt - 1, which also rules
  // out a segment without a block. Point 2 begins at 8 + 2 * 14 = 36.
  const uint8_t* p = fsh_block_of(seg->bhdr)->data + FSH_TRACK_HEADER_SIZE + static_cast<size_t>(i) * FSH_TRACK_POINT_SIZE;
  return {le_i32(p), le_i32(p + 4), le_u16(p + 8), le_i16(p + 10), le_i16(p + 12)};
}

fsh_pt fsh_route_pt(const route21_t* rte, int i)
{
  // Holds for `i` below pt_cnt, the count already cut to the block.
  const uint8_t* p = fsh_route_data(rte) + rte->pt + static_cast<size_t>(i) * FSH_PT_SIZE;
  return {le_i16(p), le_i16(p + 2), le_i16(p + 4), le_i16(p + 6), le_i16(p + 8)};
}

fsh_hdr2 fsh_route_hdr2(const route21_t* r)
{
  // Call this only when fsh_route_has_hdr2 is true: an offset of 0 would load the route's own
  // header as hdr2.
  const uint8_t* h2 = fsh_route_data(r) + r->hdr2;
  fsh_hdr2 h;
  h.lat0 = le_i32(h2);
  h.lon0 = le_i32(h2 + 4);
  h.lat1 = le_i32(h2 + 8);
  h.lon1 = le_i32(h2 + 12);
  h.a = le_i32(h2 + 16);
  h.c = le_i16(h2 + 20);
  std::memcpy(h.d, h2 + 22, sizeof h.d);
  h.raw = h2;
  return h;
}

fsh_rwpt_iter fsh_route_wpts(const route21_t* rte)
{
  return {rte, fsh_route_has_hdr3(rte) ? rte->hdr3.wpt_cnt : 0, rte->wpt};
}

bool fsh_route_wpt_next(fsh_rwpt_iter* it, uint64_t* guid, fsh_wpt_data_t* wpd)
{
  // The test is not for 0 alone, as a negative stored count passes through fsh_route_load
  // unchanged and must give no waypoints.
  if (it->left <= 0)
    return false;
  const fsh_block_t* b = fsh_block_of(it->rte->bhdr);
  const uint8_t* p = b->data + it->off;
  *guid = le_u64(p);
  // The waypoint data starts 16 bytes into the entry. The result can be ignored: fsh_route_load
  // kept only entries whose fixed part fits, and texts that overrun are cut here again in the same
  // way.
  fsh_wpt_data_load(p + 16, fsh_block_data_len(b) - (it->off + 16), wpd);
  it->off += FSH_ROUTE_WPT_SIZE + wpd->name_len + wpd->cmt_len;
  it->left--;
  return true;
}

// Fills `mta` from a track meta block; false when its fixed part is missing.
static bool fsh_track_meta_load(const fsh_block_t* b, fsh_track_meta_t* m, const fsh_log_t* log)
{
  int len = fsh_block_data_len(b);
  const uint8_t* p = b->data;
  if (len < FSH_TRACK_META_SIZE) {
    damaged(log, &b->hdr, "track meta of %d bytes skipped, needs %d", len, FSH_TRACK_META_SIZE);
    return false;
  }
  m->a = le_u8(p);
  m->cnt = le_i16(p + 1);
  m->_cnt = le_i16(p + 3);
  m->b = le_i16(p + 5);
  m->length = le_i32(p + 7);
  m->north_start = le_i32(p + 11);
  m->east_start = le_i32(p + 15);
  m->tempr_start = le_u16(p + 19);
  m->depth_start = le_i32(p + 21);
  m->north_end = le_i32(p + 25);
  m->east_end = le_i32(p + 29);
  m->tempr_end = le_u16(p + 33);
  m->depth_end = le_i32(p + 35);
  m->col = le_u8(p + 39);
  std::memcpy(m->name, p + 40, sizeof m->name);
  m->j = le_u8(p + 56);
  m->guid_cnt = le_u8(p + 57);
  m->guid = p + FSH_TRACK_META_SIZE;
  // Only whole GUIDs count: a block of 80 bytes has 22 after the fixed part, which makes 2 GUIDs
  // and leaves 6 bytes unused.
  int fit = (len - FSH_TRACK_META_SIZE) / 8;
  if (m->guid_cnt > fit) {
    damaged(log, &b->hdr, "track meta GUIDs cut from %d to %d", m->guid_cnt, fit);
    m->guid_cnt = static_cast<uint8_t>(fit);
  }
  return true;
}

int fsh_tseg_held(const fsh_block_t* b)
{
  int len = fsh_block_data_len(b);
  if (len < FSH_TRACK_HEADER_SIZE)
    return -1;
  int cnt = le_i16(b->data + 4);
  int fit = (len - FSH_TRACK_HEADER_SIZE) / FSH_TRACK_POINT_SIZE;
  // A block of 50 bytes has room for (50 - 8) / 14 = 3 points, so a stored count of 5 gives 3, and
  // one of -1 gives 0.
  return cnt > fit ? fit : std::max(cnt, 0);
}

// The usable points of a segment block; -1 when its header is missing.
int fsh_tseg_points(const fsh_block_t* b, const fsh_log_t* log)
{
  int n = fsh_tseg_held(b);
  // The stored count is read only once the header is known to be there. A negative count becomes 0
  // without a log line, since it is not greater than `n`.
  if (n < 0)
    damaged(log, &b->hdr, "track segment of %d bytes skipped, needs %d", fsh_block_data_len(b), FSH_TRACK_HEADER_SIZE);
  else if (int cnt = le_i16(b->data + 4); cnt > n)
    damaged(log, &b->hdr, "track segment points cut from %d to %d", cnt, n);
  return n;
}

int fsh_tseg_written(const track_segment_t* seg, fsh_raw_box_t* box)
{
  int n = 0;
  if (!box) {
    // Only the mark of each point is loaded: the OSM writer counts the
    // points of every track once more for its ways.
    for (int i = 0; i < seg->pt_cnt; i++) {
      const uint8_t* p = fsh_block_of(seg->bhdr)->data + FSH_TRACK_HEADER_SIZE +
                         static_cast<size_t>(i) * FSH_TRACK_POINT_SIZE;
      // Must stay the same test as fsh_point_written, or the count would differ with and without a
      // box.
      n += le_i16(p + 12) != -1;
    }
    return n;
  }
  for (int i = 0; i < seg->pt_cnt; i++) {
    fsh_track_point_t p = fsh_track_point(seg, i);
    if (fsh_point_written(&p)) {
      n++;
      fsh_raw_box_add(box, p.north, p.east);
    }
  }
  return n;
}


// Walks the parts of a route block in order, cutting at the first part that
// the block does not hold. Returns false when not even the header is there.
static bool fsh_route_load(const fsh_block_t* b, route21_t* r, const fsh_log_t* log)
{
  int64_t len = fsh_block_data_len(b);
  const uint8_t* p = b->data;
  *r = {};
  // The record is zeroed before any part is read, so an early return leaves each part not reached
  // with offset 0 and count 0, which readers take as absent.
  r->bhdr = &b->hdr;
  if (len < FSH_ROUTE21_HEADER_SIZE) {
    damaged(log, &b->hdr, "route of %d bytes skipped, needs %d", static_cast<int>(len), FSH_ROUTE21_HEADER_SIZE);
    return false;
  }
  r->hdr = {le_i16(p), le_u8(p + 2), le_u8(p + 3), le_i16(p + 4), le_u16(p + 6)};
  // `off` moves over the parts in stored order. With texts of 5 and 3 bytes and 2 GUIDs, the GUIDs
  // begin at 16, hdr2 at 32, the points at 78, hdr3 at 98 and the waypoints at 102.
  int64_t off = FSH_ROUTE21_HEADER_SIZE;

  int64_t room = len - off;
  if (r->hdr.name_len + r->hdr.cmt_len > room) {
    int want = r->hdr.name_len + r->hdr.cmt_len;
    r->hdr.name_len = static_cast<uint8_t>(std::min<int64_t>(r->hdr.name_len, room));
    r->hdr.cmt_len = static_cast<uint8_t>(std::min<int64_t>(r->hdr.cmt_len, room - r->hdr.name_len));
    damaged(log, &b->hdr, "route texts cut from %d to %d bytes", want, r->hdr.name_len + r->hdr.cmt_len);
    // The texts fill the block to its end, so no GUID can follow; the route is still kept for its
    // header and texts.
    r->hdr.guid_cnt = 0;
    return true;
  }
  off += r->hdr.name_len + r->hdr.cmt_len;

  r->guid = static_cast<uint16_t>(off);
  int64_t fit = (len - off) / 8;
  // A negative count would move `off` backwards; as 0 it lets the parts behind be read from where
  // the texts end.
  if (r->hdr.guid_cnt < 0) {
    damaged(log, &b->hdr, "route GUIDs cut from %d to 0", r->hdr.guid_cnt);
    r->hdr.guid_cnt = 0;
  } else if (r->hdr.guid_cnt > fit) {
    // The GUIDs alone run past the end: nothing after them is there.
    damaged(log, &b->hdr, "route GUIDs cut from %d to %d", r->hdr.guid_cnt, static_cast<int>(fit));
    r->hdr.guid_cnt = static_cast<int16_t>(fit);
    return true;
  }
  off += 8 * r->hdr.guid_cnt;

  if (!bytes_fit(off, FSH_HDR2_SIZE, len)) {
    damaged(log, &b->hdr, "route ends before its hdr2");
    return true;
  }
  r->hdr2 = static_cast<uint16_t>(off);
  off += FSH_HDR2_SIZE;

  r->pt = static_cast<uint16_t>(off);
  // The points have no count of their own in the record: there is one for each GUID.
  r->pt_cnt = static_cast<uint16_t>(r->hdr.guid_cnt);
  fit = (len - off) / FSH_PT_SIZE;
  if (r->pt_cnt > fit) {
    damaged(log, &b->hdr, "route points cut from %d to %d", r->pt_cnt, static_cast<int>(fit));
    r->pt_cnt = static_cast<uint16_t>(fit);
    return true;
  }
  off += FSH_PT_SIZE * r->pt_cnt;

  if (!bytes_fit(off, FSH_HDR3_SIZE, len)) {
    damaged(log, &b->hdr, "route ends before its hdr3");
    return true;
  }
  r->hdr3 = {le_i16(p + off), le_i16(p + off + 2)};
  off += FSH_HDR3_SIZE;
  // At least 58 here, so never the 0 that means hdr3 is absent, even when no waypoint follows.
  r->wpt = static_cast<uint16_t>(off);

  // Route waypoints: each needs its 56 fixed bytes; texts that run past the
  // end of the block are cut and end the list.
  for (int k = 0; k < r->hdr3.wpt_cnt; k++) {
    if (!bytes_fit(off, FSH_ROUTE_WPT_SIZE, len)) {
      damaged(log, &b->hdr, "route waypoints cut from %d to %d", r->hdr3.wpt_cnt, k);
      r->hdr3.wpt_cnt = static_cast<int16_t>(k);
      break;
    }
    fsh_wpt_data_t w{};
    int want = p[off + 16 + 34] + p[off + 16 + 35];
    if (fsh_wpt_data_load(p + off + 16, len - off - 16, &w) > 0) {
      damaged(log, &b->hdr, "route waypoint %d texts cut from %d to %d bytes", k, want, w.name_len + w.cmt_len);
      if (k + 1 < r->hdr3.wpt_cnt)
        damaged(log, &b->hdr, "route waypoints cut from %d to %d", r->hdr3.wpt_cnt, k + 1);
      // The entry with cut texts is kept, hence k + 1: of 5 waypoints with the cut at k = 2, 3
      // remain. Its texts reach the end of the block, so no further entry can start.
      r->hdr3.wpt_cnt = static_cast<int16_t>(k + 1);
      break;
    }
    // fsh_route_wpt_next advances by this same sum; the two must agree, because the iterator
    // relies on the count checked here.
    off += FSH_ROUTE_WPT_SIZE + w.name_len + w.cmt_len;
  }
  return true;
}
