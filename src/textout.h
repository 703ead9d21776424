// SPDX-License-Identifier: MIT
// Text output shared by both programs' writers: one large buffer in front
// of a file descriptor, and the one formatting path for numbers.
//
// Numbers are formatted exactly as printf's "%.Nf" and "%d" in the C locale
// do, whatever locale the process runs in: fixed-point numbers by the exact
// formatter fixed_exact below where its proof holds, by std::to_chars
// (correctly rounded as well) everywhere else; integers by std::to_chars.
// Built with TEXTOUT_PRINTF, the same calls go through snprintf instead:
// the tests compare the two builds' documents.
#ifndef TEXTOUT_H
#define TEXTOUT_H

#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <unistd.h>

constexpr size_t OUT_BUF_SIZE = 1 << 20;

struct out_t {
  int fd;
  int err;     // errno of the first failed write, 0 while all went well
  size_t len;  // bytes waiting in buf
  char* buf;   // OUT_BUF_SIZE bytes
};

// The program's standard output. The buffer is zero-initialised storage,
// so that it takes no room in the program file.
inline out_t* out_stdout()
{
  static char buf[OUT_BUF_SIZE];
  static out_t o{1, 0, 0, buf};
  return &o;
}

inline void out_write(out_t* o, const char* p, size_t n)
{
  while (n && !o->err) {
    ssize_t w = write(o->fd, p, n);
    if (w < 0 && errno == EINTR)
      continue;
    if (w <= 0) {
      o->err = w < 0 ? errno : EIO;
      break;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// Writes what is buffered; returns 0, or -1 with errno set when any write
// of the stream failed. Output after a failure is dropped.
inline int out_flush(out_t* o)
{
  out_write(o, o->buf, o->len);
  o->len = 0;
  if (o->err) {
    errno = o->err;
    return -1;
  }
  return 0;
}

// Room for `n` more bytes (n at most the buffer's size).
inline char* out_room(out_t* o, size_t n)
{
  if (o->len + n > OUT_BUF_SIZE)
    out_flush(o);
  return o->buf + o->len;
}

inline void out_mem(out_t* o, const char* s, size_t n)
{
  if (n > OUT_BUF_SIZE / 2) {
    out_flush(o);
    out_write(o, s, n);
    return;
  }
  std::memcpy(out_room(o, n), s, n);
  o->len += n;
}

// A string literal, without measuring it at run time.
template <size_t N>
inline void out_lit(out_t* o, const char (&s)[N])
{
  out_mem(o, s, N - 1);
}

inline void out_str(out_t* o, const char* s) { out_mem(o, s, std::strlen(s)); }

inline void out_chr(out_t* o, char c)
{
  *out_room(o, 1) = c;
  o->len++;
}

// Up to `n` bytes of `s`, stopping early at a zero byte ("%.*s").
inline void out_text(out_t* o, const char* s, size_t n)
{
  const void* z = std::memchr(s, 0, n);
  out_mem(o, s, z ? static_cast<size_t>(static_cast<const char*>(z) - s) : n);
}

// "00" to "99": numbers are written two digits at a time.
inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The digits are made with 32-bit arithmetic only: no 64-bit division and
// no 128-bit product, which a 32-bit target (wasm32) would do with
// library calls and slow divide instructions. u / 100 for any 32-bit u is
// the product with the reciprocal 2^37 / 100 rounded up, shifted back:
// (u * 1374389535) >> 37, exact for every u < 2^32 (the error of the
// reciprocal, 1374389535 - 2^37/100 = 0.28, times u / 2^37 stays below
// 1/100, the distance from u / 100 to the next integer); a 32 x 32-bit
// product in 64 bits, which every target has.
inline uint32_t div100(uint32_t u) { return static_cast<uint32_t>((static_cast<uint64_t>(u) * 1374389535u) >> 37); }

// The N decimal digits of u < 10^N at p, leading zeros included, from the
// last pair to the first.
template <int N>
inline void put_digits_n(char* p, uint32_t u)
{
  int i = N;
  for (; i >= 2; i -= 2) {
    const uint32_t q = div100(u);
    std::memcpy(p + i - 2, digit_pairs + 2 * (u - 100 * q), 2);
    u = q;
  }
  if (i)
    p[0] = static_cast<char>('0' + u);
}

// The decimal digits of u at p, without leading zeros; returns the next
// free byte. Its length first, then the digits two at a time from the
// last pair.
inline char* put_u32(char* p, uint32_t u)
{
  static constexpr uint32_t pow10[9] = {10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
  int len = 1;
  while (len < 10 && u >= pow10[len - 1])
    len++;
  char* d = p + len;
  while (u >= 100) {
    const uint32_t q = div100(u);
    d -= 2;
    std::memcpy(d, digit_pairs + 2 * (u - 100 * q), 2);
    u = q;
  }
  if (u >= 10)
    std::memcpy(d - 2, digit_pairs + 2 * u, 2);
  else
    d[-1] = static_cast<char>('0' + u);
  return p + len;
}

// "%.<prec>f" of v into p, exactly as printf writes it, for 0 <= prec <= 9
// and |v| < 2^33 (magnitudes down to 2^-75, and zero); returns the length
// written (at most 1 + 11 + 1 + 9 bytes), or 0 for any other value (NaN,
// infinities, larger or tinier magnitudes, subnormals), which the caller
// hands to std::to_chars.
//
// Why it is exact. A finite double is v = (-1)^s * m * 2^-k with integer
// 2^52 <= m < 2^53; here 20 <= k <= 127 (|v| < 2^33 gives k >= 20; k > 127
// is refused). printf's "%.pf" prints the integer q nearest to the exact
// value |v| * 10^p, ties to even, as q / 10^p, with the sign of v.
//
// Write |v| = I + f / 2^k with the integer part I = floor(m / 2^k) < 2^33
// and f = m mod 2^k < 2^53 (f = m, I = 0 when k >= 53). Then
// |v| * 10^p = I * 10^p + f * 10^p / 2^k, and as I * 10^p is an integer,
// q = I * 10^p + F with F the fraction's part rounded: F0 = floor(F' / 2^k)
// of F' = f * 10^p, F = F0 + 1 when the rest r = F' mod 2^k lies above
// 2^(k-1), or equals it (an exact tie) and q0 = I * 10^p + F0 is odd;
// F = F0 otherwise. q0 is odd when F0 is and 10^p is even (p >= 1), or
// when I is and p = 0 (then F0 = 0). F0 < 10^p, so F <= 10^p; F = 10^p
// carries into the integer part: q = (I + 1) * 10^p. The digits are then
// I's and F's, F written with p digits, leading zeros included.
//
// F' < 2^53 * 10^9 < 2^83 is formed exactly in two 64-bit halves: with
// f = fh * 2^32 + fl, the products fl * 10^p < 2^62 and fh * 10^p < 2^51
// are exact, and F' = A * 2^32 + B with A = fh * 10^p + (fl * 10^p >> 32)
// < 2^52 and B the low 32 bits of fl * 10^p. F0, the bit below it (bit
// k-1 of F', the half) and whether any bit under that one is set (r above
// the half) are read from A and B by shifts: no step rounds. For k >= 85,
// F' < 2^83 lies below 2^(k-2): F0 = 0, r below the half, F = 0.
//
// I < 2^33 + 1 < 10^10: below 2^32 its digits are made in 32 bits, above
// that it is d * 10^9 + e with one digit d, counted by subtraction. A
// value that rounds to zero keeps its sign ("-0.0"), as printf's does.
template <int P>
inline size_t fixed_exact_p(char* p, double v)
{
  static_assert(P >= 0 && P <= 9);
  constexpr uint32_t pow10 = [] {
    uint32_t x = 1;
    for (int i = 0; i < P; i++)
      x *= 10;
    return x;
  }();
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const unsigned bexp = static_cast<unsigned>(bits >> 52) & 0x7ff;
  const uint64_t frac = bits & ((uint64_t{1} << 52) - 1);
  if (bexp >= 1023 + 33 || (bexp == 0 && frac != 0))
    return 0;
  uint64_t ip = 0;  // I, then I + 1 on a carry
  uint32_t fp = 0;  // F
  if (bexp != 0) {
    const int k = 1075 - static_cast<int>(bexp);  // v = m * 2^-k
    if (k > 127)
      return 0;
    const uint64_t m = frac | uint64_t{1} << 52;
    uint64_t f = m;
    if (k < 53) {
      ip = m >> k;
      f = m & ((uint64_t{1} << k) - 1);
    }
    if (k < 85) {
      const uint64_t lo = (f & 0xffffffffu) * pow10;
      const uint64_t a = (f >> 32) * pow10 + (lo >> 32);
      const uint64_t b = lo & 0xffffffffu;
      uint64_t f0;
      bool half, above;  // bit k-1 of F'; any bit below it
      if (k <= 32) {
        f0 = a << (32 - k) | b >> k;
        half = (b >> (k - 1)) & 1;
        above = (b & ((uint64_t{1} << (k - 1)) - 1)) != 0;
      } else {
        const int s = k - 33;  // bit k-1 of F' is bit s of a; s <= 51
        f0 = a >> (s + 1);
        half = (a >> s) & 1;
        above = (a & ((uint64_t{1} << s) - 1)) != 0 || b != 0;
      }
      const bool odd = ((ip & pow10) ^ f0) & 1;
      fp = static_cast<uint32_t>(f0);
      if (half && (above || odd))
        fp++;
      if (fp == pow10) {
        ip++;
        fp = 0;
      }
    }
  }
  char* d = p;
  if (bits >> 63)
    *d++ = '-';
  if (ip <= 0xffffffffu) {
    d = put_u32(d, static_cast<uint32_t>(ip));
  } else {
    // Counted by comparisons: a loop of subtractions the compiler would
    // turn back into a division.
    uint32_t lead = 0;
    for (uint64_t t = 1000000000u; t <= 8000000000u; t += 1000000000u)
      lead += ip >= t;
    ip -= uint64_t{lead} * 1000000000u;
    *d++ = static_cast<char>('0' + lead);
    put_digits_n<9>(d, static_cast<uint32_t>(ip));
    d += 9;
  }
  if constexpr (P > 0) {
    *d++ = '.';
    put_digits_n<P>(d, fp);
    d += P;
  }
  return static_cast<size_t>(d - p);
}

inline size_t fixed_exact(char* p, double v, int prec)
{
  switch (prec) {
    case 0: return fixed_exact_p<0>(p, v);
    case 1: return fixed_exact_p<1>(p, v);
    case 2: return fixed_exact_p<2>(p, v);
    case 3: return fixed_exact_p<3>(p, v);
    case 4: return fixed_exact_p<4>(p, v);
    case 5: return fixed_exact_p<5>(p, v);
    case 6: return fixed_exact_p<6>(p, v);
    case 7: return fixed_exact_p<7>(p, v);
    case 8: return fixed_exact_p<8>(p, v);
    case 9: return fixed_exact_p<9>(p, v);
    default: return 0;
  }
}

// "%.<prec>f" into p of `room` bytes (room enough for the value); the
// largest double has 309 integer digits.
inline size_t fixed_text(char* p, size_t room, double v, int prec)
{
  size_t n = fixed_exact(p, v, prec);
  if (n == 0)
    n = static_cast<size_t>(std::to_chars(p, p + room, v, std::chars_format::fixed, prec).ptr - p);
  return n;
}

// A line whose length is bounded is written in one reserved stretch of the
// buffer: p = out_room(o, bound), then put_* calls that each return the
// next free byte, then out_end(o, p).
constexpr size_t FIXED_ROOM = 330;  // the longest "%.9f"

inline void out_end(out_t* o, char* p) { o->len = static_cast<size_t>(p - o->buf); }

template <size_t N>
inline char* put_lit(char* p, const char (&s)[N])
{
  std::memcpy(p, s, N - 1);
  return p + N - 1;
}

// "%.<prec>f", at most FIXED_ROOM bytes.
inline char* put_fixed(char* p, double v, int prec)
{
#ifdef TEXTOUT_PRINTF
  return p + std::snprintf(p, FIXED_ROOM, "%.*f", prec, v);
#else
  return p + fixed_text(p, FIXED_ROOM, v, prec);
#endif
}

inline void out_fixed(out_t* o, double v, int prec) { out_end(o, put_fixed(out_room(o, FIXED_ROOM), v, prec)); }

// "%d" at p (12 bytes of room): its length first, then the digits two at
// a time from the last pair.
inline char* put_int(char* p, int32_t v)
{
#ifdef TEXTOUT_PRINTF
  return p + std::snprintf(p, 12, "%d", static_cast<int>(v));
#else
  uint32_t u = static_cast<uint32_t>(v);
  if (v < 0) {
    *p++ = '-';
    u = 0u - u;
  }
  return put_u32(p, u);
#endif
}

// "%d", "%ld"
inline void out_int(out_t* o, long long v)
{
  char* p = out_room(o, 24);
#ifdef TEXTOUT_PRINTF
  o->len += static_cast<size_t>(std::snprintf(p, 24, "%lld", v));
#else
  if (v >= INT32_MIN && v <= INT32_MAX)
    o->len += static_cast<size_t>(put_int(p, static_cast<int32_t>(v)) - p);
  else
    o->len += static_cast<size_t>(std::to_chars(p, p + 24, v).ptr - p);
#endif
}

// "%x" at p (8 bytes of room): lowercase, no leading zeros.
inline char* put_hex(char* p, uint32_t v)
{
#ifdef TEXTOUT_PRINTF
  return p + std::snprintf(p, 9, "%x", static_cast<unsigned>(v));
#else
  int len = 1;
  while (len < 8 && v >> (4 * len))
    len++;
  for (int i = len - 1; i >= 0; i--, v >>= 4)
    p[i] = "0123456789abcdef"[v & 15];
  return p + len;
#endif
}

inline void out_hex(out_t* o, uint32_t v) { out_end(o, put_hex(out_room(o, 8), v)); }

// Up to `n` bytes of `s` at p, stopping early at a zero byte ("%.*s").
inline char* put_text(char* p, const char* s, size_t n)
{
  const void* z = std::memchr(s, 0, n);
  const size_t len = z ? static_cast<size_t>(static_cast<const char*>(z) - s) : n;
  std::memcpy(p, s, len);
  return p + len;
}

// printf, for the few lines that are written once per document.
inline void out_printf(out_t* o, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
inline void out_printf(out_t* o, const char* fmt, ...)
{
  char line[1024];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  if (n > 0)
    out_mem(o, line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
}

// "%.1f" of a function of a 16-bit value, formatted once per value: depths
// and temperatures repeat across millions of points. The text is exactly
// what out_fixed writes, because the same formatter made it; an entry is 8
// bytes, so a lookup touches one cache line.
struct fixed1_memo {
  struct entry {
    char txt[7];  // at most "-3276.8"
    uint8_t len;  // 0: not yet formatted
  } e[65536];
};

// Writes the memoised text at p (which has FIXED_ROOM bytes) and returns
// the next free byte.
template <double (*f)(int)>
inline char* put_fixed1_memo(char* p, fixed1_memo* m, int key, int v)
{
#ifdef TEXTOUT_PRINTF
  (void)m;
  (void)key;
  return put_fixed(p, f(v), 1);
#else
  fixed1_memo::entry& e = m->e[static_cast<unsigned>(key) & 0xffff];
  if (!e.len) {
    size_t n = fixed_text(p, FIXED_ROOM, f(v), 1);
    if (n > sizeof e.txt)  // does not fit an entry: never kept
      return p + n;
    std::memcpy(e.txt, p, n);
    e.len = static_cast<uint8_t>(n);
  }
  std::memcpy(p, e.txt, sizeof e.txt);
  return p + e.len;
#endif
}

#endif

