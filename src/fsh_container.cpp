// SPDX-License-Identifier: MIT
// ARCHIVE.FSH container: the byte sources, the header checks, the FLOB walk
// and the cutting of a FLOB's bytes into blocks.
#include "fsh_container.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "identify.h"

void fsh_log_line(const fsh_log_t* log, const char* fmt, ...)
{
  if (!log || !log->line)
    return;
  va_list ap;
  va_start(ap, fmt);
  log->line(log->ctx, fmt, ap);
  va_end(ap);
}

void fsh_log_damage(const fsh_log_t* log)
{
  if (log && log->damage)
    log->damage(log->ctx);
}

// ---------------------------------------------------------------------
// Byte sources.

static int64_t fd_read(void* ctx, void* buf, size_t n)
{
  const int fd = *static_cast<const int*>(ctx);
  size_t got = 0;
  while (got < n) {
    ssize_t r = read(fd, static_cast<char*>(buf) + got, n - got);
    if (r < 0) {
      if (errno == EINTR)
        continue;
      return -1;
    }
    if (r == 0)
      break;
    got += static_cast<size_t>(r);
  }
  return static_cast<int64_t>(got);
}

static int64_t fd_tell(void* ctx) { return lseek(*static_cast<const int*>(ctx), 0, SEEK_CUR); }

static bool fd_seek(void* ctx, int64_t at)
{
  return lseek(*static_cast<const int*>(ctx), static_cast<off_t>(at), SEEK_SET) != -1;
}

fsh_source_t fsh_source_fd(const int* fd)
{
  return {fd_read, fd_tell, fd_seek, const_cast<int*>(fd), nullptr, 0};
}

static int64_t mem_read(void* ctx, void* buf, size_t n)
{
  auto* m = static_cast<fsh_memory_t*>(ctx);
  const size_t at = static_cast<size_t>(std::min<int64_t>(m->pos, static_cast<int64_t>(m->size)));
  const size_t got = std::min(n, m->size - at);
  if (got)
    std::memcpy(buf, m->p + at, got);
  m->pos = static_cast<int64_t>(at + got);
  return static_cast<int64_t>(got);
}

static int64_t mem_tell(void* ctx) { return static_cast<fsh_memory_t*>(ctx)->pos; }

static bool mem_seek(void* ctx, int64_t at)
{
  static_cast<fsh_memory_t*>(ctx)->pos = at;
  return true;
}

fsh_source_t fsh_source_memory(fsh_memory_t* m) { return {mem_read, mem_tell, mem_seek, m, m->p, m->size}; }

// ---------------------------------------------------------------------
// Failures: false, for the callers' returns.

static bool failed_call(fsh_failure_t* f, fsh_failure_kind kind, const char* call, int k, int64_t offset)
{
  *f = {kind, call, errno, k, offset, 0, 0};
  return false;
}

static bool failed_short(fsh_failure_t* f, fsh_failure_kind kind, int k, int64_t offset, int got, int want)
{
  *f = {kind, nullptr, 0, k, offset, got, want};
  return false;
}

// Reads up to `n` bytes, as many as the file still has; -1 after a failed
// read, described in `fail`.
static int64_t read_some(fsh_source_t* src, void* buf, size_t n, int k, fsh_failure_t* fail)
{
  int64_t got = src->read(src->ctx, buf, n);
  if (got < 0)
    failed_call(fail, FSH_FAIL_READ, "read", k, -1);
  return got;
}

// ---------------------------------------------------------------------
// The block list.

static bool list_room(fsh_block_list_t* l, size_t n, fsh_failure_t* fail, int k)
{
  if (n <= l->cap)
    return true;
  size_t cap = std::max<size_t>(std::bit_ceil(n), 64);
  void* p = std::realloc(l->a, cap * sizeof(fsh_block_t));
  if (!p)
    return failed_call(fail, FSH_FAIL_MEMORY, "realloc", k, -1);
  l->a = static_cast<fsh_block_t*>(p);
  l->cap = cap;
  return true;
}

void fsh_block_list_drop(fsh_block_list_t* l)
{
  for (size_t i = 0; l->a && i < l->cnt; i++)
    if (l->a[i].hdr.owner)
      std::free(l->a[i].data);
  std::free(l->a);
  std::free(l->held);
  l->a = nullptr;
  l->held = nullptr;
  l->cnt = l->cap = 0;
}

// Bytes of a FLOB after its header.
constexpr int FLOB_BODY = FSH_FLOB_SIZE - FSH_FLOB_HEADER_SIZE;

// One FLOB's bytes, from just after its header, as the source gives them.
struct flob_bytes {
  const uint8_t* p;
  size_t have;  // bytes at p
  int64_t off;  // where p lies in the file (for the log)
  int k;
  // From a source that reads: the allocation p is, `size` bytes, and the
  // source that reads on where a block's data runs past the `have` bytes.
  // Null where the `have` bytes are all the file has.
  uint8_t* buf;
  size_t size;
  fsh_source_t* src;
};

// Makes up to `need` bytes available at b->p, as far as the file goes
// (b->p may move): the data of the FLOB's last block may run past the end
// of the FLOB, into the bytes that follow.
static bool more(flob_bytes* b, size_t need, fsh_failure_t* fail)
{
  if (!b->src || b->have < b->size)
    return true;  // the file ended in the FLOB
  void* p = std::realloc(b->buf, need);
  if (!p)
    return failed_call(fail, FSH_FAIL_MEMORY, "malloc", b->k, -1);
  b->buf = static_cast<uint8_t*>(p);
  b->size = need;
  b->p = b->buf;
  int64_t n = read_some(b->src, b->buf + b->have, need - b->have, b->k, fail);
  if (n < 0)
    return false;
  b->have += static_cast<size_t>(n);
  return true;
}

// Cuts the blocks out of one FLOB's bytes and appends them to the list.
// Each entry's data points into b->p; a block cut short by the end of the
// file gets a zero-filled copy of its own (hdr.owner set).
static bool cut_blocks(fsh_block_list_t* l, flob_bytes* b, fsh_failure_t* fail, const fsh_log_t* log)
{
  const size_t first = l->cnt;
  int pos = 0;
  for (;;) {
    if (!list_room(l, l->cnt + 1, fail, b->k))
      return false;
    fsh_block_t* e = &l->a[l->cnt];
    e->data = nullptr;

    if (pos + 2 * FSH_BLOCK_HEADER_SIZE > FSH_FLOB_SIZE) {
      e->hdr = {0, 0, FSH_BLK_ILL, 0, 0};
      fsh_log_line(log, "end, FLOB full\n");
      break;
    }

    // Bytes a short read did not reach stay zero; the log shows them so.
    uint8_t h[FSH_BLOCK_HEADER_SIZE] = {};
    int got = static_cast<int>(std::min<size_t>(FSH_BLOCK_HEADER_SIZE, b->have - static_cast<size_t>(pos)));
    std::memcpy(h, b->p + pos, static_cast<size_t>(got));
    e->hdr = fsh_block_header_load(h);
    fsh_log_line(log, "offset = $%08lx, pos = $%04x, block type = 0x%02x, len = %d, guid %s\n",
                 static_cast<long>(b->off + pos), pos, e->hdr.type, e->hdr.len, guid_to_string(e->hdr.guid));
    pos += got;

    if (got < FSH_BLOCK_HEADER_SIZE) {
      fsh_log_damage(log);
      fsh_log_line(log, "header truncated, read %d of %d\n", got, FSH_BLOCK_HEADER_SIZE);
      e->hdr.type = FSH_BLK_ILL;
    }
    if (e->hdr.type == FSH_BLK_ILL) {
      fsh_log_line(log, "end, empty block\n");
      break;
    }

    // A block whose data runs past the end of its FLOB is read in full
    // from the bytes that follow.
    int rlen = fsh_block_stored_len(e->hdr.len);
    size_t need = static_cast<size_t>(pos) + static_cast<size_t>(rlen);
    if (need > b->have && !more(b, need, fail))
      return false;
    got = static_cast<int>(std::min<size_t>(static_cast<size_t>(rlen), b->have - static_cast<size_t>(pos)));
    l->cnt++;
    if (got < rlen) {
      fsh_log_damage(log);
      fsh_log_line(log, "block data truncated, read %d of %d\n", got, rlen);
      auto* cut = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(rlen) + 1, 1));
      if (!cut)
        return failed_call(fail, FSH_FAIL_MEMORY, "malloc", b->k, -1);
      std::memcpy(cut, b->p + pos, static_cast<size_t>(got));
      e->data = cut;
      e->hdr.owner = 1;
      if (!list_room(l, l->cnt + 1, fail, b->k))
        return false;
      l->a[l->cnt] = {{0, 0, FSH_BLK_ILL, 0, 0}, nullptr};
      break;
    }
    pos += rlen;
  }

  // The data in place, now that the bytes no longer move.
  size_t at = 0;
  for (size_t i = first; i < l->cnt; i++) {
    at += FSH_BLOCK_HEADER_SIZE;
    if (!l->a[i].hdr.owner)
      l->a[i].data = const_cast<uint8_t*>(b->p + at);
    at += static_cast<size_t>(fsh_block_stored_len(l->a[i].hdr.len));
  }
  return true;
}

// The list takes over `buf`, an allocation that holds the bytes of the FLOB
// whose blocks begin at entry `first` (their data pointing into it). A list
// that keeps every FLOB moves the data together, without the headers
// between, shrinks the buffer to it, and the entry `first` owns it. A list
// that holds one FLOB leaves the bytes as read and holds the buffer itself
// (l->held), sparing the move.
static void keep_flob(fsh_block_list_t* l, size_t first, uint8_t* buf)
{
  // A block with a copy of its own (cut short) keeps it.
  size_t n = 0;
  for (size_t i = first; i < l->cnt; i++)
    n += !l->a[i].hdr.owner;
  if (n == 0) {
    std::free(buf);
    return;
  }
  if (!l->keeps_all && !l->held) {
    l->held = buf;
    return;
  }
  size_t dst = 0;
  for (size_t i = first; i < l->cnt; i++) {
    fsh_block_t* e = &l->a[i];
    if (e->hdr.owner)
      continue;
    size_t len = static_cast<size_t>(fsh_block_stored_len(e->hdr.len));
    std::memmove(buf + dst, e->data, len);
    dst += len;
  }
  if (l->keeps_all)
    if (void* p = std::realloc(buf, std::max<size_t>(dst, 1)))
      buf = static_cast<uint8_t*>(p);
  dst = 0;
  for (size_t i = first; i < l->cnt; i++) {
    fsh_block_t* e = &l->a[i];
    if (e->hdr.owner)
      continue;
    e->data = buf + dst;
    dst += static_cast<size_t>(fsh_block_stored_len(e->hdr.len));
  }
  l->a[first].hdr.owner = 1;
}

bool fsh_flob_seek(fsh_source_t* src, int k, fsh_failure_t* fail)
{
  const int64_t at = fsh_flob_offset(k);
  return src->seek(src->ctx, at) || failed_call(fail, FSH_FAIL_SEEK, "lseek", k, at);
}

// fsh_flob_read, with the programs' line about the FLOB header where
// `trace` asks for it.
static bool flob_read(fsh_source_t* src, int k, fsh_block_list_t* l, fsh_flob_t* f, fsh_failure_t* fail,
                      const fsh_log_t* log, bool trace)
{
  uint8_t raw[FSH_FLOB_HEADER_SIZE] = {};
  int64_t got = read_some(src, raw, sizeof raw, k, fail);
  if (got < 0)
    return false;
  if (got < FSH_FLOB_HEADER_SIZE)
    return failed_short(fail, FSH_FAIL_FLOB_HEADER, k, fsh_flob_offset(k), static_cast<int>(got),
                        FSH_FLOB_HEADER_SIZE);
  std::memcpy(f->hdr.rflob, raw, 8);
  f->hdr.f = le_i16(raw + 8);
  f->hdr.g = le_i16(raw + 10);
  f->hdr.h = le_i16(raw + 12);
  f->have = FSH_FLOB_HEADER_SIZE;
  if (std::memcmp(f->hdr.rflob, "RAYFLOB1", 8) != 0) {
    f->end = FSH_FLOB_OTHER;
    return true;
  }
  if (trace)
    fsh_log_line(log, "flob header values 0x%04x\n", static_cast<uint16_t>(f->hdr.h));

  // The position of the FLOB's first block: asked of the source, as a
  // block-by-block read asks for it (a pipe has none, and is refused here).
  const int64_t off = src->tell(src->ctx);
  if (off == -1)
    return failed_call(fail, FSH_FAIL_TELL, "lseek", k, -1);
  if (src->bytes) {
    // The bytes in place: each block's data stays where it is in the file.
    const size_t at = static_cast<size_t>(std::clamp<int64_t>(off, 0, static_cast<int64_t>(src->size)));
    flob_bytes b{src->bytes + at, src->size - at, off, k, nullptr, 0, nullptr};
    f->have += std::min<size_t>(b.have, FLOB_BODY);
    f->end = b.have < FLOB_BODY ? FSH_FLOB_CUT : FSH_FLOB_WHOLE;
    return cut_blocks(l, &b, fail, log);
  }
  // From a source that reads, the FLOB is taken in one read, and the data
  // of its blocks then moved together into one allocation.
  const size_t first = l->cnt;
  auto* buf = static_cast<uint8_t*>(std::malloc(FLOB_BODY));
  if (!buf)
    return failed_call(fail, FSH_FAIL_MEMORY, "malloc", k, -1);
  got = read_some(src, buf, FLOB_BODY, k, fail);
  if (got < 0) {
    std::free(buf);
    return false;
  }
  f->have += static_cast<size_t>(got);
  f->end = got < FLOB_BODY ? FSH_FLOB_CUT : FSH_FLOB_WHOLE;
  flob_bytes b{buf, static_cast<size_t>(got), off, k, buf, FLOB_BODY, src};
  if (!cut_blocks(l, &b, fail, log)) {
    std::free(b.buf);
    return false;
  }
  keep_flob(l, first, b.buf);
  return true;
}

bool fsh_flob_read(fsh_source_t* src, int k, fsh_block_list_t* l, fsh_flob_t* f, fsh_failure_t* fail,
                   const fsh_log_t* log)
{
  return flob_read(src, k, l, f, fail, log, false);
}

// ---------------------------------------------------------------------
// The walk.

bool fsh_walk_begin(fsh_walk_t* w, fsh_source_t* src, const fsh_log_t* log, bool trace, fsh_failure_t* fail)
{
  *w = {src, log, trace, {}, 0, false};
  uint8_t raw[FSH_FILE_HEADER_SIZE] = {};
  int64_t got = read_some(src, raw, sizeof raw, -1, fail);
  if (got < 0)
    return false;
  if (got < FSH_FILE_HEADER_SIZE)
    return failed_short(fail, FSH_FAIL_FILE_HEADER, -1, 0, static_cast<int>(got), FSH_FILE_HEADER_SIZE);
  fsh_file_header_t* h = &w->fhdr;
  std::memcpy(h->rl90, raw, 16);
  h->flobs = le_i16(raw + 16);
  h->a = le_i16(raw + 18);
  h->b = le_i16(raw + 20);
  h->c = le_i16(raw + 22);
  h->d = le_i16(raw + 24);
  h->e = le_i16(raw + 26);
  if (!fsh_has_magic(raw, sizeof raw))
    return failed_short(fail, FSH_FAIL_MAGIC, -1, 0, 0, 0);
  if (trace) {
    fsh_log_line(log, "filer header values 0x%04x\n", static_cast<int>(h->flobs));
    fsh_log_line(log, "reading flob %d\n", 0);
  }
  return true;
}

int fsh_walk_next(fsh_walk_t* w, fsh_block_list_t* l, fsh_flob_t* f, fsh_failure_t* fail)
{
  if (w->done)
    return 0;
  const int k = w->next;
  // FLOB 0 follows the archive header; each later one is sought, as the
  // data of a block may have run past the end of the FLOB before it.
  if (k > 0 && !fsh_flob_seek(w->src, k, fail))
    return -1;
  if (!flob_read(w->src, k, l, f, fail, w->log, w->trace))
    return -1;
  if (f->end == FSH_FLOB_OTHER) {
    w->done = true;
    return 0;
  }
  w->next = k + 1;
  if (w->trace)
    fsh_log_line(w->log, "looking for next flob %d\n", w->next);
  w->done = w->next >= w->fhdr.flobs;
  return 1;
}

// ---------------------------------------------------------------------
// Text forms.

const char* guid_to_string(uint64_t guid)
{
  static thread_local char buf_[32];  // one per thread
  std::snprintf(buf_, sizeof buf_, "%lu-%lu-%lu-%lu", static_cast<unsigned long>(guid >> 48 & 0xffff),
                static_cast<unsigned long>(guid >> 32 & 0xffff), static_cast<unsigned long>(guid >> 16 & 0xffff),
                static_cast<unsigned long>(guid & 0xffff));
  return buf_;
}

int fsh_timetostr(const fsh_timestamp_t* ts, char* buf, int len)
{
  // Track points all carry the same (empty) time: the last text is kept,
  // per thread, so that readers in two threads do not share it.
  static thread_local fsh_timestamp_t last_ = {0, 0};
  static thread_local char last_text_[24] = "1970-01-01T00:00:00Z";
  static thread_local int last_n_ = 20;
  if (len <= 0)
    return 0;
  if (ts->timeofday == last_.timeofday && ts->date == last_.date && last_n_ < len) {
    std::memcpy(buf, last_text_, static_cast<size_t>(last_n_) + 1);
    return last_n_;
  }
  buf[0] = '\0';
  int n = utc_text(static_cast<int64_t>(ts->date) * 86400 + ts->timeofday, buf, static_cast<size_t>(len));
  if (n > 0 && n < static_cast<int>(sizeof last_text_)) {
    last_ = *ts;
    std::memcpy(last_text_, buf, static_cast<size_t>(n) + 1);
    last_n_ = n;
  }
  return n;
}
