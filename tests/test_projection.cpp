// SPDX-License-Identifier: MIT
// Geodesy: the raw position conversion, the Mercator inverse and legs.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "brinecast_writers.h"
#include "literal_merc.h"
#include "projection.h"

namespace {

TEST(Projection, EccentricityOfWgs84)
{
  // e^2 as WGS84 publishes it, not derived here from a and b; the
  // semi-minor axis given to 0.1 mm holds it to about 1.4e-11.
  EXPECT_NEAR(wgs84().e * wgs84().e, 0.00669437999014, 1e-10);
}

TEST(Projection, RawPositionsToDegrees)
{
  const ellipsoid_t el = wgs84();
  struct {
    int32_t north, east;
    double lat, lon;
  } cases[] = {
      {0, 0, 0.0, 0.0},
      {107170934, 0, 9.0058826, 0.0},
      {1000000000, 0, 64.0770580, 0.0},
      {-1000000000, 0, -64.0770580, 0.0},
      {0, 2147483647, 0.0, 180.0},
      {0, -2147483647 - 1, 0.0, -180.0000000838},
      {0, 1073741824, 0.0, 90.0000000419},
  };
  for (const auto& c : cases) {
    coord p = fsh_position(&el, c.north, c.east);
    EXPECT_NEAR(p.lat, c.lat, 5e-8) << c.north;
    EXPECT_NEAR(p.lon, c.lon, 5e-11) << c.east;
  }
}

TEST(Projection, IterationIsBitForBitThePlainForm)
{
  const ellipsoid_t el = wgs84();
  uint64_t s = 7;
  std::vector<int32_t> norths = {0, 1, -1, INT32_MAX, INT32_MIN, 107170934, -107170934, 1000000000};
  for (int i = 0; i < 200000; i++) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    norths.push_back(static_cast<int32_t>(s >> 32));
  }
  for (int32_t north : norths) {
    double north_m, lon;
    raycoord_norm(north, 0, &north_m, &lon);
    double a = phi_iterate_merc(&el, north_m), b = literal_phi_iterate_merc(&el, north_m);
    ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << north;
  }
}

TEST(Projection, ZeroNorthingIsTheEquatorExactly)
{
  const ellipsoid_t el = wgs84();
  // The first step gives pi/2 - 2 atan(exp(0)) = 0 exactly, the next step
  // from 0 gives 0 again and ends the loop: not a tiny nonzero latitude,
  // which would print as -0.0000000.
  EXPECT_EQ(phi_iterate_merc(&el, 0.0), 0.0);
  EXPECT_FALSE(std::signbit(phi_iterate_merc(&el, 0.0)));
}

TEST(Projection, NorthingAndItsInverseAgree)
{
  const ellipsoid_t el = wgs84();
  for (double lat_deg : {-80.0, -45.5, -1.0, 0.5, 30.0, 54.3233, 84.0}) {
    double phi_rad = lat_deg * 3.141592653589793 / 180;
    EXPECT_NEAR(phi_iterate_merc(&el, northing(&el, phi_rad)), phi_rad, 2e-8) << lat_deg;
  }
}

TEST(Projection, ExtremeRawNorthings)
{
  const ellipsoid_t el = wgs84();
  // The largest raw values reach about 85 degrees, the edge of the charts.
  for (int32_t north : {INT32_MAX, INT32_MIN}) {
    double north_m, lon;
    raycoord_norm(north, 0, &north_m, &lon);
    double phi = phi_iterate_merc(&el, north_m);
    EXPECT_NEAR(std::fabs(phi * 180 / 3.141592653589793), 85.08, 0.01) << north;
    EXPECT_NEAR(northing(&el, phi), north_m, 1.0) << north;
  }
}

TEST(Projection, Legs)
{
  struct {
    coord src, dst;
    double bearing, dist;
  } cases[] = {
      {{0, 0}, {0, 1}, 90, 1.0},
      {{0, 0}, {1, 0}, 0, 1.0},
      {{0, 0}, {-1, 0}, 180, 1.0},
      {{0, 0}, {0, -1}, 270, 1.0},
      {{60, 10}, {60, 11}, 90, 0.49999524},
      {{54.32, 10.14}, {54.32, 10.14}, 0, 0},
  };
  for (const auto& c : cases) {
    pcoord pc = coord_diff(&c.src, &c.dst);
    EXPECT_NEAR(pc.bearing, c.bearing, 1e-6) << c.dst.lat << "," << c.dst.lon;
    EXPECT_NEAR(pc.dist, c.dist, 1e-8) << c.dst.lat << "," << c.dst.lon;
  }
}

TEST(Projection, IdenticalPositionsGiveZeroNeverNan)
{
  // For these the cosine sum rounds to just above 1 without the clamp.
  for (double lat : {0.1, 12.345678, 45.0, 54.3233, 60.0, 89.9}) {
    coord p{lat, 10.1394};
    pcoord pc = coord_diff(&p, &p);
    EXPECT_EQ(pc.dist, 0.0) << lat;
    EXPECT_EQ(pc.bearing, 0.0) << lat;
  }
}

}  // namespace
