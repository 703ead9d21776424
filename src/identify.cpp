// SPDX-License-Identifier: MIT
#include "identify.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "admfunc.h"

// Tells a file's kind from its leading bytes by trying the rows of file_kinds in table order and
// taking the first whose rule accepts them. The ADM test is one chain of checks in
// adm_header_fault; adm_header_holds negates it without a message buffer, so the verdict and the
// explanation cannot disagree.
static const char fsh_magic_[] = "RL90 FLASH FILE";

bool fsh_has_magic(const uint8_t* p, size_t have)
{
  // sizeof counts the terminating zero, so 15 bytes are compared; testing the length first keeps
  // memcmp inside the `have` bytes.
  return have >= sizeof fsh_magic_ - 1 && std::memcmp(p, fsh_magic_, sizeof fsh_magic_ - 1) == 0;
}

bool adm_header_holds(const uint8_t* p, size_t have) { return !adm_header_fault(p, have, nullptr, 0); }

// True, with the reason in `why` where there is room for it.
__attribute__((format(printf, 3, 4))) static bool fault_(char* why, size_t n, const char* fmt, ...)
{
  // The text is optional: with no buffer the verdict is still returned, which adm_header_holds
  // relies on.
  if (why && n) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(why, n, fmt, ap);
    va_end(ap);
  }
  return true;
}

bool adm_header_fault(const uint8_t* p, size_t have, char* why, size_t n)
{
  if (have < ADM_HEADER_SIZE)
    return fault_(why, n, "its %zu bytes are fewer than the %d of the ADM header", have, ADM_HEADER_SIZE);
  if (fsh_has_magic(p, have))
    return fault_(why, n, "it begins with the archive magic");
  adm_view_t v;
  if (!adm_read(p, ADM_HEADER_SIZE, &v))
    return fault_(why, n, "its header cannot be read");
  const adm_trk_header_t& th = v.th;
  if (th.start_hdr_tbl < ADM_HEADER_SIZE)
    return fault_(why, n, "its header descriptor table starts at byte %u, inside the %d-byte header", th.start_hdr_tbl,
                  ADM_HEADER_SIZE);
  if (th.hdr_tbl_entries < 1 || th.hdr_tbl_entries > 4096)
    return fault_(why, n, "its header descriptor table has %u entries, not 1 to 4096", th.hdr_tbl_entries);
  // The sum is taken in 64 bits, so a table start near the 32-bit limit cannot wrap to a small end
  // and pass.
  if (th.start_hdr_tbl + uint64_t{ADM_DESCRIPTOR_SIZE} * th.hdr_tbl_entries > 65536)
    return fault_(why, n, "its header descriptor table ends after the first 64 KiB");
  if (th.start_hdr < ADM_HEADER_SIZE)
    return fault_(why, n, "its header data area starts at byte %u, inside the %d-byte header", th.start_hdr,
                  ADM_HEADER_SIZE);
  return false;
}

file_kind_t file_kind(const uint8_t* p, size_t have)
{
  for (const file_kind_row& k : file_kinds)
    if (k.holds(p, have))
      return k.kind;
  return FILE_UNKNOWN;
}

const file_kind_row* file_kind_of(int kind)
{
  for (const file_kind_row& k : file_kinds)
    if (k.kind == kind)
      return &k;
  return nullptr;
}
