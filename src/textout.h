// Text output shared by both programs' writers: one large buffer in front
// of a file descriptor, and the one formatting path for numbers.
//
// Numbers are formatted with std::to_chars, which gives the same correctly
// rounded digits as printf's "%.Nf" and "%d" in the C locale, whatever
// locale the process runs in. Built with TEXTOUT_PRINTF, the same calls go
// through snprintf instead: the tests compare the two builds' documents.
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

// "%.<prec>f"; the largest double has 309 integer digits.
inline void out_fixed(out_t* o, double v, int prec)
{
  const size_t room = 320 + static_cast<size_t>(prec);
  char* p = out_room(o, room);
#ifdef TEXTOUT_PRINTF
  o->len += static_cast<size_t>(std::snprintf(p, room, "%.*f", prec, v));
#else
  o->len += static_cast<size_t>(std::to_chars(p, p + room, v, std::chars_format::fixed, prec).ptr - p);
#endif
}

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

// Length of the valid UTF-8 sequence of an XML character at s[0] (a byte
// of 0x80 or above), or 0 when the bytes are not one. Overlong forms,
// surrogates, code points above U+10FFFF and the non-characters U+FFFE
// and U+FFFF (which XML does not allow) are not valid here.
inline int xml_utf8_len(const unsigned char* s, size_t avail)
{
  unsigned c = s[0];
  int n = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
  if (n == 0 || static_cast<size_t>(n) > avail)
    return 0;
  unsigned cp = c & (0x7fu >> n);
  for (int i = 1; i < n; i++) {
    if ((s[i] & 0xc0) != 0x80)
      return 0;
    cp = cp << 6 | (s[i] & 0x3fu);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10ffff)) || (cp >= 0xd800 && cp <= 0xdfff) ||
      cp == 0xfffe || cp == 0xffff)
    return 0;
  return n;
}

// "%.1f" of a function of a 16-bit value, formatted once per value: depths
// and temperatures repeat across millions of points. The text is exactly
// what to_chars writes, because to_chars made it; an entry is 8 bytes, so
// a lookup touches one cache line.
struct fixed1_memo {
  struct entry {
    char txt[7];  // at most "-3276.8"
    uint8_t len;  // 0: not yet formatted
  } e[65536];
};

template <double (*f)(int)>
inline void out_fixed1_memo(out_t* o, fixed1_memo* m, int key, int v)
{
#ifdef TEXTOUT_PRINTF
  (void)m;
  (void)key;
  out_fixed(o, f(v), 1);
#else
  fixed1_memo::entry& e = m->e[static_cast<unsigned>(key) & 0xffff];
  if (!e.len) {
    char t[32];
    size_t n = static_cast<size_t>(std::to_chars(t, t + sizeof t, f(v), std::chars_format::fixed, 1).ptr - t);
    if (n > sizeof e.txt) {  // does not fit an entry: never kept
      out_mem(o, t, n);
      return;
    }
    std::memcpy(e.txt, t, n);
    e.len = static_cast<uint8_t>(n);
  }
  char* p = out_room(o, sizeof e.txt);
  std::memcpy(p, e.txt, sizeof e.txt);
  o->len += e.len;
#endif
}

#endif

