// SPDX-License-Identifier: MIT
#include "fatal.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Reports a fatal error on standard error, then ends through exit, which still flushes open stdio
// streams.
void fatal(const char* fmt, ...)
{
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  std::exit(1);
}

void fatal_errno(const char* name) { fatal("%s: %s\n", name, std::strerror(errno)); }
