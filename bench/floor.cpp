// SPDX-License-Identifier: MIT
// The compute floor of a conversion: the Mercator iteration as first
// written, one point at a time with the C library's functions (glibc's
// sin, atan, exp and pow), for every point a document holds, plus writing
// that document's bytes. Reads the archive with the project's reader, then
// times the parts apart in CPU seconds; beside the floor, the same literal
// iteration on the correctly rounded functions and the program's own
// conversion (fsh_positions, in lanes).
//   floor ARCHIVE DOCUMENT
// For keelread, whose points need no iteration, the floor is the
// formatting of every number and time text its documents hold:
//   floor --adm TRACK.ADM
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../tests/unit/literal_merc.h"
#include "admfunc.h"
#include "brinecast_writers.h"


// CPU seconds of this process.
static double cpu_s()
{
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// The iteration of literal_merc.h with the C library's functions.
static double glibc_phi_iterate_merc(const ellipsoid_t* el, double N)
{
  double phi = 0, phi0 = 3.141592653589793;
  for (int i = 0; std::fabs(phi - phi0) > 1.5e-8 && i < 32; i++) {
    phi0 = phi;
    double esin = el->e * std::sin(phi0);
    phi = 1.5707963267948966 - 2 * std::atan(std::exp(-N / el->a) * std::pow((1 - esin) / (1 + esin), el->e / 2));
  }
  return phi;
}

// Formats what keelread's CSV lines hold for every point (a time text and
// four fixed-point numbers) into a buffer in front of /dev/null.
static int adm_floor(const char* path)
{
  int fd = open(path, O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0)
    return 2;
  void* map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  adm_view_t v;
  if (map == MAP_FAILED || !adm_read(static_cast<const uint8_t*>(map), static_cast<uint64_t>(st.st_size), &v))
    return 2;
  static char buf[OUT_BUF_SIZE];
  out_t out{open("/dev/null", O_WRONLY), 0, 0, buf};
  double t0 = cpu_s();
  for (uint32_t i = 0; i < v.pt_cnt; i++) {
    adm_track_point_t tp = adm_point(&v, i);
    char ts[64];
    adm_point_time(&tp, ts, sizeof ts);
    out_str(&out, ts);
    out_fixed(&out, adm_point_lat(&tp), 4);
    out_fixed(&out, adm_point_lon(&tp), 4);
    out_fixed(&out, adm_point_depth(&tp) / 100, 1);
    out_fixed(&out, adm_point_tempr(&tp), 1);
  }
  out_flush(&out);
  double t1 = cpu_s();
  std::printf("points %u format_s %.6f\n", v.pt_cnt, t1 - t0);
  return 0;
}

int main(int argc, char** argv)
{
  if (argc == 3 && std::string(argv[1]) == "--adm")
    return adm_floor(argv[2]);
  if (argc != 3) {
    std::fprintf(stderr, "usage: floor ARCHIVE DOCUMENT\n");
    return 2;
  }
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0)
    return 2;
  fsh_archive_t a;
  fsh_failure_t fail;
  if (!fsh_archive_read_fd(fd, &a, &fail, nullptr))
    return 2;
  const fsh_block_t* blk = a.blk;
  const track_t* trk = a.trk;
  const route21_t* rte = a.rte;
  int rte_cnt = a.rte_cnt, trk_cnt = a.trk_cnt;

  // Every position a document writes.
  std::vector<std::pair<int32_t, int32_t>> pos;
  uint64_t g;
  fsh_wpt_data_t w;
  for (const fsh_block_t* b = blk; (b = fsh_next_wpt(b, &g, &w, nullptr)); b++)
    pos.push_back({w.north, w.east});
  for (int r = 0; r < rte_cnt; r++)
    for (fsh_rwpt_iter it = fsh_route_wpts(&rte[r]); fsh_route_wpt_next(&it, &g, &w);)
      pos.push_back({w.north, w.east});
  for (int t = 0; t < trk_cnt; t++)
    for (int k = 0; k < trk[t].mta.guid_cnt; k++)
      for (int i = 0; i < trk[t].tseg[k].pt_cnt; i++) {
        fsh_track_point_t p = fsh_track_point(&trk[t].tseg[k], i);
        if (fsh_point_written(&p))
          pos.push_back({p.north, p.east});
      }

  const ellipsoid_t el = wgs84();
  // The floor: the iteration as first written with glibc's functions, for
  // every point; then the same on crmath's; then the program's conversion.
  double t0 = cpu_s();
  double sum0 = 0;
  for (auto [n, e] : pos) {
    double north_m, lon;
    raycoord_norm(n, e, &north_m, &lon);
    sum0 += glibc_phi_iterate_merc(&el, north_m) * 180 / 3.141592653589793 + lon;
  }
  double t1 = cpu_s();
  double sum = 0;
  for (auto [n, e] : pos) {
    double north_m, lon;
    raycoord_norm(n, e, &north_m, &lon);
    double lat = literal_phi_iterate_merc(&el, north_m) * 180 / 3.141592653589793;
    sum += lat + lon;
  }
  double t1a = cpu_s();
  double sum2 = 0;
  std::vector<fsh_raw_pos> raw(pos.size());
  for (size_t i = 0; i < pos.size(); i++)
    raw[i] = {pos[i].first, pos[i].second};
  std::vector<coord> conv(pos.size());
  fsh_positions(&el, raw.data(), conv.data(), static_cast<int>(raw.size()));
  for (const coord& c : conv)
    sum2 += c.lat + c.lon;
  double t1b = cpu_s();

  // The document's bytes, written as the program writes them.
  FILE* f = std::fopen(argv[2], "rb");
  std::vector<char> doc;
  char buf[1 << 16];
  for (size_t n; f && (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
    doc.insert(doc.end(), buf, buf + n);
  int null = open("/dev/null", O_WRONLY);
  double t2 = cpu_s();
  for (size_t off = 0; off < doc.size(); off += 1 << 20)
    if (write(null, doc.data() + off, std::min<size_t>(1 << 20, doc.size() - off)) < 0)
      return 2;
  double t3 = cpu_s();
  // Both sums are the same when both give the same positions.
  if (sum != sum2)
    std::fprintf(stderr, "floor: the two conversions differ\n");
  std::printf("points %zu mercator_s %.6f write_s %.6f crmath_literal_s %.6f program_mercator_s %.6f same %d glibc_sum %.3f\n",
              pos.size(), t1 - t0, t3 - t2, t1a - t1, t1b - t1a, sum == sum2, sum0);
  return 0;
}
