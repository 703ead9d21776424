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

coord fsh_position(const ellipsoid_t* el, int32_t north, int32_t east)
{
  coord c;
  double north_m;
  raycoord_norm(north, east, &north_m, &c.lon);
  c.lat = phi_iterate_merc(el, north_m) * 180 / 3.141592653589793;
  return c;
}
