// SPDX-License-Identifier: MIT
// brinecast: converts an RL90 ARCHIVE.FSH flash archive, read from standard
// input, into an annotated CSV listing, an OSM XML 0.6 document or a GPX
// 1.1 document on standard output. Log lines go to standard error.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include "brinecast_failures.h"
#include "fatal.h"
#include "formats.h"
#include "version.h"

static const char banner_[] = BRINECAST_BANNER;

static FILE* logout_;
// The log goes to the null device (-q): nothing needs to be formatted.
static bool log_discarded_;

// The log goes to standard error unless -q sends it to the null device;
// set before main runs, so that nothing can log before it is there.
__attribute__((constructor)) static void init_log_output() { logout_ = stderr; }

// One line of the log, after "# ".
static void log_vline(void*, const char* fmt, va_list ap)
{
  if (!logout_ || !fmt || log_discarded_)
    return;
  fputs("# ", logout_);
  std::vfprintf(logout_, fmt, ap);
}

static void log_line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
static void log_line(const char* fmt, ...)
{
  va_list ap;
  va_start(ap, fmt);
  log_vline(nullptr, fmt, ap);
  va_end(ap);
}

// The reader logs into the same lines.
static const fsh_log_t reader_log_ = {log_vline, nullptr, nullptr};

// The names of the formats, as the usage lists them: alphabetically,
// "csv, gpx, osm".
static std::string format_names()
{
  std::vector<std::string> sorted;
  for (const brinecast_format& f : brinecast_formats)
    sorted.emplace_back(f.name);
  std::sort(sorted.begin(), sorted.end());
  std::string names;
  for (const std::string& n : sorted)
    names += (names.empty() ? "" : ", ") + n;
  return names;
}

// The format of -f NAME, in any letter case; null for none.
static const brinecast_format* format_named(const char* name)
{
  for (const brinecast_format& f : brinecast_formats)
    if (!strcasecmp(name, f.name))
      return &f;
  return nullptr;
}

// Written like a document: a usage text that cannot be written is a
// failure too.
static void usage(const char* s)
{
  out_printf(out_stdout(),
      "%s\nusage: %s [OPTIONS]\n"
      "   -c ............. Output CSV format instead of OSM.\n"
      "   -f <format> .... Define output format. Available formats: %s.\n"
      "   -h ............. This help.\n"
      "   -q ............. Quiet. No informational output.\n",
      banner_, s, format_names().c_str());
  if (out_flush(out_stdout()) != 0)
    fatal_errno("write");
}

// The null device of -q, on a descriptor above the three standard ones.
// Were standard output closed at start, an open would hand its descriptor
// to the log, and the document would vanish into the null device with
// status 0; this way the document's writes fail and the run says so.
//
// WASI has no device files (nor descriptor duplication). The log that -q
// discards is never written (nothing is formatted then), so there standard
// error stands in for the null device.
static FILE* open_null()
{
#ifdef __wasi__
  return stderr;
#else
  int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd >= 0 && fd <= 2) {
    int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    int err = errno;
    close(fd);
    errno = err;
    fd = high;
  }
  if (fd < 0)
    return nullptr;
  FILE* f = fdopen(fd, "w");
  if (!f) {
    int err = errno;
    close(fd);
    errno = err;
  }
  return f;
#endif
}

static void check_endian()
{
  int one = 1;
  unsigned char first;
  std::memcpy(&first, &one, 1);
  if (first == 0)
    fatal("# brinecast currently only works on little endian machines (such as Intel)\n");
}

int main(int argc, char** argv)
{
  fsh_archive_t a;
  const int fd = 0;
  const brinecast_format* const csv = format_named("csv");
  const brinecast_format* const osm = format_named("osm");
  const brinecast_format* fmt_out = osm;
  out_t* out = out_stdout();

  for (int c; (c = getopt(argc, argv, "cf:hq")) != -1;) {
    switch (c) {
      case 'c':
        fmt_out = csv;
        break;
      case 'f':
        fmt_out = format_named(optarg);
        if (!fmt_out) {
          std::fprintf(stderr, "# unknown format '%s', defaults to OSM\n", optarg);
          fmt_out = osm;
        }
        break;
      case 'h':
        usage(argv[0]);
        return 0;
      case 'q': {
        FILE* devnull = open_null();
        if (logout_ && logout_ != stderr)
          std::fclose(logout_);
        logout_ = devnull ? devnull : stderr;
        log_discarded_ = devnull != nullptr;
        if (!devnull)
          log_line("warning: failed to open /dev/null: %s\n", std::strerror(errno));
        break;
      }
      default:
        break;  // getopt has said what was wrong
    }
  }

  // An archive is never typed in: without a redirection the reader would
  // wait for input that can never be sought.
  if (isatty(fd))
    fatal("# standard input is a terminal: redirect the archive to it, as in brinecast < ARCHIVE.FSH\n");

  log_line("%s\n", banner_);
  check_endian();
  const ellipsoid_t el = wgs84();

  fsh_failure_t fail;
  if (!fsh_archive_read_fd(fd, &a, &fail, &reader_log_)) {
    char msg[256];
    brinecast_failure_text(&fail, msg, sizeof msg);
    fatal("%s", msg);
  }

  fmt_out->write(out, &a, &el);

  fsh_archive_free(&a);
  // A document that could not be written whole (a full disk, a closed
  // pipe) must not end in success.
  if (out_flush(out) != 0)
    fatal_errno("write");
  return 0;
}
