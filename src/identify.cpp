// SPDX-License-Identifier: MIT
#include "identify.h"

#include <cstring>

#include "admfunc.h"

static const char fsh_magic_[] = "RL90 FLASH FILE";

bool fsh_has_magic(const uint8_t* p, size_t have)
{
  return have >= sizeof fsh_magic_ - 1 && std::memcmp(p, fsh_magic_, sizeof fsh_magic_ - 1) == 0;
}

// A descriptor table starts after the header, has `least` to 4096 entries
// and ends in the first 64 KiB.
static bool adm_table_holds(uint32_t start, uint32_t entries, uint32_t least)
{
  return start >= ADM_HEADER_SIZE && entries >= least && entries <= 4096 &&
         start + uint64_t{ADM_DESCRIPTOR_SIZE} * entries <= 65536;
}

bool adm_header_holds(const uint8_t* p, size_t have)
{
  if (have < ADM_HEADER_SIZE || fsh_has_magic(p, have))
    return false;
  adm_view_t v;
  if (!adm_read(p, ADM_HEADER_SIZE, &v))
    return false;
  const adm_trk_header_t& th = v.th;
  return adm_table_holds(th.start_hdr_tbl, th.hdr_tbl_entries, 1) &&
         adm_table_holds(th.start_data_desc_tbl, th.data_desc_tbl_entries, 0) && th.start_hdr >= ADM_HEADER_SIZE;
}

file_kind_t file_kind(const uint8_t* p, size_t have)
{
  if (fsh_has_magic(p, have))
    return FILE_FSH;
  return adm_header_holds(p, have) ? FILE_ADM : FILE_UNKNOWN;
}
