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

TEST(Projection, LanesAreBitForBitThePlainForm)
{
  // Runs of every length up to a few lanes past the stack's run, from
  // northings that converge in different numbers of steps side by side
  // (the equator in one step, high latitudes in many, the extremes at the
  // cap): each position is the plain iteration's, bit for bit, and so is
  // each leg of a walk the leg as written, whatever run it falls in.
  const ellipsoid_t el = wgs84();
  uint64_t s = 11;
  std::vector<fsh_raw_pos> raw;
  for (int i = 0; i < 2 * FSH_POS_RUN + 7; i++) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    int32_t north = i % 5 == 0 ? 0 : i % 7 == 0 ? INT32_MAX : static_cast<int32_t>(s >> 32);
    raw.push_back({north, static_cast<int32_t>(s >> 7)});
  }
  for (int n : {1, 2, 3, 4, 5, 9, FSH_POS_RUN, FSH_POS_RUN + 1, static_cast<int>(raw.size())}) {
    std::vector<coord> c(static_cast<size_t>(n));
    fsh_positions(&el, raw.data(), c.data(), n);
    for (int i = 0; i < n; i++) {
      double north_m, lon;
      raycoord_norm(raw[i].north, raw[i].east, &north_m, &lon);
      double lat = literal_phi_iterate_merc(&el, north_m) * 180 / 3.141592653589793;
      ASSERT_EQ(std::memcmp(&c[i].lat, &lat, sizeof lat), 0) << n << " " << i;
      ASSERT_EQ(std::memcmp(&c[i].lon, &lon, sizeof lon), 0) << n << " " << i;
    }
    // The walk in runs of 3 (a run's first leg starts at the last
    // position of the run before).
    leg_walk w;
    std::vector<pcoord> legs(static_cast<size_t>(n));
    for (int at = 0; at < n; at += 3)
      coord_legs(&w, &c[at], &legs[at], std::min(3, n - at));
    for (int i = 1; i < n; i++) {
      const coord &a = c[i - 1], &b = c[i];
      constexpr double D = 0.017453292519943295;
      double bearing = cr_atan2(cr_cos((a.lat + b.lat) / 2 * D) * (b.lon - a.lon), b.lat - a.lat) / D;
      if (bearing < 0)
        bearing += 360;
      double cs = cr_sin(a.lat * D) * cr_sin(b.lat * D) + cr_cos(a.lat * D) * cr_cos(b.lat * D) * cr_cos((b.lon - a.lon) * D);
      double dist = cr_acos(cs > 1 ? 1 : cs < -1 ? -1 : cs) / D;
      if (a.lat == b.lat && a.lon == b.lon)
        bearing = dist = 0;  // one place twice: no leg
      ASSERT_EQ(std::memcmp(&legs[i].bearing, &bearing, sizeof bearing), 0) << n << " " << i;
      ASSERT_EQ(std::memcmp(&legs[i].dist, &dist, sizeof dist), 0) << n << " " << i;
    }
    EXPECT_EQ(legs[0].bearing, 0.0);
    EXPECT_EQ(legs[0].dist, 0.0);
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
  // For about one latitude in seven it rounds to one unit below 1, which
  // acos makes 0.1 m: a record's position logged twice (the first from
  // the card, 57.89128804 N), and a sweep of latitudes, each leg of a walk
  // that stays in one place.
  const ellipsoid_t el = wgs84();
  const fsh_raw_pos anchored = {847538868, -385968472};
  coord c;
  fsh_positions(&el, &anchored, &c, 1);
  std::vector<coord> walk = {c, c, c};
  for (int k = 0; k < 2000; k++)
  {
    const coord p{-89.9 + k * 0.0899, 10.1394 + k};
    walk.push_back(p);
    walk.push_back(p);
  }
  leg_walk w;
  std::vector<pcoord> legs(walk.size());
  coord_legs(&w, walk.data(), legs.data(), static_cast<int>(walk.size()));
  int below_one = 0;
  for (size_t i = 1; i < walk.size(); i++) {
    if (walk[i].lat != walk[i - 1].lat || walk[i].lon != walk[i - 1].lon)
      continue;
    constexpr double D = 0.017453292519943295;
    const double sl = cr_sin(walk[i].lat * D), cl = cr_cos(walk[i].lat * D);
    below_one += sl * sl + cl * cl * cr_cos(0) < 1;
    EXPECT_EQ(legs[i].dist, 0.0) << walk[i].lat;
    EXPECT_EQ(legs[i].bearing, 0.0) << walk[i].lat;
  }
  EXPECT_GT(below_one, 100);  // the sweep holds the case it is for
}

TEST(Projection, NearlyAntipodalLegsGiveHalfACircleNeverNan)
{
  // Raw positions on opposite sides of the earth (a northing and its
  // negative, eastings 0 and 2^31 - 1): for these the cosine sum rounds
  // to just below -1, where acos is undefined. Such a leg is half a great
  // circle, 180 degrees (20001600 m in the listing), in either direction
  // and within one walk as from one position to the next.
  const ellipsoid_t el = wgs84();
  for (int32_t north : {151318097, 618327, 109704}) {
    const coord a = fsh_position(&el, north, 0), b = fsh_position(&el, -north, 2147483647);
    for (const auto& [src, dst] : {std::pair{a, b}, std::pair{b, a}}) {
      pcoord pc = coord_diff(&src, &dst);
      EXPECT_FALSE(std::isnan(pc.dist)) << north;
      EXPECT_NEAR(pc.dist, 180.0, 1e-6) << north;
    }
    const coord walk[] = {a, b, a, b};
    pcoord legs[4];
    leg_walk w;
    coord_legs(&w, walk, legs, 4);
    for (int i = 1; i < 4; i++)
      EXPECT_NEAR(legs[i].dist, 180.0, 1e-6) << north << " leg " << i;
  }
}

}  // namespace
