// SPDX-License-Identifier: MIT
// csbcast: the soundings of a Garmin ADM track file, read from standard
// input, as a GeoJSON CSB 3.1 document (the IHO's crowdsourced bathymetry)
// on standard output, with the trusted node's and the vessel's metadata
// from a vessel file.
//
// The vessel file is checked whole first, and the input's kind from its
// first bytes: every refusal comes before any output. The track file is
// then read as keelread reads it (the same points, what lies beyond its
// end left out and said), but a run of points at a time, each run written
// before the next is read: memory stays the same for any size of file.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "admfunc.h"
#include "csb_vessel.h"
#include "csbcast_writer.h"
#include "fatal.h"
#include "identify.h"
#include "textout.h"
#include "util.h"
#include "version.h"

static const char banner_[] = "csbcast " BRINE_RELEASE ", Garmin ADM track file to GeoJSON CSB 3.1 soundings";

static void usage(const char* arg0, bool fields)
{
  out_t* so = out_stdout();
  out_printf(so,
             "%s\nusage: %s -m VESSEL.json < TRACK.ADM > TRACK.csb.geojson\n"
             "       %s -t > VESSEL.json\n"
             "   -m VESSEL.json .. The vessel file: the trusted node's and the vessel's fields.\n"
             "   -t .............. Print a template of the vessel file, to fill in once.\n"
             "   -h .............. This help, and what each field of the vessel file means.\n",
             banner_, arg0, arg0);
  if (fields) {
    out_lit(so, "\n");
    csb_vessel_help(so);
  }
  if (out_flush(so) != 0)
    fatal_errno("write");
}

// The `n` bytes at offset `at` of standard input, a regular file of `size`
// bytes; a file that ends sooner was cut while it was read.
static void read_at(uint64_t at, uint8_t* buf, size_t n, uint64_t size)
{
  for (size_t got = 0; got < n;) {
    const ssize_t r = pread(0, buf + got, n - got, static_cast<off_t>(at + got));
    if (r < 0 && errno == EINTR)
      continue;
    if (r < 0)
      fatal_errno("read");
    if (r == 0)
      fatal("read: the file was cut from %llu to %llu bytes while it was read\n", static_cast<unsigned long long>(size),
            static_cast<unsigned long long>(at + got));
    got += static_cast<size_t>(r);
  }
}

// The vessel file's metadata, or the refusal that names the field and the
// rule.
static std::string read_vessel(const char* path)
{
  const int fd = open(path, O_RDONLY);
  if (fd < 0)
    fatal("csbcast: %s: %s\n", path, std::strerror(errno));
  std::string text;
  char buf[8192];
  for (;;) {
    const ssize_t r = read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR)
      continue;
    if (r < 0)
      fatal("csbcast: %s: %s\n", path, std::strerror(errno));
    if (r == 0)
      break;
    text.append(buf, static_cast<size_t>(r));
    if (text.size() > CSB_VESSEL_MAX)
      fatal("csbcast: %s: longer than %zu KiB, too long for a vessel file\n", path, CSB_VESSEL_MAX / 1024);
  }
  close(fd);
  std::string metadata, err;
  if (!csb_vessel_read(text.data(), text.size(), &metadata, &err))
    fatal("csbcast: %s: %s\n", path, err.c_str());
  return metadata;
}

// A field of at most 8 bytes that the reader found in the file.
static uint32_t field_value(const adm_field_at_t& f, uint64_t size)
{
  uint8_t b[8];
  const int n = f.size < 8 ? f.size : 8;
  read_at(f.at, b, static_cast<size_t>(n), size);
  return static_cast<uint32_t>(decode_int(b, n));
}

// The ADM file on standard input, decoded as adm_read decodes a whole
// file, from its header, its header table and the two fields that place
// the points: nothing else of the file is needed, and the data table is
// only counted.
// `head` has room for the first `cap` bytes; a file told an ADM file
// (file_kind) has at least its header there and its header table ends
// within the first 64 KiB.
static adm_view_t read_track_header(uint64_t size, uint8_t* head, size_t cap)
{
  adm_view_t v;
  read_at(0, head, ADM_HEADER_SIZE, size);
  adm_read(head, ADM_HEADER_SIZE, &v);
  const uint64_t end = v.th.start_hdr_tbl + uint64_t{ADM_DESCRIPTOR_SIZE} * v.th.hdr_tbl_entries;
  const uint64_t have = end < size ? end : size;
  if (have < ADM_HEADER_SIZE || have > cap)
    fatal("csbcast: the file is not an ADM track file: its header's tables do not hold together\n");
  read_at(ADM_HEADER_SIZE, head + ADM_HEADER_SIZE, static_cast<size_t>(have - ADM_HEADER_SIZE), size);
  adm_read(head, have, &v);
  v.size = size;
  v.hdr_tbl = adm_table(v.th.start_hdr_tbl, v.th.hdr_tbl_entries, size);
  v.data_tbl = adm_table(v.th.start_data_desc_tbl, v.th.data_desc_tbl_entries, size);
  const adm_fields_t f = adm_find_fields(&v);
  v.hlen = f.hlen;
  v.fields_out = f.out;
  v.name = nullptr;
  v.namelen = 0;
  v.numtp = f.count.have ? field_value(f.count, size) : 0;
  v.have_dstart = f.start.have;
  v.dstart = f.start.have ? field_value(f.start, size) : 0;
  v.pt_cnt = adm_points_read(&v);
  return v;
}

int main(int argc, char** argv)
{
  const char* vessel = nullptr;
  bool print_template = false;
  for (int c; (c = getopt(argc, argv, "m:th")) != -1;) {
    if (c == 'm') {
      vessel = optarg;
    } else if (c == 't') {
      print_template = true;
    } else if (c == 'h') {
      usage(argv[0], true);
      return 0;
    } else {
      fatal("csbcast: csbcast -h says what the options are\n");
    }
  }
  if (optind < argc)
    fatal("csbcast: the track file is read from standard input, as in csbcast -m VESSEL.json < TRACK.ADM\n");
  if (print_template) {
    csb_vessel_template(out_stdout());
    if (out_flush(out_stdout()) != 0)
      fatal_errno("write");
    return 0;
  }
  if (!vessel)
    fatal("csbcast: no vessel file: give it with -m VESSEL.json (csbcast -t prints a template to fill in)\n");
  const std::string metadata = read_vessel(vessel);

  struct stat st;
  if (fstat(0, &st) == -1)
    fatal_errno("stat()");
  if (!S_ISREG(st.st_mode))
    fatal("csbcast: standard input is not a file: redirect the track file to it, as in "
          "csbcast -m VESSEL.json < TRACK.ADM\n");
  const uint64_t size = static_cast<uint64_t>(st.st_size);

  // What the file is, from its first bytes.
  static uint8_t head[65536];
  const size_t first = size < FILE_KIND_BYTES ? static_cast<size_t>(size) : FILE_KIND_BYTES;
  read_at(0, head, first, size);
  const file_kind_t kind = file_kind(head, first);
  if (kind == FILE_FSH)
    fatal("csbcast: the file is an ARCHIVE.FSH archive: its track points carry no time, which every CSB sounding "
          "needs; give csbcast an ADM track file, whose points have one\n");
  if (kind != FILE_ADM && size < ADM_HEADER_SIZE)
    fatal("csbcast: the file has %llu bytes, too few for the %d-byte ADM header\n",
          static_cast<unsigned long long>(size), ADM_HEADER_SIZE);
  if (kind != FILE_ADM)
    fatal("csbcast: the file is not an ADM track file: its header's tables do not hold together\n");

  adm_view_t v = read_track_header(size, head, sizeof head);
  // What lies beyond the end of a file cut short, said as keelread says it.
  adm_report_left_out_as(stderr, &v, "csbcast", "none read");

  // The points a run at a time: the run is a view of its own, its first
  // point at offset 0.
  constexpr uint32_t RUN = 4096;
  static uint8_t run[RUN * ADM_TRACK_POINT_SIZE];
  csb_doc_t doc;
  csb_doc_begin(&doc, out_stdout(), &metadata);
  for (uint32_t i = 0; i < v.pt_cnt;) {
    const uint32_t n = v.pt_cnt - i < RUN ? v.pt_cnt - i : RUN;
    read_at(v.dstart + uint64_t{ADM_TRACK_POINT_SIZE} * i, run, size_t{n} * ADM_TRACK_POINT_SIZE, size);
    adm_view_t r = v;
    r.p = run;
    r.dstart = 0;
    for (uint32_t k = 0; k < n; k++) {
      const adm_track_point_t tp = adm_point(&r, k);
      csb_doc_point(&doc, &tp);
    }
    i += n;
  }
  csb_report_left_out(stderr, &doc);
  if (!csb_doc_end(&doc))
    fatal("csbcast: the track file holds no sounding (a point with a depth above 0, a position on the globe and "
          "a time), so no document is written\n");
  if (out_flush(out_stdout()) != 0)
    fatal_errno("write");
  return 0;
}
