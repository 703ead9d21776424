// SPDX-License-Identifier: MIT
#include "util.h"

#include <cstdio>
#include <cstring>
#include <ctime>

// The C library's breakdown and strftime, for the times the breakdown
// below does not take.
static int utc_text_libc(int64_t t, char* buf, size_t len)
{
  time_t tt = static_cast<time_t>(t);
  struct tm tm;
  char text[64];
  if (len == 0 || !gmtime_r(&tt, &tm))
    return 0;
  size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  if (n == 0 || n >= len)
    return 0;
  std::memcpy(buf, text, n + 1);
  return static_cast<int>(n);
}

// The two digits of v < 100 at p.
static void put2(char* p, uint32_t v)
{
  p[0] = static_cast<char>('0' + v / 10);
  p[1] = static_cast<char>('0' + v % 10);
}

int utc_text(int64_t t, char* buf, size_t len)
{
  // The years 1900 to 9999, which have four digits: every time the
  // archives and the ADM files can hold, and any clock of this era. The
  // rest goes to the C library.
  constexpr int64_t from = -2208988800;  // 1900-01-01T00:00:00Z
  constexpr int64_t to = 253402300800;   // 10000-01-01T00:00:00Z
  if (t < from || t >= to)
    return utc_text_libc(t, buf, len);
  if (len < 21)
    return 0;
  // Seconds since 1900 (below 2^38), split into days and the second of
  // the day in 32 bits: 86400 = 2^7 * 675, and floor(floor(s / 2^7) /
  // 675) = floor(s / 86400).
  const uint64_t s = static_cast<uint64_t>(t - from);
  const uint32_t days = static_cast<uint32_t>(s >> 7) / 675;
  const uint32_t sod = static_cast<uint32_t>(s - uint64_t{days} * 86400);
  // The civil date of a day count, in 400-year eras of 146097 days that
  // begin on March 1st, so that the leap day ends a year: z counts the
  // days from 0000-03-01 (1900-01-01 is its day 693901).
  const uint32_t z = days + 693901;
  const uint32_t era = z / 146097;
  const uint32_t doe = z - era * 146097;                                       // [0, 146096]
  const uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // [0, 365], from March 1st
  const uint32_t mp = (5 * doy + 2) / 153;                                     // [0, 11], March is 0
  const uint32_t day = doy - (153 * mp + 2) / 5 + 1;
  const uint32_t month = mp < 10 ? mp + 3 : mp - 9;
  const uint32_t year = era * 400 + yoe + (month <= 2);
  put2(buf, year / 100);
  put2(buf + 2, year % 100);
  buf[4] = '-';
  put2(buf + 5, month);
  buf[7] = '-';
  put2(buf + 8, day);
  buf[10] = 'T';
  put2(buf + 11, sod / 3600);
  buf[13] = ':';
  put2(buf + 14, sod / 60 % 60);
  buf[16] = ':';
  put2(buf + 17, sod % 60);
  buf[19] = 'Z';
  buf[20] = '\0';
  return 20;
}
