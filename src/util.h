// SPDX-License-Identifier: MIT
// Small helpers that the programs and the readers need: little-endian
// loads, the bounds test that guards them, and the text of a UTC time.
// (The programs' fatal report is fatal.h's, which no reader links.)
#ifndef UTIL_H
#define UTIL_H

#include <cstddef>
#include <cstdint>

// Little-endian loads. `p` must have the loaded bytes readable: callers
// check the range first with bytes_fit. Each byte is widened before it is
// shifted, so nothing here depends on the host's byte order.
inline uint8_t le_u8(const uint8_t* p) { return p[0]; }
inline uint16_t le_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t le_u32(const uint8_t* p)
{
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t le_u64(const uint8_t* p) { return static_cast<uint64_t>(le_u32(p)) | static_cast<uint64_t>(le_u32(p + 4)) << 32; }
inline int8_t le_i8(const uint8_t* p) { return static_cast<int8_t>(p[0]); }
inline int16_t le_i16(const uint8_t* p) { return static_cast<int16_t>(le_u16(p)); }
inline int32_t le_i32(const uint8_t* p) { return static_cast<int32_t>(le_u32(p)); }

// True when `n` bytes starting `off` bytes into a buffer of `len` bytes lie
// inside it. No sum is formed that could overflow, whatever the file says.
inline bool bytes_fit(int64_t off, int64_t n, int64_t len) { return off >= 0 && n >= 0 && off <= len && n <= len - off; }

// `t` seconds after 1970-01-01T00:00:00Z as "%Y-%m-%dT%H:%M:%SZ" in `buf`
// of capacity `len`. Returns the text's length; 0, with `buf` left as it
// was, when the time cannot be broken down or the text does not fit.
int utc_text(int64_t t, char* buf, size_t len);

#endif
