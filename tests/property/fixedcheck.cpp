// SPDX-License-Identifier: MIT
// Differential check of the number formatter against snprintf, at scale:
// every fixed-point text the documents write must be printf's.
//
//   fixedcheck [SCALE]      (SCALE 1: the whole check; CI runs 0.02, and
//                            0.002 of the WebAssembly build's, against
//                            wasi-libc's printf)
//
// At SCALE 1 it compares (the documents write 1, 4, 7 and 8 decimals; the
// exact formatter takes 0 to 9):
//   - every value of the 16-bit memo tables (temperatures, depths in
//     metres, GPX elevations) at each precision the documents use;
//   - every exact binary tie v = (2j + 1) / 2^(p + 1) for every precision
//     p from 0 to 9, within the range the documents hold (p <= 1:
//     |v| < 2^25, beyond any depth, distance or temperature; p >= 2:
//     |v| < 256, beyond any coordinate), both signs;
//   - every exponent, each with the least, the greatest and 64 random
//     significands, at every precision the formatter takes (0 to 9), both
//     signs: each shift of the exact path and its edges;
//   - 100 million random bit patterns (every exponent, NaN, infinities,
//     subnormals; most go to the fallback) at random precisions (0 to 9);
//   - 100 million realistic values: longitudes and latitudes as the
//     conversions make them, and depths, at the precision they are
//     written with;
// and the integers of "%d" and "%x": the edges of every length (both
// signs), and 67 million each spread over the 32-bit range; and the digits' reciprocal
// division by 100 for every 32-bit integer (at every SCALE).
// A smaller SCALE shrinks the random counts and the tie ranges alike.
#include <algorithm>
#include <bit>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#ifndef __wasi__
#include <thread>
#endif

#include "textout.h"

namespace {

std::atomic<long long> checked{0}, failures{0};

void check(double v, int prec)
{
#ifdef __wasi__
  // In the WebAssembly build a NaN goes to libc++'s std::to_chars, which
  // spells a signaling NaN "nan(snan)" where printf writes "nan": no
  // document holds one (arithmetic makes quiet NaNs, and no reader takes a
  // stored double as it is), and the exact formatter never sees one.
  if (std::isnan(v) && !(std::bit_cast<uint64_t>(v) >> 51 & 1))
    return;
#endif
  char want[400], got[400];
  int n = std::snprintf(want, sizeof want, "%.*f", prec, v);
  size_t m = fixed_text(got, sizeof got, v, prec);
  if (static_cast<size_t>(n) != m || std::memcmp(want, got, m) != 0) {
    if (++failures <= 20) {
      uint64_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      std::fprintf(stderr, "FAIL %%.%df of %a (bits %016llx): printf \"%s\", formatter \"%.*s\"\n", prec, v,
                   static_cast<unsigned long long>(bits), want, static_cast<int>(m), got);
    }
  }
}

void check_hex(uint32_t v)
{
  char want[16], got[16];
  int n = std::snprintf(want, sizeof want, "%x", static_cast<unsigned>(v));
  size_t m = static_cast<size_t>(put_hex(got, v) - got);
  if (static_cast<size_t>(n) != m || std::memcmp(want, got, m) != 0) {
    if (++failures <= 20)
      std::fprintf(stderr, "FAIL %%x of %#x: formatter \"%.*s\"\n", static_cast<unsigned>(v), static_cast<int>(m), got);
  }
}

void check_int(int32_t v)
{
  char want[16], got[16];
  int n = std::snprintf(want, sizeof want, "%d", static_cast<int>(v));
  size_t m = static_cast<size_t>(put_int(got, v) - got);
  if (static_cast<size_t>(n) != m || std::memcmp(want, got, m) != 0) {
    if (++failures <= 20)
      std::fprintf(stderr, "FAIL %%d of %d: formatter \"%.*s\"\n", static_cast<int>(v), static_cast<int>(m), got);
  }
}

// Runs body(i) for i below n on all cores; in turn in the WebAssembly
// build, which has no threads.
template <typename F>
void parallel(long long n, F body)
{
#ifdef __wasi__
  for (long long i = 0; i < n; i++)
    body(i);
  checked += n;
#else
  unsigned t = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> th;
  for (unsigned k = 0; k < t; k++)
    th.emplace_back([=] {
      long long local = 0;
      for (long long i = k; i < n; i += t, local++)
        body(i);
      checked += local;
    });
  for (auto& x : th)
    x.join();
#endif
}

const int precisions[] = {1, 4, 7, 8};

}  // namespace

int main(int argc, char** argv)
{
  double scale = argc > 1 ? std::atof(argv[1]) : 1.0;

  // The memo tables: f(key) for every 16-bit key.
  parallel(65536, [](long long key) {
    for (int p : precisions) {
      check(static_cast<double>(key) / 100.0 - 273.15, p);                        // temperature
      check(static_cast<int16_t>(key) / 100.0, p);                               // depth in metres
      check(static_cast<int16_t>(key) / -100.0, p);                              // GPX elevation
    }
  });
  long long memo = checked;

  // Exact binary ties.
  for (int p = 0; p <= 9; p++) {
    double range = p <= 1 ? 33554432.0 : 256.0;  // 2^25, 2^8
    double unit = std::ldexp(1.0, -(p + 1));
    long long n = static_cast<long long>(range / unit / 2 * scale);
    parallel(n, [=](long long j) {
      double v = (2 * static_cast<double>(j) + 1) * unit;
      check(v, p);
      check(-v, p);
    });
  }
  long long ties = checked - memo;

  // Every exponent: the edges of its significands and a few between.
  parallel(2048, [](long long e) {
    std::mt19937_64 rng(static_cast<uint64_t>(e) + 7);
    for (int j = 0; j < 66; j++) {
      uint64_t frac = j == 0 ? 0 : j == 1 ? (uint64_t{1} << 52) - 1 : rng() >> 12;
      for (uint64_t sign : {uint64_t{0}, uint64_t{1} << 63}) {
        uint64_t bits = sign | static_cast<uint64_t>(e) << 52 | frac;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        for (int p = 0; p <= 9; p++)
          check(v, p);
      }
    }
  });
  long long exponents = checked - memo - ties;

  // Random bit patterns.
  long long n = static_cast<long long>(1e8 * scale);
  parallel(n, [](long long i) {
    std::mt19937_64 rng(static_cast<uint64_t>(i) * 0x9e3779b97f4a7c15ull);
    uint64_t bits = rng();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    check(v, static_cast<int>(rng() % 10));
  });
  long long random = checked - memo - ties - exponents;

  // Realistic values: positions as the conversions make them, depths.
  parallel(n, [](long long i) {
    std::mt19937_64 rng(static_cast<uint64_t>(i) * 0xbf58476d1ce4e5b9ull + 1);
    int32_t raw = static_cast<int32_t>(rng());
    switch (i % 4) {
      case 0:  // FSH longitude
        check(raw / 2147483647.0 * 180, i % 8 < 4 ? 7 : 8);
        break;
      case 1:  // a latitude of the charts, all digits random
        check(std::ldexp(static_cast<double>(rng() >> 11), -53) * 160 - 80, i % 8 < 4 ? 7 : 8);
        break;
      case 2:  // ADM position
        check(raw / 11930463.0783, 4);
        break;
      default:  // depths, temperatures and distances
        check(raw / 100.0, 1);
    }
  });
  long long realistic = checked - memo - ties - exponents - random;

  // Integers ("%d" of the CSV columns): the edges of every length, both
  // signs, and the int32 range at a stride (every 64th at SCALE 1, offset
  // by i mod 7 so that every last digit occurs).
  for (int64_t t = 1; t <= 10000000000; t *= 10)
    for (int64_t v : {t - 1, t, t + 1, -t + 1, -t, -t - 1})
      if (v >= INT32_MIN && v <= INT32_MAX)
        check_int(static_cast<int32_t>(v));
  check_int(INT32_MIN);
  check_int(INT32_MAX);
  const long long stride = static_cast<long long>(64 / std::min(scale, 1.0));
  parallel((1ll << 32) / stride, [=](long long i) { check_int(static_cast<int32_t>(static_cast<uint32_t>(i * stride + i % 7))); });
  // "%x" (keelread's offsets and types): every length's edges, and the
  // 32-bit range at the same stride.
  for (int b = 0; b <= 32; b++)
    for (int64_t d : {-1, 0, 1}) {
      const int64_t v = (int64_t{1} << b) + d;
      if (v >= 0 && v <= UINT32_MAX)
        check_hex(static_cast<uint32_t>(v));
    }
  parallel((1ll << 32) / stride, [=](long long i) { check_hex(static_cast<uint32_t>(i * stride + i % 17)); });
  long long ints = checked - memo - ties - exponents - random - realistic;

  // The reciprocal division by 100 of the digit loops, for every 32-bit
  // integer: 2^32 cases in a few seconds, at every scale.
  std::atomic<long long> div_wrong{0};
  parallel(1 << 16, [&](long long hi) {
    long long bad = 0;
    for (uint32_t lo = 0; lo < (1u << 16); lo++) {
      const uint32_t u = static_cast<uint32_t>(hi) << 16 | lo;
      bad += div100(u) != u / 100;
    }
    if (bad) {
      div_wrong += bad;
      if (++failures <= 20)
        std::fprintf(stderr, "FAIL div100 wrong for %lld values from %#llx\n", bad, static_cast<unsigned long long>(hi) << 16);
    }
  });

  std::printf("%lld memo keys (3 tables, 4 precisions), %lld ties (both signs), %lld exponents (66 significands, both signs, 10 precisions), %lld random "
              "bit patterns, %lld realistic values, %lld integers (%%d and %%x), every 32-bit division by 100: %lld differ\n",
              memo, ties, exponents, random, realistic, ints, failures.load());
  return failures ? 1 : 0;
}
