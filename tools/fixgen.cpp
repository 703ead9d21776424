// SPDX-License-Identifier: MIT
// fixgen: writes test inputs (ARCHIVE.FSH archives and ADM track files)
// from readable descriptions, so that no test carries an opaque binary.
//
//   fixgen [-s] DESCRIPTION OUTPUT     (-s: the last FLOB is not filled)
//
// A description is a list of lines; "#" starts a comment. Each line is a
// directive followed by key=value settings (values may be numbers in
// decimal or 0x hex, GUIDs a-b-c-d, or "quoted text" with \xNN, \n, \t,
// \0, \" and \\ escapes). Counts and lengths that are left out are filled
// in from what follows; giving them explicitly lets a test lie.
//
// Archives:
//   archive [flobs=N|auto] [magic="..."] [a= b= c= d= e=]   archive header
//                           (auto: the number of FLOBs written)
//   flob [h=N] [f= g=] [magic="..."] [fill=0xff]       starts the next FLOB at
//                           28 + n * 65536; the rest of the FLOB before is
//                           filled (default 0xff, as erased flash reads)
//   block type=T guid=G [len=N] [unknown=N]            a block; data follows
//   wpt guid=G [record_guid=G] <waypoint fields>       a whole waypoint block
//   tmeta guid=G segs=G,G,... [guid_cnt=N] name="..." [length= tempr_start=
//         depth_start= tempr_end= depth_end= north_start= ...]
//   tseg guid=G [cnt=N] [a= b=]                        a segment block; then
//   pt north= east= | pos=LAT,LON  [tempr= depth= c=]  its points
//   route guid=G name="..." cmt="..." guids=G,G,... [guid_cnt=N] [a= b=]
//   hdr2 [lat0= lon0= lat1= lon1= a= c=] [d=HEX]
//   rpt [a= b= c= d= sym=]                             one route point entry
//   hdr3 [wpt_cnt=N] [a=]
//   rwpt guid=G [lat= lon=] <waypoint fields>          one route waypoint
//   u8/i8/u16/i16/u32/i32/u64 V...   hex HEX...   text "..."   zeros N
//                                                      raw data of a block
//   cut [at=N | back=N]       ends the file here, at offset N, or N bytes
//                             before the current position
//   repeat N LINE             any directive line, N times
//   generate [waypoints=N] [tracks=N segments=N points=N] [routes=N
//            route_wpts=N] [seed=N] [origin=LAT,LON] [values=raw]
//                             a realistic archive of that size: a random
//                             walk with depths and temperatures, some
//                             points skipped, names with markup and UTF-8
//                             (values=raw: stored values over their whole
//                             range instead);
//                             new FLOBs are started as the blocks need them;
//                             fixgen prints how many of each it wrote
//                             (track points: those that are not skipped)
// Waypoint fields: north= east= (raw) or pos=LAT,LON (degrees), sym=,
// tempr=, depth=, date=, tod=, name="...", cmt="...", [name_len= cmt_len=].
//
// ADM track files (header, header descriptor table, data descriptor table,
// header data area, points, in this order unless offsets are given):
//   adm [start_hdr_tbl= hdr_tbl_entries= start_data_desc_tbl=
//        data_desc_tbl_entries= start_hdr= hl= len= a= b= c= d= len1= e=]
//       [first_point=N]       where the points go (default: after the
//                             header data area)
//   field type=T (text="..." | int=N | int=points | hex=HEX) [size=N]
//                             a header descriptor and its data; int=points
//                             is the offset of the first point; an int
//                             takes size bytes (default 4), a text or hex
//                             exactly its own, whatever size= says
//   ddesc type=T size=N [a=N] a data descriptor
//   point (lat= lon= | pos=LAT,LON) [ts=N | time=ISO] [depth=N | depth_m=X
//         | depth=none] [tempr=N | tempr=none] [d=N]
//   points N [seed=S]         N points of random raw values
//   cut [at=N | back=N]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "fixgen_adm.h"
#include "fixgen_archive.h"
#include "fixgen_words.h"

int main(int argc, char** argv)
{
  // -s: leave the last FLOB of an archive as short as its blocks, instead
  // of filling it to its 64 KiB (small seeds for the fuzzer).
  bool short_flob = argc == 4 && std::strcmp(argv[1], "-s") == 0;
  if (short_flob) {
    argv++;
    argc--;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: fixgen [-s] DESCRIPTION OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::perror(argv[1]);
    return 2;
  }
  archive_builder fsh;
  fsh.short_flob = short_flob;
  adm_builder adm;
  enum { NONE, FSH, ADM } kind = NONE;
  std::string text;
  while (std::getline(in, text)) {
    lineno++;
    args a = parse_line(text);
    if (a.directive.empty())
      continue;
    // "repeat N LINE" is LINE, N times.
    int64_t times = 1;
    if (a.directive == "repeat") {
      size_t p = text.find("repeat") + 6;
      std::string rest = text.substr(p);
      size_t sp = rest.find_first_not_of(" \t");
      size_t end = rest.find_first_of(" \t", sp);
      if (sp == std::string::npos || end == std::string::npos)
        die(lineno, "repeat N LINE");
      times = num(rest.substr(sp, end - sp));
      a = parse_line(rest.substr(end));
    }
    if (kind == NONE)
      kind = a.directive == "adm" ? ADM : FSH;
    for (int64_t i = 0; i < times; i++) {
      if (kind == ADM)
        adm.line(a);
      else
        fsh.line(a);
    }
  }
  std::vector<uint8_t> bytes;
  if (kind == ADM)
    bytes = adm.build();
  else {
    fsh.finish();
    bytes = fsh.im.b;
    if (fsh.im.end != SIZE_MAX)
      bytes.resize(std::min(bytes.size(), fsh.im.end));
    if (fsh.generated)
      std::printf("waypoints=%lld routes=%lld route_points=%lld tracks=%lld track_points=%lld\n",
                  static_cast<long long>(fsh.gen_wpt), static_cast<long long>(fsh.gen_rte),
                  static_cast<long long>(fsh.gen_rtept), static_cast<long long>(fsh.gen_trk),
                  static_cast<long long>(fsh.gen_trkpt));
  }
  FILE* f = std::fopen(argv[2], "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::perror(argv[2]);
    return 2;
  }
  return 0;
}
