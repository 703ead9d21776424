// SPDX-License-Identifier: MIT
// The decoded archive: the container walked into one block list, then the
// routes and the tracks (their segments found through the segment index)
// decoded from it.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "fshfunc.h"

// Arrays always have room for a power of two of entries, so the capacity
// follows from the number of entries and they grow geometrically without
// storing anything beside them. Null when the memory is not there (the
// old array stays as it was).
template <typename T>
static T* grow_array(T* a, size_t entries)
{
  if (a && std::bit_ceil(entries) == std::bit_ceil(entries - 1))
    return a;
  return static_cast<T*>(std::realloc(a, std::bit_ceil(entries) * sizeof(T)));
}

static void free_tracks(track_t* trk, int cnt)
{
  for (int i = 0; i < cnt; i++)
    std::free(trk[i].tseg);
  std::free(trk);
}

static bool tseg_decode(const fsh_block_t* blk, track_t* trk, int cnt, const fsh_log_t* log);

// The tracks: their metas in list order, then their segments. Returns the
// count; -1, with nothing kept and the failed call's name in `failed`,
// when memory runs out.
static int decode_tracks(const fsh_block_t* blk, track_t** trk, const char** failed, const fsh_log_t* log)
{
  track_t* t = nullptr;
  int cnt = 0;
  *trk = nullptr;
  fsh_log_line(log, "decoding track metas\n");
  fsh_record_t rec;
  for (const fsh_block_t* b = blk; (b = fsh_next_record(b, FSH_REC_TMETA, &rec, log, true)); b++) {
    const fsh_track_meta_t& m = rec.mta;
    track_t* g = grow_array(t, cnt + 1u);
    if (!g) {
      free_tracks(t, cnt);
      *failed = "realloc";
      return -1;
    }
    t = g;
    track_t* n = &t[cnt];
    n->bhdr = &b->hdr;
    n->mta = m;
    n->tseg = static_cast<track_segment_t*>(std::calloc(m.guid_cnt + 1u, sizeof(track_segment_t)));
    if (!n->tseg) {
      free_tracks(t, cnt);
      *failed = "malloc";
      return -1;
    }
    cnt++;
  }
  if (!tseg_decode(blk, t, cnt, log)) {
    free_tracks(t, cnt);
    *failed = "malloc";
    return -1;
  }
  *trk = t;
  return cnt;
}

bool fsh_seg_index_add(fsh_seg_index_t* x, const fsh_seg_entry_t& e)
{
  fsh_seg_entry_t* g = grow_array(x->e, x->cnt + 1);
  if (!g)
    return false;
  x->e = g;
  x->e[x->cnt++] = e;
  return true;
}

size_t fsh_seg_index_done(fsh_seg_index_t* x, bool written_only)
{
  // Sorted in place by GUID, then by place: the last of a GUID's run is
  // its last block.
  std::sort(x->e, x->e + x->cnt, [](const fsh_seg_entry_t& a, const fsh_seg_entry_t& b) {
    return a.guid != b.guid ? a.guid < b.guid : a.at < b.at;
  });
  size_t kept = 0, replaced = 0;
  for (size_t i = 0; i < x->cnt; i++) {
    if (i + 1 < x->cnt && x->e[i + 1].guid == x->e[i].guid) {
      replaced++;
      continue;
    }
    if (!written_only || x->e[i].written)
      x->e[kept++] = x->e[i];
  }
  x->cnt = kept;
  if (kept == 0) {
    std::free(x->e);
    x->e = nullptr;
  } else if (void* p = std::realloc(x->e, kept * sizeof *x->e)) {
    x->e = static_cast<fsh_seg_entry_t*>(p);
  }
  return replaced;
}

fsh_seg_entry_t* fsh_seg_find(const fsh_seg_index_t* x, uint64_t guid)
{
  fsh_seg_entry_t* end = x->e + x->cnt;
  fsh_seg_entry_t* it =
      std::lower_bound(x->e, end, guid, [](const fsh_seg_entry_t& e, uint64_t g) { return e.guid < g; });
  return it != end && it->guid == guid ? it : nullptr;
}

void fsh_seg_index_free(fsh_seg_index_t* x)
{
  std::free(x->e);
  *x = {nullptr, 0};
}

// Segments are found by the GUID of their block, through the index of the
// segment blocks (their places in the list), made once: a meta's segment
// is found in log time.
static bool tseg_decode(const fsh_block_t* blk, track_t* trk, int cnt, const fsh_log_t* log)
{
  fsh_seg_index_t idx{nullptr, 0};
  // A list has fewer than 2^32 entries: at most 32767 FLOBs of at most
  // 4,681 blocks each.
  fsh_record_t rec;
  for (const fsh_block_t* b = blk; (b = fsh_next_record(b, FSH_REC_TSEG, &rec, log)); b++)
    if (!fsh_seg_index_add(&idx, {b->hdr.guid, static_cast<uint32_t>(b - blk), b->hdr.len, 0, 0})) {
      fsh_seg_index_free(&idx);
      return false;
    }
  fsh_seg_index_done(&idx, false);

  for (int t = 0; t < cnt; t++) {
    fsh_log_line(log, "decoding tracks\n");
    const fsh_track_meta_t& m = trk[t].mta;
    for (int i = 0; i < m.guid_cnt; i++)
      if (const fsh_seg_entry_t* e = fsh_seg_find(&idx, fsh_guid_at(m.guid, i)))
        trk[t].tseg[i] = {&blk[e->at].hdr, fsh_tseg_held(&blk[e->at])};
  }
  fsh_seg_index_free(&idx);
  return true;
}


// The routes in list order; the count, or -1 as decode_tracks.
static int decode_routes(const fsh_block_t* blk, route21_t** rte, const char** failed, const fsh_log_t* log)
{
  route21_t* r = nullptr;
  int cnt = 0;
  *rte = nullptr;
  fsh_log_line(log, "decoding routes\n");
  fsh_record_t rec;
  for (const fsh_block_t* b = blk; (b = fsh_next_record(b, FSH_REC_ROUTE, &rec, log, true)); b++) {
    route21_t* g = grow_array(r, cnt + 1u);
    if (!g) {
      std::free(r);
      *failed = "realloc";
      return -1;
    }
    r = g;
    r[cnt++] = rec.rte;
  }
  *rte = r;
  return cnt;
}

// Decodes the routes and the tracks of a->blk (one pass over the list for
// each), logging to a->log. Returns null; or, with nothing decoded, the
// name of the call that failed for want of memory ("realloc", "malloc";
// errno says why).
static const char* fsh_archive_decode(fsh_archive_t* a)
{
  const char* failed = nullptr;
  int n = decode_routes(a->blk, &a->rte, &failed, a->log);
  if (n < 0)
    return failed;
  a->rte_cnt = n;
  n = decode_tracks(a->blk, &a->trk, &failed, a->log);
  if (n < 0) {
    std::free(a->rte);
    a->rte = nullptr;
    a->rte_cnt = 0;
    return failed;
  }
  a->trk_cnt = n;
  return nullptr;
}

// The list is whole: the archive takes it over (exactly its entries
// allocated) and `l` is left empty.
static void take_list(fsh_block_list_t* l, fsh_archive_t* a)
{
  if (l->a && l->cap > l->cnt + 1)
    if (void* p = std::realloc(l->a, (l->cnt + 1) * sizeof(fsh_block_t)))
      l->a = static_cast<fsh_block_t*>(p);
  a->blk = l->a;
  a->blk_cnt = l->cnt;
  *l = {nullptr, 0, 0, true, nullptr};
}

bool fsh_archive_read(fsh_source_t* src, fsh_archive_t* a, fsh_failure_t* fail, const fsh_log_t* log)
{
  *a = {};
  a->log = log;
  *fail = {};
  fsh_walk_t w;
  if (!fsh_walk_begin(&w, src, log, true, fail))
    return false;
  // Every FLOB's blocks into one list.
  fsh_block_list_t l{nullptr, 0, 0, true, nullptr};
  fsh_flob_t f;
  for (int r; (r = fsh_walk_next(&w, &l, &f, fail)) != 0;)
    if (r < 0) {
      fsh_block_list_drop(&l);
      return false;
    }
  take_list(&l, a);
  if (const char* call = fsh_archive_decode(a)) {
    *fail = {FSH_FAIL_MEMORY, call, errno, -1, -1, 0, 0};
    fsh_archive_free(a);
    return false;
  }
  return true;
}

bool fsh_archive_read_fd(int fd, fsh_archive_t* a, fsh_failure_t* fail, const fsh_log_t* log)
{
  fsh_source_t src = fsh_source_fd(&fd);
  return fsh_archive_read(&src, a, fail, log);
}

bool fsh_archive_read_mem(const uint8_t* p, size_t size, fsh_archive_t* a, fsh_failure_t* fail,
                          const fsh_log_t* log)
{
  fsh_memory_t m{p, size, 0};
  fsh_source_t src = fsh_source_memory(&m);
  return fsh_archive_read(&src, a, fail, log);
}

void fsh_archive_free(fsh_archive_t* a)
{
  std::free(a->rte);
  free_tracks(a->trk, a->trk_cnt);
  fsh_block_list_t l{a->blk, a->blk_cnt, a->blk_cnt + 1, true, nullptr};
  fsh_block_list_drop(&l);
  *a = {};
}
