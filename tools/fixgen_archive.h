// SPDX-License-Identifier: MIT
// fixgen: an ARCHIVE.FSH archive built from its description's lines
// (the directives of tools/fixgen.cpp's archives).
#ifndef FIXGEN_ARCHIVE_H
#define FIXGEN_ARCHIVE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fixgen_words.h"

// The file being built: bytes written at a moving position.
struct image {
  std::vector<uint8_t> b;
  size_t at = 0;
  size_t end = SIZE_MAX;  // set by cut

  void put(const void* p, size_t n)
  {
    const uint8_t* s = static_cast<const uint8_t*>(p);
    if (b.size() < at + n)
      b.resize(at + n);
    std::memcpy(b.data() + at, s, n);
    at += n;
  }
  void le(uint64_t v, int n)
  {
    uint8_t t[8];
    for (int i = 0; i < n; i++)
      t[i] = static_cast<uint8_t>(v >> (8 * i));
    put(t, static_cast<size_t>(n));
  }
  void patch(size_t off, uint64_t v, int n)
  {
    for (int i = 0; i < n; i++)
      b[off + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  }
  void fill_to(size_t off, uint8_t v)
  {
    if (b.size() < off)
      b.resize(off, v);
    at = off;
  }
};

struct archive_builder {
  image im;
  int flob_no = -1;
  // The open block: where its header is, where its data starts, and which
  // counts still wait for what follows.
  bool in_block = false;
  size_t blk_hdr = 0, blk_data = 0;
  bool len_given = false;
  size_t cnt_at = 0;  // tseg cnt or route hdr3 wpt_cnt, 0 = none pending
  int cnt_val = 0;
  bool counting_pts = false, counting_wpts = false;
  bool flobs_auto = false;
  bool short_flob = false;
  // What `generate` wrote, for the tests that check what readers see.
  int64_t gen_wpt = 0, gen_rte = 0, gen_rtept = 0, gen_trk = 0, gen_trkpt = 0;
  bool generated = false;

  void end_block();
  void begin_block(uint16_t type, uint64_t g, const args& a);
  void need_block() const;
  void wpt_data(const args& a);
  void line(const args& a);

  // Starts a new FLOB when a block of `data` bytes would not fit in this one.
  void room_for(size_t data);
  void generate(const args& a);
  void finish();
};

#endif  // FIXGEN_ARCHIVE_H
