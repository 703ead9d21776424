// Text output helpers shared by both programs' writers. Numbers are
// formatted with std::to_chars, which gives the same correctly rounded
// digits as printf's "%.Nf" and "%d" in the C locale, whatever locale the
// process runs in; text goes to the stream without the stdio lock.
#ifndef TEXTOUT_H
#define TEXTOUT_H

#include <charconv>
#include <cstdio>
#include <cstring>

// A string literal, without measuring it at run time.
template <size_t N>
inline void out_lit(FILE* f, const char (&s)[N])
{
  fwrite_unlocked(s, 1, N - 1, f);
}

inline void out_str(FILE* f, const char* s) { fputs_unlocked(s, f); }

// Up to `n` bytes of `s`, stopping early at a zero byte ("%.*s").
inline void out_text(FILE* f, const char* s, size_t n)
{
  const void* z = std::memchr(s, 0, n);
  fwrite_unlocked(s, 1, z ? static_cast<size_t>(static_cast<const char*>(z) - s) : n, f);
}

// "%.<prec>f"
inline void out_fixed(FILE* f, double v, int prec)
{
  char b[400];  // the largest double has 309 integer digits
  auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, prec);
  fwrite_unlocked(b, 1, static_cast<size_t>(r.ptr - b), f);
}

// "%d" and "%ld"
inline void out_int(FILE* f, long long v)
{
  char b[24];
  auto r = std::to_chars(b, b + sizeof b, v);
  fwrite_unlocked(b, 1, static_cast<size_t>(r.ptr - b), f);
}

#endif
