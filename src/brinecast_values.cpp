// SPDX-License-Identifier: MIT
// The memoised "%.1f" texts of the depths and temperatures that repeat from
// point to point.
#include "brinecast_writers.h"

static double celsius(int tempr) { return fsh_celsius(static_cast<unsigned>(tempr)); }
static double metres(int depth) { return fsh_depth_m(depth); }
static double elevation(int depth) { return fsh_elevation(depth); }

static fixed1_memo celsius_memo, metres_memo, elevation_memo;

char* put_celsius(char* p, uint16_t tempr) { return put_fixed1_memo<celsius>(p, &celsius_memo, tempr, tempr); }

// Track point depths are 16-bit; waypoint depths may lie outside that.
template <double (*f)(int)>
static char* put_depth(char* p, fixed1_memo* memo, int32_t depth)
{
  if (depth >= INT16_MIN && depth <= INT16_MAX)
    return put_fixed1_memo<f>(p, memo, depth, depth);
  return put_fixed(p, f(depth), 1);
}

char* put_depth_m(char* p, int32_t depth) { return put_depth<metres>(p, &metres_memo, depth); }
char* put_depth_ele(char* p, int32_t depth) { return put_depth<elevation>(p, &elevation_memo, depth); }

void out_celsius(out_t* out, uint16_t tempr) { out_end(out, put_celsius(out_room(out, FIXED_ROOM), tempr)); }
void out_depth_m(out_t* out, int32_t depth) { out_end(out, put_depth_m(out_room(out, FIXED_ROOM), depth)); }
void out_depth_ele(out_t* out, int32_t depth) { out_end(out, put_depth_ele(out_room(out, FIXED_ROOM), depth)); }
