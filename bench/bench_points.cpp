// SPDX-License-Identifier: MIT
// Per-point costs of the conversion: the Mercator iteration that every
// written point needs, number formatting, and each writer's output of one
// point, to /dev/null.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "brinecast_writers.h"
#include "keelread_writers.h"
#include "textout.h"


namespace {

// Raw northings across the charts (about -70 to 70 degrees).
std::vector<int32_t> northings(size_t n)
{
  std::vector<int32_t> v(n);
  uint64_t s = 1;
  for (int32_t& x : v) {
    // Unsigned wraparound is the generator's modulus, and the fixed seed gives each benchmark the
    // same inputs on each run.
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    // The shift keeps the top 31 bits, so the value is nonnegative, the remainder stays within 0
    // to 1099999999, and the sums fit int32_t.
    x = static_cast<int32_t>(static_cast<int64_t>(s >> 33) % 1100000000) - 550000000 + 500000000;
  }
  return v;
}

void BM_MercatorIteration(benchmark::State& st)
{
  const ellipsoid_t el = wgs84();
  auto v = northings(4096);
  size_t i = 0;
  for (auto _ : st) {
    double north_m, lon;
    // The table size is a power of two, so the mask wraps the index: 4096 & 4095 is 0. This
    // conversion is inside the timed loop and counts towards the result.
    raycoord_norm(v[i++ & 4095], 0, &north_m, &lon);
    benchmark::DoNotOptimize(phi_iterate_merc(&el, north_m));
  }
}
BENCHMARK(BM_MercatorIteration);

void BM_FixedToChars(benchmark::State& st)
{
  const int prec = static_cast<int>(st.range(0));
  auto v = northings(4096);
  char buf[64];
  size_t i = 0;
  for (auto _ : st) {
    // The division gives values with up to seven decimals: 123456789 becomes 12.3456789, printed
    // as 12.3 at precision 1.
    double x = v[i++ & 4095] / 1e7;
    benchmark::DoNotOptimize(std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, prec));
  }
}
BENCHMARK(BM_FixedToChars)->Arg(1)->Arg(7)->Arg(8);

// The project's exact formatter, which the writers use.
void BM_FixedExact(benchmark::State& st)
{
  const int prec = static_cast<int>(st.range(0));
  auto v = northings(4096);
  char buf[64];
  size_t i = 0;
  for (auto _ : st) {
    double x = v[i++ & 4095] / 1e7;
    benchmark::DoNotOptimize(fixed_exact(buf, x, prec));
    // Makes the compiler assume that buf is read, so the stores of the digits cannot be dropped.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FixedExact)->Arg(1)->Arg(7)->Arg(8);

void BM_FixedPrintf(benchmark::State& st)
{
  auto v = northings(4096);
  char buf[64];
  size_t i = 0;
  for (auto _ : st) {
    double x = v[i++ & 4095] / 1e7;
    benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%.8f", x));
  }
}
BENCHMARK(BM_FixedPrintf);

// A track of 4680 points in one segment, as a full segment block holds.
struct one_track {
  std::vector<uint8_t> data;
  uint8_t guids[8] = {1, 0, 0, 0, 0, 0, 0, 0};  // the meta's one segment GUID
  fsh_block_t block{};
  track_t trk{};
  track_segment_t seg{};
  // Wires the structures to this object's own members. A copy would still point into the original,
  // so the object must stay where it was built.
  one_track()
  {
    auto v = northings(4680);
    // 8 + 14 * 4680 is 65528, which fits the uint16_t length set below; one more point would give
    // 65542 and be truncated.
    data.resize(8 + 14 * v.size());
    for (size_t i = 0; i < v.size(); i++) {
      uint8_t* p = &data[8 + 14 * i];
      int32_t east = static_cast<int32_t>(120000000 + 1000 * i);
      // Points are 14 bytes apart, so their integers may be unaligned; memcpy avoids a misaligned
      // store.
      std::memcpy(p, &v[i], 4);
      std::memcpy(p + 4, &east, 4);
      p[8] = 0x80, p[9] = 0x70, p[10] = static_cast<uint8_t>(i), p[11] = 0x01, p[12] = 0, p[13] = 0;
    }
    block = {{1, static_cast<uint16_t>(data.size()), FSH_BLK_TSEG, 0, 0}, data.data()};
    seg = {&block.hdr, static_cast<int>(v.size())};
    trk.bhdr = &block.hdr;
    // Nine letters, six written zeros and the literal's own terminator make exactly the 16 bytes
    // copied.
    std::memcpy(trk.mta.name, "Benchmark\0\0\0\0\0\0", 16);
    trk.mta.guid_cnt = 1;
    trk.mta.guid = guids;
    trk.tseg = &seg;
  }
};

// A document of the one track (OSM: its nodes and its way).
template <void (*writer)(out_t*, const fsh_archive_t*, const ellipsoid_t*)>
void track_points(benchmark::State& st)
{
  const ellipsoid_t el = wgs84();
  one_track t;
  fsh_archive_t a{nullptr, 0, nullptr, 0, &t.trk, 1, nullptr};
  static char buf[OUT_BUF_SIZE];
  static out_t out{-1, 0, 0, buf};
  // The library may call this function several times, and each call closes its descriptor at the
  // end, so each opens a new one for the static out.
  out.fd = open("/dev/null", O_WRONLY);
  for (auto _ : st)
    writer(&out, &a, &el);
  // One iteration writes a whole document, so items are iterations times points; the per-point
  // rate includes the document's fixed parts.
  st.SetItemsProcessed(st.iterations() * t.seg.pt_cnt);
  // Buffered output has to go out before its descriptor is closed.
  out_flush(&out);
  close(out.fd);
}

// keelread's point writers.
void adm_csv(out_t* out, const adm_track_point_t* tp) { adm_csv_point(out, tp); }
void adm_osm(out_t* out, const adm_track_point_t* tp) { adm_osm_node(out, tp, -1); }

template <void (*writer)(out_t*, const adm_track_point_t*)>
void adm_points(benchmark::State& st)
{
  static char buf[OUT_BUF_SIZE];
  static out_t out{-1, 0, 0, buf};
  out.fd = open("/dev/null", O_WRONLY);
  std::vector<adm_track_point_t> pts(4096);
  // Each varying field has its own step, so successive calls format different digits.
  for (size_t i = 0; i < pts.size(); i++)
    pts[i] = {static_cast<int32_t>(650000000 + 37 * i), static_cast<int32_t>(120000000 + 41 * i),
              static_cast<int32_t>(1100000000 + i), static_cast<int32_t>(1070022170 + 331 * i), 0,
              static_cast<int32_t>(190000000 + 7 * i)};
  size_t i = 0;
  for (auto _ : st)
    writer(&out, &pts[i++ & 4095]);
  // Here an iteration is a single point, unlike in track_points.
  st.SetItemsProcessed(st.iterations());
  out_flush(&out);
  close(out.fd);
}

BENCHMARK(track_points<write_gpx>)->Name("BM_GpxTrackPoints");
BENCHMARK(track_points<write_osm>)->Name("BM_OsmTrackPoints");
BENCHMARK(track_points<write_csv>)->Name("BM_CsvTrackPoints");
BENCHMARK(adm_points<adm_csv>)->Name("BM_AdmCsvPoints");
BENCHMARK(adm_points<adm_osm>)->Name("BM_AdmOsmPoints");

}  // namespace

BENCHMARK_MAIN();
