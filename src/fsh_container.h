// SPDX-License-Identifier: MIT
// The container of an RL90 ARCHIVE.FSH flash archive: the archive header,
// the 64 KiB FLOBs behind it and the blocks packed into each FLOB, read
// from a byte source that the host supplies (a descriptor, memory, GDAL's
// virtual files). What goes wrong comes back as a value (fsh_failure_t),
// which each host words in its own way; nothing here ends the process.
//
// Everything in the file is little-endian and packed without gaps. The
// bytes are never cast to structures: each field is loaded on its own from
// a range that has been checked against the end of its buffer first.
#ifndef FSH_CONTAINER_H
#define FSH_CONTAINER_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "util.h"

// Sizes of the container.
constexpr int FSH_FILE_HEADER_SIZE = 28;
constexpr int FSH_FLOB_HEADER_SIZE = 14;
constexpr int FSH_BLOCK_HEADER_SIZE = 14;
constexpr int FSH_FLOB_SIZE = 65536;  // a FLOB's header and blocks

// Where FLOB k's header lies in the file.
inline int64_t fsh_flob_offset(int k) { return FSH_FILE_HEADER_SIZE + static_cast<int64_t>(k) * FSH_FLOB_SIZE; }

// Block types that carry records; 0xffff marks a free slot (end of a FLOB).
constexpr uint16_t FSH_BLK_WPT = 0x01;
constexpr uint16_t FSH_BLK_TSEG = 0x0d;
constexpr uint16_t FSH_BLK_TMETA = 0x0e;
constexpr uint16_t FSH_BLK_ROUTE = 0x21;
constexpr uint16_t FSH_BLK_ILL = 0xffff;

// Where the reader's log goes: the host's sink, passed to each call that
// logs (the programs print it after "# ", the GDAL driver hands it to
// GDAL's debug messages, the page keeps it beside the card). A null sink,
// or one without `line`, drops the log without formatting it.
struct fsh_log_t {
  // One log line from `fmt` and `ap`; the text ends with its line feed.
  void (*line)(void* ctx, const char* fmt, va_list ap);
  // Where set: called just before each line that says a block or record
  // was cut short or skipped (the lines a damaged card gives), so that a
  // host that lists them apart from the rest of the log can mark it.
  void (*damage)(void* ctx);
  void* ctx;
};

// One line into a sink (nothing is formatted without one).
void fsh_log_line(const fsh_log_t* log, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Said before each log line about a block or record that is cut or skipped.
void fsh_log_damage(const fsh_log_t* log);

// Archive header at offset 0 (28 bytes).
struct fsh_file_header_t {
  char rl90[16];  // "RL90 FLASH FILE" and one byte that is not examined
  int16_t flobs;  // FLOBs in the archive
  int16_t a, b, c, d, e;
};

// FLOB header (14 bytes) at 28 + n * 65536.
struct fsh_flob_header_t {
  char rflob[8];  // "RAYFLOB1"
  int16_t f, g;
  int16_t h;  // only logged
};

// Block header (14 bytes), directly followed by the data. In the file:
// len (offset 0), guid (2), type (10), unknown (12); in memory the GUID
// comes first, so that an entry of the block list takes 24 bytes, not 32.
struct fsh_block_header_t {
  uint64_t guid;  // FSH GUID of the block
  uint16_t len;   // data bytes; the data takes len rounded up to even
  uint16_t type;  // block type, 0xffff = no block here
  uint16_t unknown;
  // Not in the file: set on the entry that owns the allocation its data
  // starts (see fsh_block_t). It fills what would be padding.
  uint8_t owner;
};

// The 14 bytes of a block header as they lie in the file.
inline fsh_block_header_t fsh_block_header_load(const uint8_t* h)
{
  return {le_u64(h + 2), le_u16(h), le_u16(h + 10), le_u16(h + 12), 0};
}
// Bytes a block's data takes in the file: its length rounded up to even.
inline int fsh_block_stored_len(uint16_t len) { return (len + 1) & ~1; }

// One entry of the block list. `data` holds (len + 1) & ~1 bytes (zero
// filled where the file ended early); null for the terminator. Read from a
// source that reads, the data of all blocks of one FLOB lies in one
// allocation: one allocation per FLOB instead of one per block. A list
// that keeps every FLOB moves the data back to back and owns the
// allocation through the FLOB's first entry (hdr.owner); one that holds a
// FLOB at a time leaves it as read and owns it apart (its `held`). Read from
// a source that holds the file in memory, the data stays in its bytes. A
// block that the end of the file cut short has a zero-filled copy of its
// own (hdr.owner too).
struct fsh_block_t {
  fsh_block_header_t hdr;
  uint8_t* data;
};

// Seconds of the day and days since 1970-01-01, 6 bytes in records.
struct fsh_timestamp_t {
  uint32_t timeofday;
  uint16_t date;
};

static_assert(sizeof(fsh_block_t) == 24, "a block list entry is 24 bytes");

// The list entry whose header `bhdr` is (the header is its first member).
inline const fsh_block_t* fsh_block_of(const fsh_block_header_t* bhdr)
{
  return reinterpret_cast<const fsh_block_t*>(bhdr);
}
// Bytes of data a block holds: its `len` (0 without data). The buffer has
// one byte more when `len` is odd; that filler is no part of any record.
inline int fsh_block_data_len(const fsh_block_t* b) { return b->data ? b->hdr.len : 0; }

// GUID as "a-b-c-d" (16-bit groups, most significant first); the text lives
// in one internal buffer that the next call overwrites.
const char* guid_to_string(uint64_t guid);
int fsh_timetostr(const fsh_timestamp_t* ts, char* buf, int len);

// ---------------------------------------------------------------------
// The byte source.

// Where the archive's bytes come from, as the host supplies them. Each
// function reports a failure with errno saying why.
struct fsh_source_t {
  // Up to `n` bytes from the current position on into `buf`: all of them
  // unless the file ends first; -1 after a failure.
  int64_t (*read)(void* ctx, void* buf, size_t n);
  // The current position; -1 after a failure (a pipe has none).
  int64_t (*tell)(void* ctx);
  // To the absolute offset `at`; false after a failure.
  bool (*seek)(void* ctx, int64_t at);
  void* ctx;
  // A source that holds the whole file in memory gives its `size` bytes
  // here: the blocks' data then points into them instead of into copies,
  // so they must stay while the blocks are used. Null for a source that
  // reads.
  const uint8_t* bytes;
  size_t size;
};

// A descriptor, read and sought (the programs' standard input): `*fd`
// must stay while the source is used.
fsh_source_t fsh_source_fd(const int* fd);
// A file in memory; `*m` holds the position and must stay while the
// source is used, its bytes while the blocks are.
struct fsh_memory_t {
  const uint8_t* p;
  size_t size;
  int64_t pos;
};
fsh_source_t fsh_source_memory(fsh_memory_t* m);

// ---------------------------------------------------------------------
// What went wrong, as a value: the kind and its facts. The reader says
// nothing about a failure; each host words it (brinecast's messages in
// brinecast_failures.cpp, the GDAL driver's errors in its open).
enum fsh_failure_kind {
  FSH_FAIL_NONE = 0,
  FSH_FAIL_READ,         // the source's read failed (errno in `err`)
  FSH_FAIL_TELL,         // the source has no current position (a pipe)
  FSH_FAIL_SEEK,         // the seek to FLOB `flob`, at `offset`, failed
  FSH_FAIL_FILE_HEADER,  // the file ends in the archive header: `got` of `want` bytes
  FSH_FAIL_MAGIC,        // the archive header does not begin "RL90 FLASH FILE"
  FSH_FAIL_FLOB_HEADER,  // the file ends in FLOB `flob`'s header, at `offset`: `got` of `want`
  FSH_FAIL_MEMORY,       // `call` ("malloc", "realloc") found no memory
};
struct fsh_failure_t {
  fsh_failure_kind kind;
  // The call that failed, as a descriptor source makes it ("read",
  // "lseek", "malloc", "realloc"); null for a fault of the file.
  const char* call;
  int err;         // errno of the failed call; 0 for a fault of the file
  int flob;        // the FLOB being read; -1 for the archive header
  int64_t offset;  // where in the file: the header's start, the seek's target
  int got, want;   // bytes of a short header: read, and its size
};

// ---------------------------------------------------------------------
// Reading.

// The block list while it is built: the count is kept beside it, so that
// appending a FLOB costs its own blocks, not a walk over all earlier ones.
struct fsh_block_list_t {
  fsh_block_t* a;
  size_t cnt;  // entries before the terminator
  size_t cap;
  // A list that keeps every FLOB it is given (the decoded archive's)
  // moves each FLOB's data together and shrinks its allocation to it; one
  // that holds a FLOB at a time (the GDAL driver's) keeps the bytes as
  // read, and spares the time.
  bool keeps_all;
  // The allocation of the FLOB such a list holds as read, its blocks' data
  // pointing into it (their entries own nothing); null in a list that keeps
  // every FLOB. A second FLOB read into the same list is moved together and
  // owned through its first entry, as a list that keeps all does.
  uint8_t* held;
};
// Releases a list and what its entries own.
void fsh_block_list_drop(fsh_block_list_t* l);

// How a FLOB read ended.
enum fsh_flob_end {
  FSH_FLOB_WHOLE,  // its 64 KiB are in the file
  FSH_FLOB_CUT,    // the file ends within them
  FSH_FLOB_OTHER,  // its header has another magic than "RAYFLOB1": no FLOB, nothing read
};
struct fsh_flob_t {
  fsh_flob_end end;
  fsh_flob_header_t hdr;
  size_t have;  // of its 65536 bytes, the file's (its header included)
};

// Moves the source to FLOB k's header.
bool fsh_flob_seek(fsh_source_t* src, int k, fsh_failure_t* fail);
// Reads FLOB k, whose header is at the source's position: checks its
// header, gets its bytes and appends its blocks to `l`, with the end
// conditions of a block-by-block read: a header is read while pos + 28 <=
// 65536 (pos counted after the FLOB header), a short header or short data
// mean the file ended there. A block whose data runs past the end of its
// FLOB is read in full from the bytes that follow. Logs each block. False
// after a failure (the list must then be dropped).
bool fsh_flob_read(fsh_source_t* src, int k, fsh_block_list_t* l, fsh_flob_t* f, fsh_failure_t* fail,
                   const fsh_log_t* log);

// The walk over the FLOBs, as the programs read an archive: the archive
// header checked, then each FLOB in turn, seeking from FLOB to FLOB, until
// the header's FLOB count is reached (the first FLOB is always read: the
// count is compared only after each FLOB) or a FLOB header has another
// magic. With `trace`, it logs the programs' lines about the headers and
// FLOBs ("filer header values", "reading flob", "flob header values",
// "looking for next flob").
struct fsh_walk_t {
  fsh_source_t* src;
  const fsh_log_t* log;
  bool trace;
  fsh_file_header_t fhdr;
  int next;   // the FLOB read next
  bool done;  // the count was reached or a FLOB had another magic
};
// Reads and checks the archive header; false after a failure.
bool fsh_walk_begin(fsh_walk_t* w, fsh_source_t* src, const fsh_log_t* log, bool trace, fsh_failure_t* fail);
// Reads the next FLOB into `l`: 1, with how it ended in `*f`; 0 when the
// archive has no more (a FLOB header with another magic adds no block);
// -1 after a failure (the list must then be dropped).
int fsh_walk_next(fsh_walk_t* w, fsh_block_list_t* l, fsh_flob_t* f, fsh_failure_t* fail);

#endif
