// SPDX-License-Identifier: MIT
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

#include <unistd.h>

#include "identify.h"

// Formats the message of a failure; false, for the callers' returns.
static bool fail_at(fsh_failure_t* f, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
static bool fail_at(fsh_failure_t* f, const char* fmt, ...)
{
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(f->msg, sizeof f->msg, fmt, ap);
  va_end(ap);
  return false;
}

static bool fail_errno(fsh_failure_t* f, const char* name) { return fail_at(f, "%s: %s\n", name, std::strerror(errno)); }

// One line into the host's log; nothing is formatted without a sink.
static void say(const fsh_log_t* log, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
static void say(const fsh_log_t* log, const char* fmt, ...)
{
  if (!log || !log->line)
    return;
  va_list ap;
  va_start(ap, fmt);
  log->line(log->ctx, fmt, ap);
  va_end(ap);
}

// Said before each log line about a block or record that is cut or skipped.
static void damage_next(const fsh_log_t* log)
{
  if (log && log->damage)
    log->damage(log->ctx);
}

// Where the container is read from: a descriptor, read and sought (the
// programs), or a whole file in memory (the GDAL driver). A failure stops
// the reading with its message in `fail`; the caller decides whether the
// process ends.
struct fsh_src {
  int fd;              // -1 for memory
  const uint8_t* mem;  // the file, `size` bytes; pos is the offset read next
  int64_t size, pos;
  fsh_failure_t fail;
  const fsh_log_t* log;
};

// Reads up to `n` bytes, as many as the file still has; -1 after a failed
// read.
static int read_full(fsh_src* s, void* buf, int n)
{
  if (s->mem) {
    int got = static_cast<int>(std::min<int64_t>(n, std::max<int64_t>(s->size - s->pos, 0)));
    std::memcpy(buf, s->mem + s->pos, static_cast<size_t>(got));
    s->pos += got;
    return got;
  }
  int got = 0;
  while (got < n) {
    ssize_t r = read(s->fd, static_cast<char*>(buf) + got, static_cast<size_t>(n - got));
    if (r < 0) {
      if (errno == EINTR)
        continue;
      fail_errno(&s->fail, "read");
      return -1;
    }
    if (r == 0)
      break;
    got += static_cast<int>(r);
  }
  return got;
}

// 0, -1 for the wrong magic, -2 after a failure (a short header is one).
static int read_file_header(fsh_src* s, fsh_file_header_t* fhdr)
{
  uint8_t raw[FSH_FILE_HEADER_SIZE] = {};
  int got = read_full(s, raw, FSH_FILE_HEADER_SIZE);
  if (got < FSH_FILE_HEADER_SIZE) {
    if (got >= 0)
      fail_at(&s->fail, "# file header truncated, read %d of %d\n", got, FSH_FILE_HEADER_SIZE);
    return -2;
  }
  std::memcpy(fhdr->rl90, raw, 16);
  fhdr->flobs = le_i16(raw + 16);
  fhdr->a = le_i16(raw + 18);
  fhdr->b = le_i16(raw + 20);
  fhdr->c = le_i16(raw + 22);
  fhdr->d = le_i16(raw + 24);
  fhdr->e = le_i16(raw + 26);
  return fsh_has_magic(raw, sizeof raw) ? 0 : -1;
}

static int read_flob_header(fsh_src* s, fsh_flob_header_t* flobhdr)
{
  uint8_t raw[FSH_FLOB_HEADER_SIZE] = {};
  int got = read_full(s, raw, FSH_FLOB_HEADER_SIZE);
  if (got < FSH_FLOB_HEADER_SIZE) {
    if (got >= 0)
      fail_at(&s->fail, "# flob header truncated, read %d of %d\n", got, FSH_FLOB_HEADER_SIZE);
    return -2;
  }
  std::memcpy(flobhdr->rflob, raw, 8);
  flobhdr->f = le_i16(raw + 8);
  flobhdr->g = le_i16(raw + 10);
  flobhdr->h = le_i16(raw + 12);
  return std::memcmp(flobhdr->rflob, "RAYFLOB1", 8) == 0 ? 0 : -1;
}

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

static bool list_room(fsh_block_list_t* l, size_t n, fsh_failure_t* fail)
{
  if (n <= l->cap)
    return true;
  size_t cap = std::max<size_t>(std::bit_ceil(n), 64);
  void* p = std::realloc(l->a, cap * sizeof(fsh_block_t));
  if (!p)
    return fail_errno(fail, "realloc");
  l->a = static_cast<fsh_block_t*>(p);
  l->cap = cap;
  return true;
}

static void free_block_data(fsh_block_t* blk, size_t cnt)
{
  for (size_t i = 0; i < cnt; i++)
    if (blk[i].hdr.owner)
      std::free(blk[i].data);
}

void fsh_block_list_drop(fsh_block_list_t* l)
{
  if (l->a)
    free_block_data(l->a, l->cnt);
  std::free(l->a);
  *l = {nullptr, 0, 0};
}

// The list is whole: the archive takes it over (exactly its entries
// allocated) and `l` is left empty.
static void fsh_block_list_done(fsh_block_list_t* l, fsh_archive_t* a)
{
  if (l->a && l->cap > l->cnt + 1)
    if (void* p = std::realloc(l->a, (l->cnt + 1) * sizeof(fsh_block_t)))
      l->a = static_cast<fsh_block_t*>(p);
  a->blk = l->a;
  a->blk_cnt = l->cnt;
  *l = {nullptr, 0, 0};
}

// Bytes of a FLOB after its header.
constexpr int FLOB_BODY = FSH_FLOB_SIZE - FSH_FLOB_HEADER_SIZE;

static int even(int len) { return (len + 1) & ~1; }

bool fsh_flob_cut(fsh_block_list_t* l, fsh_flob_bytes_t* b, fsh_failure_t* fail, const fsh_log_t* log)
{
  const size_t first = l->cnt;
  int pos = 0;
  for (;;) {
    if (!list_room(l, l->cnt + 1, fail))
      return false;
    fsh_block_t* e = &l->a[l->cnt];
    e->data = nullptr;

    if (pos + 2 * FSH_BLOCK_HEADER_SIZE > FSH_FLOB_SIZE) {
      e->hdr = {0, 0, FSH_BLK_ILL, 0, 0};
      say(log, "end, FLOB full\n");
      break;
    }

    // Bytes a short read did not reach stay zero; the log shows them so.
    uint8_t h[FSH_BLOCK_HEADER_SIZE] = {};
    int got = static_cast<int>(std::min<size_t>(FSH_BLOCK_HEADER_SIZE, b->have - static_cast<size_t>(pos)));
    std::memcpy(h, b->p + pos, static_cast<size_t>(got));
    e->hdr = {le_u64(h + 2), le_u16(h), le_u16(h + 10), le_u16(h + 12), 0};
    say(log, "offset = $%08lx, pos = $%04x, block type = 0x%02x, len = %d, guid %s\n",
         static_cast<long>(b->off + pos), pos, e->hdr.type, e->hdr.len, guid_to_string(e->hdr.guid));
    pos += got;

    if (got < FSH_BLOCK_HEADER_SIZE) {
      damage_next(log);
      say(log, "header truncated, read %d of %d\n", got, FSH_BLOCK_HEADER_SIZE);
      e->hdr.type = FSH_BLK_ILL;
    }
    if (e->hdr.type == FSH_BLK_ILL) {
      say(log, "end, empty block\n");
      break;
    }

    // A block whose data runs past the end of its FLOB is read in full
    // from the bytes that follow.
    int rlen = even(e->hdr.len);
    size_t need = static_cast<size_t>(pos) + static_cast<size_t>(rlen);
    if (need > b->have && b->more && !b->more(b, need, fail))
      return false;
    got = static_cast<int>(std::min<size_t>(static_cast<size_t>(rlen), b->have - static_cast<size_t>(pos)));
    l->cnt++;
    if (got < rlen) {
      damage_next(log);
      say(log, "block data truncated, read %d of %d\n", got, rlen);
      auto* cut = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(rlen) + 1, 1));
      if (!cut)
        return fail_errno(fail, "malloc");
      std::memcpy(cut, b->p + pos, static_cast<size_t>(got));
      e->data = cut;
      e->hdr.owner = 1;
      if (!list_room(l, l->cnt + 1, fail))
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
    at += static_cast<size_t>(even(l->a[i].hdr.len));
  }
  return true;
}

// The list takes over `buf`, an allocation that holds the bytes of the FLOB
// whose blocks begin at entry `first` (their data pointing into it): the
// data is moved together, without the headers between, and the buffer
// shrunk to it; the entry `first` owns it.
static void fsh_flob_keep(fsh_block_list_t* l, size_t first, uint8_t* buf)
{
  // A block with a copy of its own (cut short) keeps it.
  size_t dst = 0, n = 0;
  for (size_t i = first; i < l->cnt; i++) {
    fsh_block_t* e = &l->a[i];
    if (e->hdr.owner)
      continue;
    size_t len = static_cast<size_t>(even(e->hdr.len));
    std::memmove(buf + dst, e->data, len);
    dst += len;
    n++;
  }
  if (n == 0) {
    std::free(buf);
    return;
  }
  if (void* p = std::realloc(buf, std::max<size_t>(dst, 1)))
    buf = static_cast<uint8_t*>(p);
  dst = 0;
  for (size_t i = first; i < l->cnt; i++) {
    fsh_block_t* e = &l->a[i];
    if (e->hdr.owner)
      continue;
    e->data = buf + dst;
    dst += static_cast<size_t>(even(e->hdr.len));
  }
  l->a[first].hdr.owner = 1;
}

// A FLOB read from a descriptor: its bytes in an allocation of their own.
struct fd_flob {
  fsh_src* s;
  uint8_t* buf;
  size_t size;  // of buf
};

static bool fd_flob_more(fsh_flob_bytes_t* b, size_t need, fsh_failure_t* fail)
{
  auto* f = static_cast<fd_flob*>(b->ctx);
  if (b->have < f->size)
    return true;  // the file ended in the FLOB
  void* p = std::realloc(f->buf, need);
  if (!p)
    return fail_errno(fail, "malloc");
  f->buf = static_cast<uint8_t*>(p);
  f->size = need;
  b->p = f->buf;
  int n = read_full(f->s, f->buf + b->have, static_cast<int>(need - b->have));
  if (n < 0) {
    if (fail != &f->s->fail)
      *fail = f->s->fail;
    return false;
  }
  b->have += static_cast<size_t>(n);
  return true;
}

// Gets the bytes of the FLOB whose header has just been read and cuts its
// blocks from them. From a descriptor the FLOB is taken in one read, and
// the data of its blocks then moved together into one allocation; from
// memory each block's data stays where it is in the file.
static bool flob_read(fsh_src* s, fsh_block_list_t* l)
{
  const size_t first = l->cnt;
  if (s->mem) {
    int64_t off = s->pos;
    size_t have = static_cast<size_t>(std::max<int64_t>(s->size - off, 0));
    fsh_flob_bytes_t b{s->mem + off, have, off, nullptr, nullptr};
    return fsh_flob_cut(l, &b, &s->fail, s->log);
  }
  int64_t off = lseek(s->fd, 0, SEEK_CUR);
  if (off == -1)
    return fail_errno(&s->fail, "lseek");
  fd_flob f{s, static_cast<uint8_t*>(std::malloc(FLOB_BODY)), FLOB_BODY};
  if (!f.buf)
    return fail_errno(&s->fail, "malloc");
  int got = read_full(s, f.buf, FLOB_BODY);
  if (got < 0) {
    std::free(f.buf);
    return false;
  }
  fsh_flob_bytes_t b{f.buf, static_cast<size_t>(got), off, fd_flob_more, &f};
  if (!fsh_flob_cut(l, &b, &s->fail, s->log)) {
    std::free(f.buf);
    return false;
  }
  fsh_flob_keep(l, first, f.buf);
  return true;
}

// The FLOB loop, after the archive header: reads each FLOB header and its
// blocks, seeking from FLOB to FLOB, until the header's FLOB count is
// reached (the first FLOB is always read) or a FLOB header has the wrong
// magic. False, with the list released, after a failure.
static bool read_flobs(fsh_src* s, const fsh_file_header_t* fhdr, fsh_block_list_t* l)
{
  fsh_flob_header_t flobhdr;
  // The first FLOB is read whatever count the header gives; the count is
  // compared only after each FLOB.
  for (int flob_cnt = 0;;) {
    int r = read_flob_header(s, &flobhdr);
    if (r == -2)
      break;
    if (r == -1)
      return true;
    say(s->log, "flob header values 0x%04x\n", static_cast<uint16_t>(flobhdr.h));
    if (!flob_read(s, l))
      break;
    flob_cnt++;
    say(s->log, "looking for next flob %d\n", flob_cnt);
    if (flob_cnt >= fhdr->flobs)
      return true;
    int64_t next = static_cast<int64_t>(flob_cnt) * FSH_FLOB_SIZE + FSH_FILE_HEADER_SIZE;
    if (s->mem)
      s->pos = next;
    else if (lseek(s->fd, static_cast<off_t>(next), SEEK_SET) == -1) {
      fail_errno(&s->fail, "fseek");
      break;
    }
  }
  fsh_block_list_drop(l);
  return false;
}

// Decodes the routes and the tracks of a->blk (one pass over the list for
// each), logging to a->log. Returns null; or, with nothing decoded, the name of the call
// that failed for want of memory ("realloc", "malloc"; errno says why).
static const char* fsh_archive_decode(fsh_archive_t* a);

// Reads the container and decodes it into `a`, for both sources. 0; -1
// after a failure (the reason in s->fail); -2 when memory ran out while
// decoding (the failed call's name in `no_memory`, errno as it left it).
// Nothing is kept after a failure.
static int read_archive(fsh_src* s, fsh_archive_t* a, const char** no_memory)
{
  *a = {};
  a->log = s->log;
  fsh_file_header_t fhdr;
  int r = read_file_header(s, &fhdr);
  if (r == -1)
    fail_at(&s->fail, "# no RL90 header\n");
  if (r != 0)
    return -1;
  say(s->log, "filer header values 0x%04x\n", static_cast<int>(fhdr.flobs));
  say(s->log, "reading flob %d\n", 0);
  fsh_block_list_t l{nullptr, 0, 0};
  if (!read_flobs(s, &fhdr, &l))
    return -1;
  fsh_block_list_done(&l, a);
  if ((*no_memory = fsh_archive_decode(a)) != nullptr) {
    int err = errno;  // the reason the program gives
    fsh_archive_free(a);
    errno = err;
    return -2;
  }
  return 0;
}

void fsh_archive_read(int fd, fsh_archive_t* a, const fsh_log_t* log)
{
  fsh_src s{fd, nullptr, 0, 0, {}, log};
  const char* no_memory = nullptr;
  int r = read_archive(&s, a, &no_memory);
  if (r == -1)
    fatal("%s", s.fail.msg);
  if (r == -2)
    fatal_errno(no_memory);
}

int fsh_archive_read_mem_failure(const uint8_t* p, size_t size, fsh_archive_t* a, fsh_failure_t* fail,
                                 const fsh_log_t* log)
{
  fsh_src s{-1, p, static_cast<int64_t>(size), 0, {}, log};
  const char* no_memory = nullptr;
  int r = read_archive(&s, a, &no_memory);
  if (r == -1)
    *fail = s.fail;
  else if (r == -2)
    fail_errno(fail, no_memory);
  return r;
}

int fsh_archive_read_mem(const uint8_t* p, size_t size, fsh_archive_t* a, char* err, size_t errlen,
                         const fsh_log_t* log)
{
  fsh_failure_t fail;
  int r = fsh_archive_read_mem_failure(p, size, a, &fail, log);
  if (r == -1 && errlen) {
    // Kept as a sentence, without the log's "# " and the line feed.
    const char* m = std::strncmp(fail.msg, "# ", 2) == 0 ? fail.msg + 2 : fail.msg;
    size_t n = std::strcspn(m, "\n");
    std::snprintf(err, errlen, "%.*s", static_cast<int>(n), m);
  }
  if (r == -2 && errlen)
    std::snprintf(err, errlen, "out of memory while decoding");
  return r;
}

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

// ---------------------------------------------------------------------
// Records.

// Logs one line about a damaged record, naming its block.
static void damaged(const fsh_log_t* log, const fsh_block_header_t* h, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
static void damaged(const fsh_log_t* log, const fsh_block_header_t* h, const char* fmt, ...)
{
  if (!log || !log->line)
    return;
  char msg[160];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(msg, sizeof msg, fmt, ap);
  va_end(ap);
  damage_next(log);
  say(log, "block %s, type 0x%02x: %s\n", guid_to_string(h->guid), h->type, msg);
}

int fsh_wpt_data_load(const uint8_t* p, int64_t avail, fsh_wpt_data_t* w)
{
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
  w->txt_data = reinterpret_cast<const char*>(p + FSH_WPT_DATA_SIZE);
  int64_t room = avail - FSH_WPT_DATA_SIZE;
  if (w->name_len + w->cmt_len <= room)
    return 0;
  w->name_len = static_cast<uint8_t>(std::min<int64_t>(w->name_len, room));
  w->cmt_len = static_cast<uint8_t>(std::min<int64_t>(w->cmt_len, room - w->name_len));
  return 1;
}

bool fsh_wpt01_get(const fsh_block_t* b, uint64_t* guid, fsh_wpt_data_t* wpd, const fsh_log_t* log)
{
  int len = fsh_block_data_len(b);
  if (len < FSH_WPT01_SIZE) {
    damaged(log, &b->hdr, "waypoint of %d bytes skipped, needs %d", len, FSH_WPT01_SIZE);
    return false;
  }
  *guid = le_u64(b->data);
  const uint8_t* p = b->data + 8;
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

const fsh_block_t* fsh_next_record(const fsh_block_t* b, unsigned kinds, fsh_record_t* r, const fsh_log_t* log,
                                   bool trace)
{
  for (; b && b->hdr.type != FSH_BLK_ILL; b++) {
    if (trace)
      say(log, "decoding 0x%02x\n", b->hdr.type);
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
        say(log, "route21\n");
      if (fsh_route_load(b, &r->rte, log)) {
        r->kind = FSH_REC_ROUTE;
        return b;
      }
      break;
    case FSH_BLK_TMETA:
      if (!(kinds & FSH_REC_TMETA))
        break;
      if (trace)
        say(log, "track meta\n");
      if (fsh_track_meta_load(b, &r->mta, log)) {
        r->kind = FSH_REC_TMETA;
        return b;
      }
      break;
    case FSH_BLK_TSEG:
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
  fsh_record_t r;
  if ((b = fsh_next_record(b, FSH_REC_WPT, &r, log))) {
    *guid = r.guid;
    *wpd = r.wpt;
  }
  return b;
}

fsh_track_point_t fsh_track_point(const track_segment_t* seg, int i)
{
  const uint8_t* p = fsh_block_of(seg->bhdr)->data + FSH_TRACK_HEADER_SIZE + static_cast<size_t>(i) * FSH_TRACK_POINT_SIZE;
  return {le_i32(p), le_i32(p + 4), le_u16(p + 8), le_i16(p + 10), le_i16(p + 12)};
}

fsh_pt fsh_route_pt(const route21_t* rte, int i)
{
  const uint8_t* p = fsh_route_data(rte) + rte->pt + static_cast<size_t>(i) * FSH_PT_SIZE;
  return {le_i16(p), le_i16(p + 2), le_i16(p + 4), le_i16(p + 6), le_i16(p + 8)};
}

fsh_hdr2 fsh_route_hdr2(const route21_t* r)
{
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
  if (it->left <= 0)
    return false;
  const fsh_block_t* b = fsh_block_of(it->rte->bhdr);
  const uint8_t* p = b->data + it->off;
  *guid = le_u64(p);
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
  int fit = (len - FSH_TRACK_META_SIZE) / 8;
  if (m->guid_cnt > fit) {
    damaged(log, &b->hdr, "track meta GUIDs cut from %d to %d", m->guid_cnt, fit);
    m->guid_cnt = static_cast<uint8_t>(fit);
  }
  return true;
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
  say(log, "decoding track metas\n");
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

// The points that lie wholly in a segment block; -1 when its header is
// missing. Says nothing: fsh_tseg_points logs.
static int tseg_held(const fsh_block_t* b)
{
  int len = fsh_block_data_len(b);
  if (len < FSH_TRACK_HEADER_SIZE)
    return -1;
  int cnt = le_i16(b->data + 4);
  int fit = (len - FSH_TRACK_HEADER_SIZE) / FSH_TRACK_POINT_SIZE;
  return cnt > fit ? fit : std::max(cnt, 0);
}

// The usable points of a segment block; -1 when its header is missing.
int fsh_tseg_points(const fsh_block_t* b, const fsh_log_t* log)
{
  int n = tseg_held(b);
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
    say(log, "decoding tracks\n");
    const fsh_track_meta_t& m = trk[t].mta;
    for (int i = 0; i < m.guid_cnt; i++)
      if (const fsh_seg_entry_t* e = fsh_seg_find(&idx, fsh_guid_at(m.guid, i)))
        trk[t].tseg[i] = {&blk[e->at].hdr, tseg_held(&blk[e->at])};
  }
  fsh_seg_index_free(&idx);
  return true;
}

// Walks the parts of a route block in order, cutting at the first part that
// the block does not hold. Returns false when not even the header is there.
static bool fsh_route_load(const fsh_block_t* b, route21_t* r, const fsh_log_t* log)
{
  int64_t len = fsh_block_data_len(b);
  const uint8_t* p = b->data;
  *r = {};
  r->bhdr = &b->hdr;
  if (len < FSH_ROUTE21_HEADER_SIZE) {
    damaged(log, &b->hdr, "route of %d bytes skipped, needs %d", static_cast<int>(len), FSH_ROUTE21_HEADER_SIZE);
    return false;
  }
  r->hdr = {le_i16(p), le_u8(p + 2), le_u8(p + 3), le_i16(p + 4), le_u16(p + 6)};
  int64_t off = FSH_ROUTE21_HEADER_SIZE;

  int64_t room = len - off;
  if (r->hdr.name_len + r->hdr.cmt_len > room) {
    int want = r->hdr.name_len + r->hdr.cmt_len;
    r->hdr.name_len = static_cast<uint8_t>(std::min<int64_t>(r->hdr.name_len, room));
    r->hdr.cmt_len = static_cast<uint8_t>(std::min<int64_t>(r->hdr.cmt_len, room - r->hdr.name_len));
    damaged(log, &b->hdr, "route texts cut from %d to %d bytes", want, r->hdr.name_len + r->hdr.cmt_len);
    r->hdr.guid_cnt = 0;
    return true;
  }
  off += r->hdr.name_len + r->hdr.cmt_len;

  r->guid = static_cast<uint16_t>(off);
  int64_t fit = (len - off) / 8;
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
      r->hdr3.wpt_cnt = static_cast<int16_t>(k + 1);
      break;
    }
    off += FSH_ROUTE_WPT_SIZE + w.name_len + w.cmt_len;
  }
  return true;
}

// The routes in list order; the count, or -1 as decode_tracks.
static int decode_routes(const fsh_block_t* blk, route21_t** rte, const char** failed, const fsh_log_t* log)
{
  route21_t* r = nullptr;
  int cnt = 0;
  *rte = nullptr;
  say(log, "decoding routes\n");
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

void fsh_archive_free(fsh_archive_t* a)
{
  std::free(a->rte);
  free_tracks(a->trk, a->trk_cnt);
  if (a->blk)
    free_block_data(a->blk, a->blk_cnt);
  std::free(a->blk);
  *a = {};
}
