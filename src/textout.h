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

// "%.<prec>f" of v into p, exactly as printf writes it, for 0 <= prec <= 9
// and |v| < 2^33 (magnitudes down to 2^-75, and zero); returns the length
// written (at most 1 + 11 + 1 + 9 bytes), or 0 for any other value (NaN,
// infinities, larger or tinier magnitudes, subnormals), which the caller
// hands to std::to_chars.
//
// Why it is exact. A finite double is v = (-1)^s * m * 2^e with integer
// m < 2^53; here e = -k with 20 <= k <= 127 (|v| < 2^33 and m >= 2^52 give
// k >= 20; k > 127 is refused). printf's "%.pf" prints the integer q
// nearest to the exact value |v| * 10^p, ties to even, as q / 10^p, with
// the sign of v. That value is N / 2^k with N = m * 10^p; N < 2^53 * 10^9
// < 2^83 fits unsigned 128-bit arithmetic without rounding. So
// q0 = N >> k is floor(|v| * 10^p) exactly and r = N mod 2^k the exact
// remainder: r > 2^(k-1) lies above the half, r == 2^(k-1) is an exact
// tie (rounded to the even q), r below it rounds down; no step rounds.
// Then q <= |v| * 10^p + 1 < 2^33 * 10^9 + 1 < 2^63 fits 64 bits, and its
// integer and fraction digits are q / 10^p and q % 10^p, the latter
// written with p digits, leading zeros included. A value that rounds to
// zero keeps its sign ("-0.0"), as printf's does.
// "00" to "99": numbers are written two digits at a time.
inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

template <int P>
inline size_t fixed_exact_p(char* p, double v)
{
  static_assert(P >= 0 && P <= 9);
  constexpr uint64_t pow10 = [] {
    uint64_t x = 1;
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
  uint64_t q = 0;
  if (bexp != 0) {
    const int k = 1075 - static_cast<int>(bexp);  // v = m * 2^-k
    if (k > 127)
      return 0;
    const unsigned __int128 n = static_cast<unsigned __int128>(frac | uint64_t{1} << 52) * pow10;
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (k - 1);
    const unsigned __int128 r = n & ((half << 1) - 1);
    q = static_cast<uint64_t>(n >> k);
    if (r > half || (r == half && (q & 1)))
      q++;
  }
  char* d = p;
  if (bits >> 63)
    *d++ = '-';
  // Divisions by constants: the compiler turns them into multiplications.
  uint64_t ip = q / pow10, fp = q % pow10;
  char tmp[12];
  int n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + ip % 10);
    ip /= 10;
  } while (ip);
  while (n)
    *d++ = tmp[--n];
  if constexpr (P > 0) {
    // Two digits at a time, from the last pair to the first.
    const char* pairs = digit_pairs;
    *d++ = '.';
    int i = P;
    for (; i >= 2; i -= 2) {
      std::memcpy(d + i - 2, pairs + 2 * (fp % 100), 2);
      fp /= 100;
    }
    if (i)
      d[0] = static_cast<char>('0' + fp);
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

// "%d", "%ld"
inline void out_int(out_t* o, long long v)
{
  char* p = out_room(o, 24);
#ifdef TEXTOUT_PRINTF
  o->len += static_cast<size_t>(std::snprintf(p, 24, "%lld", v));
#else
  o->len += static_cast<size_t>(std::to_chars(p, p + 24, v).ptr - p);
#endif
}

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
  static constexpr uint32_t pow10[9] = {10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
  int len = 1;
  while (len < 10 && u >= pow10[len - 1])
    len++;
  char* d = p + len;
  while (u >= 100) {
    d -= 2;
    std::memcpy(d, digit_pairs + 2 * (u % 100), 2);
    u /= 100;
  }
  if (u >= 10)
    std::memcpy(d - 2, digit_pairs + 2 * u, 2);
  else
    d[-1] = static_cast<char>('0' + u);
  return p + len;
#endif
}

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

