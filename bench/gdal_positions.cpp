// SPDX-License-Identifier: MIT
// The part of reading an archive's track points that no reader of them can
// skip: reading and decoding the archive with the project's reader, and
// converting every written point's stored position to degrees, a
// segment's points in runs through fsh_positions, as the RL90FSH driver
// and the programs do. Prints the count, the CPU seconds and a sum of the
// longitudes.
//   gdal_positions ARCHIVE
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

#include "fshfunc.h"
#include "fshunits.h"


int main(int argc, char** argv)
{
  if (argc != 2)
    return 2;
  timespec t0, t1;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  fsh_archive_t a{};
  fsh_failure_t fail;
  if (!fsh_archive_read_mem(file.data(), file.size(), &a, &fail, nullptr))
    return 1;
  const ellipsoid_t el = wgs84();
  long n = 0;
  double sum = 0;
  // A segment's written points in runs, through the batched conversion, as
  // the driver converts them.
  fsh_raw_pos raw[FSH_POS_RUN];
  coord c[FSH_POS_RUN];
  for (int t = 0; t < a.trk_cnt; t++)
    for (int k = 0; k < a.trk[t].mta.guid_cnt; k++) {
      const track_segment_t* seg = &a.trk[t].tseg[k];
      for (int i = 0; i < seg->pt_cnt;) {
        int m = 0;
        for (; i < seg->pt_cnt && m < FSH_POS_RUN; i++) {
          fsh_track_point_t p = fsh_track_point(seg, i);
          if (fsh_point_written(&p))
            raw[m++] = {p.north, p.east};
        }
        fsh_positions(&el, raw, c, m);
        for (int j = 0; j < m; j++)
          sum += c[j].lon;
        n += m;
      }
    }
  fsh_archive_free(&a);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
  std::printf("%ld %.6f %.1f\n", n, static_cast<double>(t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9, sum);
  return 0;
}
