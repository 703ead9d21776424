// SPDX-License-Identifier: MIT
#include "util.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

void fatal(const char* fmt, ...)
{
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  std::exit(1);
}

void fatal_errno(const char* name) { fatal("%s: %s\n", name, std::strerror(errno)); }

int utc_text(int64_t t, char* buf, size_t len)
{
  time_t tt = static_cast<time_t>(t);
  struct tm tm;
  char text[64];
  if (len == 0 || !gmtime_r(&tt, &tm))
    return 0;
  size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  // The count from strftime leaves out the zero byte, so n == len is refused too: the 20
  // characters of a four-digit year need len 21. Formatting into text first keeps buf untouched on
  // failure.
  if (n == 0 || n >= len)
    return 0;
  std::memcpy(buf, text, n + 1);
  return static_cast<int>(n);
}
