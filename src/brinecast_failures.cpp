// SPDX-License-Identifier: MIT
#include "brinecast_failures.h"

#include <cstdio>
#include <cstring>

int brinecast_failure_text(const fsh_failure_t* f, char* buf, size_t len)
{
  switch (f->kind) {
  case FSH_FAIL_FILE_HEADER:
    return std::snprintf(buf, len, "# file header truncated, read %d of %d\n", f->got, f->want);
  case FSH_FAIL_MAGIC:
    return std::snprintf(buf, len, "# no RL90 header\n");
  case FSH_FAIL_FLOB_HEADER:
    return std::snprintf(buf, len, "# flob header truncated, read %d of %d\n", f->got, f->want);
  case FSH_FAIL_SEEK:
    // The seek to the next FLOB goes by the name of the stream call the
    // program first made it with.
    return std::snprintf(buf, len, "fseek: %s\n", std::strerror(f->err));
  case FSH_FAIL_READ:
  case FSH_FAIL_TELL:
  case FSH_FAIL_MEMORY:
    return std::snprintf(buf, len, "%s: %s\n", f->call, std::strerror(f->err));
  case FSH_FAIL_NONE:
    break;
  }
  return std::snprintf(buf, len, "# the archive could not be read\n");
}
