// SPDX-License-Identifier: MIT
// Position conversion of the archive's records.
#include "fshunits.h"

// The northing is stored in units of 1/107.1709342 m, the longitude as a
// fraction of 180 degrees scaled to the full signed 32-bit range.
void raycoord_norm(int32_t lat0, int32_t lon0, double* lat, double* lon)
{
  *lat = lat0 / 107.1709342;
  *lon = lon0 / 2147483647.0 * 180;
}

void fsh_positions(const ellipsoid_t* el, const fsh_raw_pos* raw, coord* c, int n)
{
  constexpr int RUN = FSH_POS_RUN;
  for (int base = 0; base < n; base += RUN) {
    const int m = n - base < RUN ? n - base : RUN;
    double north_m[RUN], phi[RUN];
    for (int i = 0; i < m; i++)
      raycoord_norm(raw[base + i].north, raw[base + i].east, &north_m[i], &c[base + i].lon);
    phi_iterate_merc_n(el, north_m, phi, m);
    for (int i = 0; i < m; i++)
      c[base + i].lat = phi[i] * 180 / 3.141592653589793;
  }
}

coord fsh_position(const ellipsoid_t* el, int32_t north, int32_t east)
{
  const fsh_raw_pos raw{north, east};
  coord c;
  fsh_positions(el, &raw, &c, 1);
  return c;
}
