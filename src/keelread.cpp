// keelread: converts a Garmin ADM track file, read from standard input,
// into a header summary and its track points as CSV lines or OSM soundings.
//
// The file is mapped whole and read in place. Offsets, counts and sizes in
// the file are untrusted: whatever lies beyond the end of the mapping is
// left out, and one line on standard error says what and why.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "admfunc.h"
#include "textout.h"

enum { FMT_CSV = 0, FMT_OSM = 1, FMT_GPX = 2 };

static const char banner_[] = "keelread 1.0, Garmin ADM track file to CSV and OSM";

[[noreturn]] static void fatal_errno(const char* name)
{
  std::fprintf(stderr, "%s: %s\n", name, std::strerror(errno));
  std::exit(1);
}

// The mapped file; every load goes through in_file() first.
struct adm_file {
  const uint8_t* p;
  uint64_t size;
};

static bool in_file(const adm_file* f, uint64_t off, uint64_t n) { return off <= f->size && n <= f->size - off; }

static uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
static uint32_t le32(const uint8_t* p)
{
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

int64_t decode_int(const uint8_t* ptr, int size)
{
  if (size > 8)
    size = 8;
  uint64_t v = 0;
  for (int i = size - 1; i >= 0; i--)
    v = v * 256 + ptr[i];
  return static_cast<int64_t>(v);
}

static adm_trk_header_t load_header(const uint8_t* p)
{
  adm_trk_header_t h;
  h.hl = le16(p);
  h.len = le32(p + 2);
  h.a = static_cast<int32_t>(le32(p + 6));
  h.b = p[10];
  h.c = static_cast<int32_t>(le32(p + 11));
  h.d = static_cast<int16_t>(le16(p + 15));
  h.len1 = le32(p + 17);
  h.start_hdr_tbl = le32(p + 21);
  h.hdr_tbl_entries = le32(p + 25);
  h.start_data_desc_tbl = le32(p + 29);
  h.data_desc_tbl_entries = le32(p + 33);
  h.start_hdr = le32(p + 37);
  h.e = le32(p + 41);
  return h;
}

static adm_track_point_t load_point(const uint8_t* p)
{
  return {static_cast<int32_t>(le32(p)),      static_cast<int32_t>(le32(p + 4)),
          static_cast<int32_t>(le32(p + 8)),  static_cast<int32_t>(le32(p + 12)),
          p[16],                              static_cast<int32_t>(le32(p + 17))};
}

// Time of a point; empty when it cannot be broken down.
static void point_time(const adm_track_point_t* tp, char* buf, size_t len)
{
  buf[0] = '\0';
  time_t t = static_cast<time_t>(static_cast<int64_t>(tp->timestamp) + ADM_EPOCH);
  struct tm tm;
  if (gmtime_r(&t, &tm) && !std::strftime(buf, len, "%Y-%m-%dT%H:%M:%SZ", &tm))
    buf[0] = '\0';
}

static double point_depth(const adm_track_point_t* tp)
{
  return tp->depth == ADM_NO_VALUE ? NAN : (tp->depth - 1067808470.8490566) / 22137.4773584905;
}

static double point_tempr(const adm_track_point_t* tp)
{
  return tp->tempr == ADM_NO_VALUE ? NAN : tp->tempr / 11930463.0783;
}

void output_node(const adm_track_point_t* tp)
{
  out_t* so = out_stdout();
  char ts[64];
  point_time(tp, ts, sizeof ts);
  out_str(so, ts);
  out_lit(so, ",");
  out_fixed(so, tp->lat / ADM_DEG, 4);
  out_lit(so, ",");
  out_fixed(so, tp->lon / ADM_DEG, 4);
  out_lit(so, ",");
  out_fixed(so, point_depth(tp) / 100, 1);
  out_lit(so, ",");
  out_fixed(so, point_tempr(tp), 1);
  out_lit(so, "\n");
}

static int id_ = 0;

void output_osm_node(const adm_track_point_t* tp)
{
  out_t* so = out_stdout();
  char ts[64];
  point_time(tp, ts, sizeof ts);
  out_lit(so, "<node id='");
  out_int(so, --id_);
  out_lit(so, "' timestamp='");
  out_str(so, ts);
  out_lit(so, "' version='1' lat='");
  out_fixed(so, tp->lat / ADM_DEG, 7);
  out_lit(so, "' lon='");
  out_fixed(so, tp->lon / ADM_DEG, 7);
  out_lit(so, "'>\n<tag k='seamark:sounding' v='");
  out_fixed(so, point_depth(tp) / 100, 1);
  out_lit(so, "'/>\n<tag k='seamark:type' v='sounding'/>\n</node>\n");
}

// Writes the track name inside the summary comment of the OSM document. A
// comment cannot hold "--" or carry references, so the name gets the least
// change that keeps the document readable: a space between two "-", a byte
// that is not valid UTF-8 as the Latin-1 character of its value (0xe9
// gives é), and a control byte as U+FFFD. A final "-" needs nothing: the
// line feed after the name keeps it away from the closing "-->".
static void out_comment_text(const uint8_t* s, size_t n)
{
  out_t* so = out_stdout();
  for (size_t i = 0; i < n;) {
    unsigned c = s[i];
    if (c == '-') {
      out_chr(so, static_cast<char>('-'));
      if (i + 1 < n && s[i + 1] == '-')
        out_chr(so, static_cast<char>(' '));
      i++;
    } else if (c >= 0x80) {
      int len = xml_utf8_len(s + i, n - i);
      if (len) {
        out_mem(so, reinterpret_cast<const char*>(s + i), static_cast<size_t>(len));
        i += static_cast<size_t>(len);
      } else {
        out_chr(so, static_cast<char>(static_cast<int>(0xc0 | c >> 6)));
        out_chr(so, static_cast<char>(static_cast<int>(0x80 | (c & 0x3f))));
        i++;
      }
    } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      out_lit(so, "\xef\xbf\xbd");
      i++;
    } else {
      out_chr(so, static_cast<char>(static_cast<int>(c)));
      i++;
    }
  }
}

// Walks one descriptor table, listing the entries that lie in the file.
// For the header table (`fields` true) it also takes the interpreted
// fields from the header data area.
struct adm_fields {
  uint64_t hlen;  // bytes of the header data area passed so far
  uint32_t numtp;
  uint32_t dstart;
  bool have_numtp, have_dstart;
  const uint8_t* name;
  size_t namelen;
};

static void walk_table(const adm_file* f, const char* what, uint32_t start, uint32_t entries, uint32_t start_hdr,
                       adm_fields* fl)
{
  out_t* so = out_stdout();
  uint32_t fields_out = 0;
  uint64_t k = 0;
  for (; k < entries; k++) {
    uint64_t off = start + ADM_DESCRIPTOR_SIZE * k;
    if (!in_file(f, off, ADM_DESCRIPTOR_SIZE))
      break;
    adm_descriptor_t d{f->p[off], f->p[off + 1], le16(f->p + off + 2)};
    out_printf(so, "type = 0x%0x, size = %d\n", d.type, d.size);
    if (!fl)
      continue;
    uint64_t at = start_hdr + fl->hlen;
    fl->hlen += d.size;
    if (d.type != ADM_FIELD_NAME && d.type != ADM_FIELD_POINT_COUNT && d.type != ADM_FIELD_POINT_START)
      continue;
    if (!in_file(f, at, d.size)) {
      fields_out++;
      continue;
    }
    const uint8_t* v = f->p + at;
    if (d.type == ADM_FIELD_NAME) {
      fl->name = v;
      fl->namelen = d.size;
    } else if (d.type == ADM_FIELD_POINT_COUNT) {
      fl->numtp = static_cast<uint32_t>(decode_int(v, d.size));
      fl->have_numtp = true;
    } else {
      fl->dstart = static_cast<uint32_t>(decode_int(v, d.size));
      fl->have_dstart = true;
    }
  }
  if (k < entries)
    std::fprintf(stderr, "keelread: %s: %llu of %lu entries lie beyond the end of the file and are left out\n", what,
                 static_cast<unsigned long long>(entries - k), static_cast<unsigned long>(entries));
  if (fields_out)
    std::fprintf(stderr, "keelread: %s: %lu of its name, point count and point offset fields lie beyond the end of "
                 "the file and are not used\n", what, static_cast<unsigned long>(fields_out));
}

// "%3d: "
static void out_index(out_t* o, uint32_t i)
{
  if (i < 10)
    out_lit(o, "  ");
  else if (i < 100)
    out_lit(o, " ");
  out_int(o, static_cast<int32_t>(i));
  out_lit(o, ": ");
}

void parse_adm(const adm_file* f, int format)
{
  out_t* so = out_stdout();
  adm_trk_header_t th = load_header(f->p);
  out_printf(so, 
      "<!--\nheader descriptor table: %d, at offset 0x%0x\ndata descriptor table: %d, at offset 0x%0x\nheader: "
      "0x%0x\n",
      static_cast<int>(th.hdr_tbl_entries), th.start_hdr_tbl, static_cast<int>(th.data_desc_tbl_entries),
      th.start_data_desc_tbl, th.start_hdr);

  adm_fields fl{};
  walk_table(f, "header descriptor table", th.start_hdr_tbl, th.hdr_tbl_entries, th.start_hdr, &fl);
  walk_table(f, "data descriptor table", th.start_data_desc_tbl, th.data_desc_tbl_entries, 0, nullptr);

  out_printf(so, "trackpoints: %d\nname: ", static_cast<int>(fl.numtp));
  size_t namelen = fl.name ? strnlen(reinterpret_cast<const char*>(fl.name), fl.namelen) : 0;
  if (format == FMT_OSM)
    out_comment_text(fl.name, namelen);
  else if (namelen)
    out_mem(so, reinterpret_cast<const char*>(fl.name), namelen);
  out_printf(so, "\ntotal header length: %ld\n-->\n",
              static_cast<long>((static_cast<uint64_t>(th.hdr_tbl_entries) + th.data_desc_tbl_entries) * 4 +
                                fl.hlen + ADM_HEADER_SIZE));

  // Without an offset the points could be anywhere: none is written.
  uint32_t numtp = fl.numtp;
  if (numtp && !fl.have_dstart) {
    std::fprintf(stderr, "keelread: %lu track points announced without the offset of the first one; none written\n",
                 static_cast<unsigned long>(numtp));
    return;
  }
  uint64_t inside = f->size > fl.dstart ? (f->size - fl.dstart) / ADM_TRACK_POINT_SIZE : 0;
  if (numtp > inside) {
    std::fprintf(stderr, "keelread: %lu of %lu track points lie beyond the end of the file and are left out\n",
                 static_cast<unsigned long>(numtp - inside), static_cast<unsigned long>(numtp));
    numtp = static_cast<uint32_t>(inside);
  }
  for (uint32_t i = 0; i < numtp; i++) {
    adm_track_point_t tp = load_point(f->p + fl.dstart + static_cast<uint64_t>(ADM_TRACK_POINT_SIZE) * i);
    if (format == FMT_OSM)
      output_osm_node(&tp);
    else {
      out_index(so, i);
      output_node(&tp);
    }
  }
}

static void usage(const char* arg0)
{
  std::printf("%s\nusage: %s [OPTIONS]\n   -f <format> ..... <format> := 'csv' | 'osm' | 'gpx'\n", banner_, arg0);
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
      else if (!strcasecmp(optarg, "gpx")) {
        std::fprintf(stderr, "GPX not implemented yet!\n");
        return 1;
      } else {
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
  adm_file f{nullptr, static_cast<uint64_t>(st.st_size)};
  void* map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, 0, 0);
  if (map == MAP_FAILED)
    fatal_errno("mmap()");
  f.p = static_cast<const uint8_t*>(map);

  // Without its header the file cannot be read at all.
  if (!in_file(&f, 0, ADM_HEADER_SIZE)) {
    std::fprintf(stderr, "keelread: the file has %llu bytes, too few for the %d-byte ADM header\n",
                 static_cast<unsigned long long>(f.size), ADM_HEADER_SIZE);
    return 1;
  }

  out_t* so = out_stdout();
  if (format == FMT_OSM)
    out_lit(so, "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6' generator='keeldump'>\n");
  parse_adm(&f, format);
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
