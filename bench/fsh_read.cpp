// SPDX-License-Identifier: MIT
// brinecast's reading alone: the archive on standard input read and
// decoded as the program reads it (block list, routes, tracks), nothing
// written. What the GDAL plugin's open and counts compare with.
//   fsh_read < ARCHIVE.FSH
#include <cstdio>

#include "fshfunc.h"


int main()
{
  fsh_archive_t a;
  fsh_failure_t fail;
  if (!fsh_archive_read_fd(0, &a, &fail, nullptr)) {
    std::fprintf(stderr, "fsh_read: the archive was not read (failure kind %d)\n", fail.kind);
    return 1;
  }
  std::printf("%zu blocks, %d routes, %d tracks\n", a.blk_cnt, a.rte_cnt, a.trk_cnt);
  fsh_archive_free(&a);
  return 0;
}
