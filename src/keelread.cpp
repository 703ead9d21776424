// SPDX-License-Identifier: MIT
// keelread: converts a Garmin ADM track file, read from standard input,
// into a header summary and its track points as CSV lines or OSM soundings.
//
// The file is mapped whole and read in place by the ADM reader; what lies
// beyond the end of the mapping is left out, and one line on standard
// error says what and why.
#include <cstdio>

#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "keelread_writers.h"
#include "textout.h"
#include "util.h"
#include "version.h"

static const char banner_[] = "keelread " BRINE_RELEASE ", Garmin ADM track file to CSV and OSM";

// Written like a document: a usage text that cannot be written is a
// failure too.
static void usage(const char* arg0)
{
  out_printf(out_stdout(), "%s\nusage: %s [OPTIONS]\n   -f <format> ..... <format> := 'csv' | 'osm' | 'gpx'\n",
             banner_, arg0);
  if (out_flush(out_stdout()) != 0)
    fatal_errno("write");
}

// One line on standard error for each part of the file that is left out.
static void report_left_out(const adm_view_t* v)
{
  const struct {
    const char* what;
    const adm_table_t* t;
  } tables[] = {{"header descriptor table", &v->hdr_tbl}, {"data descriptor table", &v->data_tbl}};
  for (const auto& t : tables) {
    if (t.t->in_file < t.t->entries)
      std::fprintf(stderr, "keelread: %s: %llu of %lu entries lie beyond the end of the file and are left out\n",
                   t.what, static_cast<unsigned long long>(t.t->entries - t.t->in_file),
                   static_cast<unsigned long>(t.t->entries));
    if (t.t == &v->hdr_tbl && v->fields_out)
      std::fprintf(stderr,
                   "keelread: %s: %lu of its name, point count and point offset fields lie beyond the end of "
                   "the file and are not used\n",
                   t.what, static_cast<unsigned long>(v->fields_out));
  }
  if (v->numtp && !v->have_dstart)
    std::fprintf(stderr, "keelread: %lu track points announced without the offset of the first one; none written\n",
                 static_cast<unsigned long>(v->numtp));
  else if (v->pt_cnt < v->numtp)
    std::fprintf(stderr, "keelread: %lu of %lu track points lie beyond the end of the file and are left out\n",
                 static_cast<unsigned long>(v->numtp - v->pt_cnt), static_cast<unsigned long>(v->numtp));
}

int main(int argc, char** argv)
{
  int format = FMT_OSM;
  for (int c; (c = getopt(argc, argv, "f:h")) != -1;) {
    if (c == 'f') {
      if (!strcasecmp(optarg, "csv"))
        format = FMT_CSV;
      else if (!strcasecmp(optarg, "osm"))
        format = FMT_OSM;
      else if (!strcasecmp(optarg, "gpx"))
        fatal("GPX not implemented yet!\n");
      else {
        std::fprintf(stderr, "unknown format '%s', defaults to OSM\n", optarg);
        format = FMT_OSM;
      }
    } else if (c == 'h') {
      usage(argv[0]);
      return 0;
    }
  }

  struct stat st;
  if (fstat(0, &st) == -1)
    fatal_errno("stat()");
  void* map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, 0, 0);
  if (map == MAP_FAILED)
    fatal_errno("mmap()");

  adm_view_t v;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  // Without its header the file cannot be read at all.
  if (!adm_read(static_cast<const uint8_t*>(map), size, &v))
    fatal("keelread: the file has %llu bytes, too few for the %d-byte ADM header\n",
          static_cast<unsigned long long>(size), ADM_HEADER_SIZE);
  report_left_out(&v);

  out_t* so = out_stdout();
  if (format == FMT_OSM)
    out_lit(so, "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6' generator='keeldump'>\n");
  parse_adm(&v, format);
  if (format == FMT_OSM)
    out_lit(so, "</osm>\n");
  // The document is written before the mapping goes away; a document that
  // could not be written whole (a full disk, a closed pipe) is a failure.
  if (out_flush(so) != 0)
    fatal_errno("write");
  if (munmap(map, static_cast<size_t>(st.st_size)) == -1)
    fatal_errno("munmap()");
  return 0;
}
