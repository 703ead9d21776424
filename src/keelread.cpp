// SPDX-License-Identifier: MIT
// keelread: converts a Garmin ADM track file, read from standard input,
// into a header summary and its track points as CSV lines or OSM soundings.
//
// The file is read whole into memory and decoded there by the ADM reader;
// what lies beyond the end of the file is left out, and one line on
// standard error says what and why. A copy, not a mapping: a file that is
// cut while keelread runs ends the run with a message, never with a fault
// on a page that went away.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fatal.h"
#include "keelread_formats.h"
#include "textout.h"
#include "util.h"
#include "version.h"

static const char banner_[] = "keelread " BRINE_RELEASE ", Garmin ADM track file to CSV and OSM";

// GPX: a format keelread names, and refuses, but does not write yet.
static const char unwritten_[] = "gpx";

// The format of -f NAME, in any letter case; null for none.
static const keelread_format* format_named(const char* name)
{
  for (const keelread_format& f : keelread_formats)
    if (!strcasecmp(name, f.name))
      return &f;
  return nullptr;
}

// The formats as the usage lists them: those written, alphabetically,
// then the one named but not written ("'csv' | 'osm' | 'gpx'").
static std::string format_names()
{
  std::vector<std::string> sorted;
  for (const keelread_format& f : keelread_formats)
    sorted.emplace_back(f.name);
  std::sort(sorted.begin(), sorted.end());
  if (!format_named(unwritten_))
    sorted.emplace_back(unwritten_);
  std::string names;
  for (const std::string& n : sorted)
    names += (names.empty() ? "'" : " | '") + n + "'";
  return names;
}

// Written like a document: a usage text that cannot be written is a
// failure too.
static void usage(const char* arg0)
{
  out_printf(out_stdout(), "%s\nusage: %s [OPTIONS]\n   -f <format> ..... <format> := %s\n", banner_, arg0,
             format_names().c_str());
  if (out_flush(out_stdout()) != 0)
    fatal_errno("write");
}

// The whole regular file on descriptor 0, `size` bytes as its status gave
// them, in one allocation. The refusals are those the file always had when
// it was mapped, with the same reports: nothing to map in an empty file, a
// pipe or a terminal (their size is 0), no mapping of a directory, none for
// reading of a descriptor open for writing only. A file that ends before
// `size` bytes was cut while it was read; bytes it gained after its status
// was taken are not read, as they were not mapped.
static uint8_t* read_input(const struct stat& st)
{
  if (st.st_size <= 0 || !S_ISREG(st.st_mode)) {
    errno = st.st_size <= 0 ? EINVAL : ENODEV;
    fatal_errno("mmap()");
  }
  const int fl = fcntl(0, F_GETFL);
  if (fl != -1 && (fl & O_ACCMODE) == O_WRONLY) {
    errno = EACCES;
    fatal_errno("mmap()");
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  uint8_t* buf = size <= SIZE_MAX ? static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size))) : nullptr;
  if (!buf) {
    errno = ENOMEM;
    fatal_errno("malloc");
  }
  for (uint64_t got = 0; got < size;) {
    // One read of at most 1 GiB at a time: some systems refuse larger ones.
    const uint64_t want = size - got < (1u << 30) ? size - got : (1u << 30);
    const ssize_t n = read(0, buf + got, static_cast<size_t>(want));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      fatal_errno("read");
    if (n == 0)
      fatal("read: the file was cut from %llu to %llu bytes while it was read\n",
            static_cast<unsigned long long>(size), static_cast<unsigned long long>(got));
    got += static_cast<uint64_t>(n);
  }
  return buf;
}

int main(int argc, char** argv)
{
  const keelread_format* const osm = format_named("osm");
  const keelread_format* format = osm;
  for (int c; (c = getopt(argc, argv, "f:h")) != -1;) {
    if (c == 'f') {
      format = format_named(optarg);
      if (!format && !strcasecmp(optarg, unwritten_))
        fatal("GPX not implemented yet!\n");
      if (!format) {
        std::fprintf(stderr, "unknown format '%s', defaults to OSM\n", optarg);
        format = osm;
      }
    } else if (c == 'h') {
      usage(argv[0]);
      return 0;
    }
  }

  struct stat st;
  if (fstat(0, &st) == -1)
    fatal_errno("stat()");
  uint8_t* data = read_input(st);

  adm_view_t v;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  // Without its header the file cannot be read at all.
  if (!adm_read(data, size, &v))
    fatal("keelread: the file has %llu bytes, too few for the %d-byte ADM header\n",
          static_cast<unsigned long long>(size), ADM_HEADER_SIZE);
  adm_report_left_out(stderr, &v);

  out_t* so = out_stdout();
  format->write(so, &v);
  // A document that could not be written whole (a full disk, a closed
  // pipe) is a failure.
  if (out_flush(so) != 0)
    fatal_errno("write");
  std::free(data);
  return 0;
}
