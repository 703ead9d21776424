// SPDX-License-Identifier: MIT
#include "identify.h"

#include <cstring>

#include "admfunc.h"

static const char fsh_magic_[] = "RL90 FLASH FILE";

bool fsh_has_magic(const uint8_t* p, size_t have)
{
  // The literal's terminating zero is not compared, and fewer than 15 bytes fail before memcmp can
  // read past them.
  return have >= sizeof fsh_magic_ - 1 && std::memcmp(p, fsh_magic_, sizeof fsh_magic_ - 1) == 0;
}

bool adm_header_holds(const uint8_t* p, size_t have)
{
  if (have < ADM_HEADER_SIZE || fsh_has_magic(p, have))
    return false;
  adm_view_t v;
  // Passing the header size instead of `have` keeps the answer the same however many more bytes
  // the caller holds.
  if (!adm_read(p, ADM_HEADER_SIZE, &v))
    return false;
  const adm_trk_header_t& th = v.th;
  // The table's end is summed in 64 bits, so a start near 2^32 cannot wrap to below 65536.
  return th.start_hdr_tbl >= ADM_HEADER_SIZE && th.hdr_tbl_entries >= 1 && th.hdr_tbl_entries <= 4096 &&
         th.start_hdr_tbl + uint64_t{ADM_DESCRIPTOR_SIZE} * th.hdr_tbl_entries <= 65536 &&
         th.start_hdr >= ADM_HEADER_SIZE;
}

file_kind_t file_kind(const uint8_t* p, size_t have)
{
  if (fsh_has_magic(p, have))
    return FILE_FSH;
  return adm_header_holds(p, have) ? FILE_ADM : FILE_UNKNOWN;
}
