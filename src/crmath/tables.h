// SPDX-License-Identifier: MIT
// The tables of the functions at their table points (sin and cos of
// j / 128, 2^(j / 128), log and atan there, the fast paths' multipliers
// and coefficients), computed once, on first use, by slow series in
// double-double arithmetic (tables.cpp). How exact they are, and what the
// careful path's bounds take from that: careful_path.h.
#ifndef CRMATH_TABLES_H
#define CRMATH_TABLES_H

#include "double_double.h"

namespace crmath __attribute__((visibility("hidden"))) {

// The first index of the fast logarithm's table: round(128 m) for m in
// [sqrt(1/2), sqrt(2)) is 91 to 181.
constexpr int LOGR_J0 = 90;

// A table value's multiplier for exact products: x = x1 + x2 within 2^-79
// x, x1 of 26 bits (its product with 27 bits is exact), x2 the rest.
struct head {
  double x1, x2;
};

struct tables {
  dd sin128[202], cos128[202];  // sin and cos of j / 128, up to 201/128 < pi/2
  head sin1[202], cos1[202];    // the same as multipliers
  dd exp2_128[128];             // 2^(j / 128)
  head exp2_1[128];
  dd log64[48];                 // log(1 + (j - 20) / 64)
  dd atan128[129];              // atan(j / 128)
  // The fast atan's Taylor series at c = j / 128: its first coefficient
  // 1 / (1 + c^2) and the coefficients of d^2 to d^9.
  head atan_d1[129];
  double atan_dk[129][8];
  // The fast log's reciprocals r, 128 / j rounded to 26 bits, and -log r,
  // j from LOGR_J0.
  double logr_r[93];
  dd logr_l[93];
  dd inv[16];               // 1 / n
  dd c24, c120;             // 1/24, 1/120
};
// The tables, filled once, on first use (thread-safe: the GDAL plugin
// reads in threads), by fill_tables (tables.cpp). A plain object and a
// function of no arguments that cannot throw, not a static with a
// constructor in another file: so the fast paths compile as they do with
// the tables beside them (the tables' address a constant, nothing kept
// across the call, no unwinding path), which keeps their speed.
extern tables table_store;
void fill_tables() noexcept;
inline const tables& tab()
{
  [[maybe_unused]] static const bool filled = (fill_tables(), true);
  return table_store;
}

}  // namespace crmath

#endif
