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

#include "projection.h"

namespace {

[[noreturn]] void die(int line, const std::string& msg)
{
  std::fprintf(stderr, "fixgen: line %d: %s\n", line, msg.c_str());
  std::exit(2);
}

int lineno = 0;

struct args {
  std::string directive;
  std::map<std::string, std::string> kv;
  std::vector<std::string> pos;  // bare words after the directive

  bool has(const std::string& k) const { return kv.count(k) != 0; }
  const std::string& str(const std::string& k) const
  {
    auto it = kv.find(k);
    if (it == kv.end())
      die(lineno, "missing " + k + "=");
    return it->second;
  }
};

// Splits a line into words, keeping quoted text (with its escapes decoded)
// as part of its word.
args parse_line(const std::string& line)
{
  args a;
  std::vector<std::string> words;
  std::string cur;
  bool in_word = false;
  for (size_t i = 0; i < line.size(); i++) {
    char c = line[i];
    if (c == '"') {
      in_word = true;
      for (i++; i < line.size() && line[i] != '"'; i++) {
        if (line[i] != '\\') {
          cur += line[i];
          continue;
        }
        if (++i >= line.size())
          die(lineno, "escape at end of line");
        switch (line[i]) {
          case 'n': cur += '\n'; break;
          case 't': cur += '\t'; break;
          case '0': cur += '\0'; break;
          case 'x':
            if (i + 2 >= line.size())
              die(lineno, "short \\x escape");
            cur += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
            i += 2;
            break;
          default: cur += line[i];
        }
      }
      if (i >= line.size())
        die(lineno, "unterminated text");
    } else if (c == '#' && !in_word) {
      break;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      if (in_word)
        words.push_back(cur);
      cur.clear();
      in_word = false;
    } else {
      cur += c;
      in_word = true;
    }
  }
  if (in_word)
    words.push_back(cur);
  if (words.empty())
    return a;
  a.directive = words[0];
  for (size_t i = 1; i < words.size(); i++) {
    size_t eq = words[i].find('=');
    if (eq == std::string::npos)
      a.pos.push_back(words[i]);
    else
      a.kv[words[i].substr(0, eq)] = words[i].substr(eq + 1);
  }
  return a;
}

int64_t num(const std::string& s)
{
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(s.c_str(), &end, 0);
  if (end == s.c_str() || *end || errno) {
    // values above INT64_MAX, such as 0xffffffffffffffff
    unsigned long long u = std::strtoull(s.c_str(), &end, 0);
    if (end == s.c_str() || *end)
      die(lineno, "not a number: " + s);
    return static_cast<int64_t>(u);
  }
  return v;
}

int64_t num(const args& a, const std::string& k, int64_t def)
{
  return a.has(k) ? num(a.str(k)) : def;
}

uint64_t guid(const std::string& s)
{
  if (s.find('-') == std::string::npos)
    return static_cast<uint64_t>(num(s));
  uint64_t v = 0;
  std::stringstream ss(s);
  std::string part;
  int n = 0;
  while (std::getline(ss, part, '-')) {
    v = v << 16 | (static_cast<uint64_t>(num(part)) & 0xffff);
    n++;
  }
  if (n != 4)
    die(lineno, "a GUID has four groups: " + s);
  return v;
}

std::vector<uint64_t> guid_list(const std::string& s)
{
  std::vector<uint64_t> v;
  std::stringstream ss(s);
  std::string part;
  while (std::getline(ss, part, ','))
    if (!part.empty())
      v.push_back(guid(part));
  return v;
}

std::vector<uint8_t> hex_bytes(const std::vector<std::string>& words)
{
  std::vector<uint8_t> v;
  for (const std::string& w : words)
    for (size_t i = 0; i + 1 < w.size() + 1; i += 2) {
      if (i + 2 > w.size())
        die(lineno, "odd number of hex digits: " + w);
      v.push_back(static_cast<uint8_t>(std::stoi(w.substr(i, 2), nullptr, 16)));
    }
  return v;
}

std::pair<double, double> latlon(const std::string& s)
{
  size_t comma = s.find(',');
  if (comma == std::string::npos)
    die(lineno, "a position is LAT,LON: " + s);
  return {std::stod(s.substr(0, comma)), std::stod(s.substr(comma + 1))};
}

// The file being built: bytes written at a moving position.
struct image {
  std::vector<uint8_t> b;
  size_t at = 0;
  size_t end = SIZE_MAX;  // set by cut

  void put(const void* p, size_t n)
  {
    const uint8_t* s = static_cast<const uint8_t*>(p);
    if (b.size() < at + n)
      b.resize(at + n);
    std::memcpy(b.data() + at, s, n);
    at += n;
  }
  void le(uint64_t v, int n)
  {
    uint8_t t[8];
    for (int i = 0; i < n; i++)
      t[i] = static_cast<uint8_t>(v >> (8 * i));
    put(t, static_cast<size_t>(n));
  }
  void patch(size_t off, uint64_t v, int n)
  {
    for (int i = 0; i < n; i++)
      b[off + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  }
  void fill_to(size_t off, uint8_t v)
  {
    if (b.size() < off)
      b.resize(off, v);
    at = off;
  }
};

// Raw FSH position from degrees: the inverse of the converter's formulas.
void fsh_raw_position(double lat, double lon, int64_t* north, int64_t* east)
{
  const ellipsoid_t el = wgs84();
  *north = std::llround(northing(&el, lat * 3.141592653589793 / 180) * 107.1709342);
  *east = std::llround(lon / 180 * 2147483647.0);
}

// ---------------------------------------------------------------------
// Archives.

struct archive_builder {
  image im;
  int flob_no = -1;
  // The open block: where its header is, where its data starts, and which
  // counts still wait for what follows.
  bool in_block = false;
  size_t blk_hdr = 0, blk_data = 0;
  bool len_given = false;
  size_t cnt_at = 0;  // tseg cnt or route hdr3 wpt_cnt, 0 = none pending
  int cnt_val = 0;
  bool counting_pts = false, counting_wpts = false;
  bool flobs_auto = false;
  bool short_flob = false;
  // What `generate` wrote, for the tests that check what readers see.
  int64_t gen_wpt = 0, gen_rte = 0, gen_rtept = 0, gen_trk = 0, gen_trkpt = 0;
  bool generated = false;

  void end_block()
  {
    if (!in_block)
      return;
    size_t n = im.at - blk_data;
    if (n & 1)
      im.le(0, 1);  // data takes an even number of bytes
    if (!len_given)
      im.patch(blk_hdr, n, 2);
    if (cnt_at)
      im.patch(cnt_at, static_cast<uint64_t>(cnt_val), 2);
    in_block = false;
    cnt_at = 0;
    counting_pts = counting_wpts = false;
  }

  void begin_block(uint16_t type, uint64_t g, const args& a)
  {
    end_block();
    if (flob_no < 0)
      die(lineno, "a block needs a flob first");
    in_block = true;
    blk_hdr = im.at;
    len_given = a.has("len");
    im.le(static_cast<uint64_t>(num(a, "len", 0)), 2);
    im.le(g, 8);
    im.le(type, 2);
    im.le(static_cast<uint64_t>(num(a, "unknown", 0)), 2);
    blk_data = im.at;
  }

  void need_block() const
  {
    if (!in_block)
      die(lineno, "data outside a block");
  }

  void wpt_data(const args& a)
  {
    int64_t north = num(a, "north", 0), east = num(a, "east", 0);
    if (a.has("pos")) {
      auto [lat, lon] = latlon(a.str("pos"));
      fsh_raw_position(lat, lon, &north, &east);
    }
    std::string name = a.has("name") ? a.str("name") : "";
    std::string cmt = a.has("cmt") ? a.str("cmt") : "";
    im.le(static_cast<uint64_t>(north), 4);
    im.le(static_cast<uint64_t>(east), 4);
    for (int i = 0; i < 12; i++)
      im.le(0, 1);
    im.le(static_cast<uint64_t>(num(a, "sym", 0)), 1);
    im.le(static_cast<uint64_t>(num(a, "tempr", 0xffff)), 2);
    im.le(static_cast<uint64_t>(num(a, "depth", -1)), 4);
    im.le(static_cast<uint64_t>(num(a, "tod", 0)), 4);
    im.le(static_cast<uint64_t>(num(a, "date", 0)), 2);
    im.le(0, 1);
    im.le(static_cast<uint64_t>(num(a, "name_len", static_cast<int64_t>(name.size()))), 1);
    im.le(static_cast<uint64_t>(num(a, "cmt_len", static_cast<int64_t>(cmt.size()))), 1);
    im.le(0, 4);
    im.put(name.data(), name.size());
    im.put(cmt.data(), cmt.size());
  }

  void line(const args& a)
  {
    const std::string& d = a.directive;
    if (d == "archive") {
      std::string magic = a.has("magic") ? a.str("magic") : std::string("RL90 FLASH FILE\0", 16);
      magic.resize(16, '\0');
      im.put(magic.data(), 16);
      flobs_auto = a.has("flobs") && a.str("flobs") == "auto";
      im.le(flobs_auto ? 0 : static_cast<uint64_t>(num(a, "flobs", 1)), 2);
      for (const char* k : {"a", "b", "c", "d", "e"})
        im.le(static_cast<uint64_t>(num(a, k, 0)), 2);
    } else if (d == "flob") {
      end_block();
      uint8_t fill = static_cast<uint8_t>(num(a, "fill", 0xff));
      if (flob_no >= 0)
        im.fill_to(28 + 65536 * static_cast<size_t>(flob_no + 1), fill);
      else
        im.fill_to(28, fill);
      flob_no++;
      std::string magic = a.has("magic") ? a.str("magic") : "RAYFLOB1";
      magic.resize(8, '\0');
      im.put(magic.data(), 8);
      im.le(static_cast<uint64_t>(num(a, "f", 0)), 2);
      im.le(static_cast<uint64_t>(num(a, "g", 0)), 2);
      im.le(static_cast<uint64_t>(num(a, "h", 0)), 2);
    } else if (d == "block") {
      begin_block(static_cast<uint16_t>(num(a.str("type"))), guid(a.str("guid")), a);
    } else if (d == "wpt") {
      uint64_t g = guid(a.str("guid"));
      begin_block(0x01, g, a);
      im.le(a.has("record_guid") ? guid(a.str("record_guid")) : g, 8);
      wpt_data(a);
    } else if (d == "tmeta") {
      begin_block(0x0e, guid(a.str("guid")), a);
      std::vector<uint64_t> segs = a.has("segs") ? guid_list(a.str("segs")) : std::vector<uint64_t>{};
      std::string name = a.has("name") ? a.str("name") : "";
      name.resize(16, '\0');
      im.le(static_cast<uint64_t>(num(a, "a", 0)), 1);
      im.le(static_cast<uint64_t>(num(a, "cnt", 0)), 2);
      im.le(static_cast<uint64_t>(num(a, "_cnt", 0)), 2);
      im.le(static_cast<uint64_t>(num(a, "b", 0)), 2);
      im.le(static_cast<uint64_t>(num(a, "length", 0)), 4);
      im.le(static_cast<uint64_t>(num(a, "north_start", 0)), 4);
      im.le(static_cast<uint64_t>(num(a, "east_start", 0)), 4);
      im.le(static_cast<uint64_t>(num(a, "tempr_start", 0xffff)), 2);
      im.le(static_cast<uint64_t>(num(a, "depth_start", -1)), 4);
      im.le(static_cast<uint64_t>(num(a, "north_end", 0)), 4);
      im.le(static_cast<uint64_t>(num(a, "east_end", 0)), 4);
      im.le(static_cast<uint64_t>(num(a, "tempr_end", 0xffff)), 2);
      im.le(static_cast<uint64_t>(num(a, "depth_end", -1)), 4);
      im.le(static_cast<uint64_t>(num(a, "col", 0)), 1);
      im.put(name.data(), 16);
      im.le(0, 1);
      im.le(static_cast<uint64_t>(num(a, "guid_cnt", static_cast<int64_t>(segs.size()))), 1);
      for (uint64_t g : segs)
        im.le(g, 8);
    } else if (d == "tseg") {
      begin_block(0x0d, guid(a.str("guid")), a);
      im.le(static_cast<uint64_t>(num(a, "a", 0)), 4);
      if (!a.has("cnt")) {
        cnt_at = im.at;
        cnt_val = 0;
        counting_pts = true;
      }
      im.le(static_cast<uint64_t>(num(a, "cnt", 0)), 2);
      im.le(static_cast<uint64_t>(num(a, "b", 0)), 2);
    } else if (d == "pt") {
      need_block();
      int64_t north = num(a, "north", 0), east = num(a, "east", 0);
      if (a.has("pos")) {
        auto [lat, lon] = latlon(a.str("pos"));
        fsh_raw_position(lat, lon, &north, &east);
      }
      im.le(static_cast<uint64_t>(north), 4);
      im.le(static_cast<uint64_t>(east), 4);
      im.le(static_cast<uint64_t>(num(a, "tempr", 0xffff)), 2);
      im.le(static_cast<uint64_t>(num(a, "depth", -1)), 2);
      im.le(static_cast<uint64_t>(num(a, "c", 0)), 2);
      if (counting_pts)
        cnt_val++;
    } else if (d == "route") {
      begin_block(0x21, guid(a.str("guid")), a);
      std::string name = a.has("name") ? a.str("name") : "";
      std::string cmt = a.has("cmt") ? a.str("cmt") : "";
      std::vector<uint64_t> gl = a.has("guids") ? guid_list(a.str("guids")) : std::vector<uint64_t>{};
      im.le(static_cast<uint64_t>(num(a, "a", 0)), 2);
      im.le(static_cast<uint64_t>(num(a, "name_len", static_cast<int64_t>(name.size()))), 1);
      im.le(static_cast<uint64_t>(num(a, "cmt_len", static_cast<int64_t>(cmt.size()))), 1);
      im.le(static_cast<uint64_t>(num(a, "guid_cnt", static_cast<int64_t>(gl.size()))), 2);
      im.le(static_cast<uint64_t>(num(a, "b", 0)), 2);
      im.put(name.data(), name.size());
      im.put(cmt.data(), cmt.size());
      for (uint64_t g : gl)
        im.le(g, 8);
    } else if (d == "hdr2") {
      need_block();
      for (const char* k : {"lat0", "lon0", "lat1", "lon1", "a"})
        im.le(static_cast<uint64_t>(num(a, k, 0)), 4);
      im.le(static_cast<uint64_t>(num(a, "c", 0)), 2);
      std::vector<uint8_t> dd = a.has("d") ? hex_bytes({a.str("d")}) : std::vector<uint8_t>{};
      dd.resize(24, 0);
      im.put(dd.data(), 24);
    } else if (d == "rpt") {
      need_block();
      for (const char* k : {"a", "b", "c", "d", "sym"})
        im.le(static_cast<uint64_t>(num(a, k, 0)), 2);
    } else if (d == "hdr3") {
      need_block();
      if (!a.has("wpt_cnt")) {
        cnt_at = im.at;
        cnt_val = 0;
        counting_wpts = true;
      }
      im.le(static_cast<uint64_t>(num(a, "wpt_cnt", 0)), 2);
      im.le(static_cast<uint64_t>(num(a, "a", 0)), 2);
    } else if (d == "rwpt") {
      need_block();
      im.le(guid(a.str("guid")), 8);
      im.le(static_cast<uint64_t>(num(a, "lat", 0)), 4);
      im.le(static_cast<uint64_t>(num(a, "lon", 0)), 4);
      wpt_data(a);
      if (counting_wpts)
        cnt_val++;
    } else if (d == "u8" || d == "i8" || d == "u16" || d == "i16" || d == "u32" || d == "i32" || d == "u64") {
      need_block();
      int n = d == "u8" || d == "i8" ? 1 : d == "u16" || d == "i16" ? 2 : d == "u64" ? 8 : 4;
      for (const std::string& w : a.pos)
        im.le(static_cast<uint64_t>(num(w)), n);
    } else if (d == "hex") {
      need_block();
      std::vector<uint8_t> v = hex_bytes(a.pos);
      im.put(v.data(), v.size());
    } else if (d == "text") {
      need_block();
      for (const std::string& w : a.pos)
        im.put(w.data(), w.size());
    } else if (d == "zeros") {
      need_block();
      for (int64_t i = num(a.pos.at(0)); i > 0; i--)
        im.le(0, 1);
    } else if (d == "generate") {
      generate(a);
    } else if (d == "cut") {
      end_block();
      im.end = a.has("at") ? static_cast<size_t>(num(a.str("at"))) : im.at - static_cast<size_t>(num(a, "back", 0));
    } else
      die(lineno, "unknown directive " + d);
  }

  // Starts a new FLOB when a block of `data` bytes would not fit in this one.
  void room_for(size_t data)
  {
    end_block();
    size_t flob_end = 28 + 65536 * static_cast<size_t>(flob_no + 1);
    if (flob_no < 0 || im.at + 14 + data + (data & 1) > flob_end)
      line(parse_line("flob"));
  }

  void generate(const args& a)
  {
    uint64_t state = static_cast<uint64_t>(num(a, "seed", 1));
    auto rnd = [&](uint32_t n) {  // 0 .. n-1
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      return static_cast<uint32_t>((state >> 33) % n);
    };
    double lat = 54.3, lon = 10.1;
    if (a.has("origin"))
      std::tie(lat, lon) = latlon(a.str("origin"));
    auto step = [&] {
      lat += (static_cast<double>(rnd(2001)) - 1000) * 1e-6;
      lon += (static_cast<double>(rnd(2001)) - 1000) * 1.6e-6;
      lat = std::min(80.0, std::max(-80.0, lat));
      lon = std::min(179.0, std::max(-179.0, lon));
    };
    auto pos = [&] {
      char b[64];
      std::snprintf(b, sizeof b, "%.7f,%.7f", lat, lon);
      return std::string(b);
    };
    static const char* names[] = {"Buoy", "Reef & Rocks", "Bay <north>", "Fl\\xc3\\xb8de", "Caf\\xe9", "Pier \\\"7\\\"",
                                  "Sandbank", "Lighthouse"};
    // values=raw: stored values over their whole range, with the ones
    // that matter most for the number formatting (0, the extremes, values
    // next to them, the temperatures around 0 C) drawn often.
    const bool raw = a.has("values") && a.str("values") == "raw";
    auto raw32 = [&]() -> int32_t {
      static const int32_t special[] = {0, 1, -1, INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1, 27310, 27315,
                                        27320, 107170934, -107170934, 1000000000, -1000000000, 1073741824, 5, -5};
      if (rnd(4) == 0)
        return special[rnd(sizeof special / sizeof special[0])];
      return static_cast<int32_t>(static_cast<uint32_t>(rnd(65536)) << 16 | rnd(65536));
    };
    auto wpt_fields = [&](int i) {
      if (raw)
        return "north=" + std::to_string(raw32()) + " east=" + std::to_string(raw32()) +
               " tempr=" + std::to_string(raw32() & 0xffff) + " depth=" + std::to_string(raw32()) +
               " sym=" + std::to_string(static_cast<int8_t>(raw32())) + " date=" + std::to_string(raw32() & 0xffff) +
               " tod=" + std::to_string(static_cast<uint32_t>(raw32())) + " name=\"n" + std::to_string(i) + "\"";
      std::string f = "pos=" + pos() + " sym=" + std::to_string(rnd(40)) + " date=" + std::to_string(19000 + rnd(900)) +
                      " tod=" + std::to_string(rnd(86400)) + " name=\"" + names[rnd(8)] + " " + std::to_string(i) +
                      "\" cmt=\"" + (rnd(3) ? "depth checked" : "") + "\"";
      if (rnd(4))
        f += " depth=" + std::to_string(rnd(5000));
      if (rnd(4))
        f += " tempr=" + std::to_string(27315 + rnd(2500));
      return f;
    };
    int64_t nwpt = num(a, "waypoints", 0), ntrk = num(a, "tracks", 0), nseg = num(a, "segments", 1),
            npts = num(a, "points", 0), nrte = num(a, "routes", 0), nrwpt = num(a, "route_wpts", 0);
    if (npts > 4680)
      die(lineno, "a segment block holds at most 4680 points");
    generated = true;
    gen_wpt += nwpt;
    gen_trk += ntrk;
    gen_rte += nrte;
    gen_rtept += nrte * nrwpt;
    for (int64_t i = 0; i < nwpt; i++) {
      step();
      room_for(48 + 40);
      line(parse_line("wpt guid=0-1-" + std::to_string(i >> 16) + "-" + std::to_string(i & 0xffff) + " " +
                      wpt_fields(static_cast<int>(i))));
    }
    int depth = 450, tempr = 28815;
    for (int64_t t = 0; t < ntrk; t++) {
      std::string segs;
      for (int64_t k = 0; k < nseg; k++)
        segs += std::string(k ? "," : "") + "0-2-" + std::to_string(t) + "-" + std::to_string(k);
      room_for(58 + 8 * static_cast<size_t>(nseg));
      line(parse_line("tmeta guid=0-2-" + std::to_string(t) + "-65535 name=\"Track " + std::to_string(t) +
                      (t % 3 == 1 ? " & more" : "") + "\" length=" + std::to_string(rnd(100000)) +
                      " tempr_start=28815 depth_start=450 tempr_end=28515 depth_end=1200 segs=" + segs));
      for (int64_t k = 0; k < nseg; k++) {
        room_for(8 + 14 * static_cast<size_t>(npts));
        line(parse_line("tseg guid=0-2-" + std::to_string(t) + "-" + std::to_string(k)));
        for (int64_t i = 0; i < npts; i++) {
          step();
          // An echo sounder's depth and a water thermometer change slowly
          // from point to point, with now and then no reading.
          depth = std::min(30000, std::max(0, depth + static_cast<int>(rnd(41)) - 20));
          tempr = std::min(30315, std::max(27315, tempr + static_cast<int>(rnd(5)) - 2));
          std::string pt = "pt pos=" + pos() + " tempr=" + std::to_string(tempr) +
                           " depth=" + std::to_string(rnd(20) ? depth : -1) +
                           " c=" + (rnd(50) ? "0" : "-1");
          if (raw)
            pt = "pt north=" + std::to_string(raw32()) + " east=" + std::to_string(raw32()) +
                 " tempr=" + std::to_string(raw32() & 0xffff) + " depth=" + std::to_string(static_cast<int16_t>(raw32())) +
                 " c=" + (rnd(50) ? "0" : "-1");
          gen_trkpt += pt.back() == '0';
          line(parse_line(pt));
        }
      }
    }
    for (int64_t r = 0; r < nrte; r++) {
      std::string guids;
      for (int64_t k = 0; k < nrwpt; k++)
        guids += std::string(k ? "," : "") + "0-3-" + std::to_string(r) + "-" + std::to_string(k);
      room_for(8 + 30 + static_cast<size_t>(nrwpt) * (8 + 10 + 56 + 60) + 50);
      line(parse_line("route guid=0-3-" + std::to_string(r) + "-65535 name=\"Route " + std::to_string(r) +
                      "\" cmt=\"planned\" guids=" + guids));
      line(parse_line("hdr2 lat0=543000000 lon0=101000000 lat1=544000000 lon1=102000000"));
      for (int64_t k = 0; k < nrwpt; k++)
        line(parse_line("rpt a=" + std::to_string(k)));
      line(parse_line("hdr3"));
      for (int64_t k = 0; k < nrwpt; k++) {
        step();
        line(parse_line("rwpt guid=0-3-" + std::to_string(r) + "-" + std::to_string(k) + " " +
                        wpt_fields(static_cast<int>(k))));
      }
    }
  }

  void finish()
  {
    end_block();
    if (flobs_auto)
      im.patch(16, static_cast<uint64_t>(flob_no + 1), 2);
    // The last FLOB is whole unless the file was cut.
    if (flob_no >= 0 && im.end == SIZE_MAX && !short_flob)
      im.fill_to(28 + 65536 * static_cast<size_t>(flob_no + 1), 0xff);
  }
};

// ---------------------------------------------------------------------
// ADM track files.

struct adm_builder {
  std::map<std::string, int64_t> hdr;  // header fields given
  struct field {
    uint8_t type;
    std::vector<uint8_t> data;
    bool points_offset;
    int size;
  };
  std::vector<field> fields;
  std::vector<std::vector<uint8_t>> ddesc;
  std::vector<std::vector<uint8_t>> points;
  bool have_header = false;
  int64_t cut_at = -1, cut_back = -1;

  static std::vector<uint8_t> le(uint64_t v, int n)
  {
    std::vector<uint8_t> t;
    for (int i = 0; i < n; i++)
      t.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return t;
  }

  void line(const args& a)
  {
    const std::string& d = a.directive;
    if (d == "adm") {
      have_header = true;
      for (const auto& [k, v] : a.kv)
        hdr[k] = num(v);
    } else if (d == "field") {
      field f{static_cast<uint8_t>(num(a.str("type"))), {}, false, -1};
      if (a.has("text")) {
        const std::string& t = a.str("text");
        f.data.assign(t.begin(), t.end());
      } else if (a.has("hex")) {
        f.data = hex_bytes({a.str("hex")});
      } else if (a.has("int")) {
        int size = static_cast<int>(num(a, "size", 4));
        if (a.str("int") == "points")
          f.points_offset = true;
        else
          f.data = le(static_cast<uint64_t>(num(a.str("int"))), std::min(size, 8));
        f.data.resize(static_cast<size_t>(size), 0);
      }
      // A text or hex field holds exactly its bytes; a size= that differs
      // makes the descriptor lie about them.
      f.size = static_cast<int>(num(a, "size", static_cast<int64_t>(f.data.size())));
      fields.push_back(f);
    } else if (d == "ddesc") {
      std::vector<uint8_t> e = {static_cast<uint8_t>(num(a.str("type"))), static_cast<uint8_t>(num(a, "a", 0))};
      auto s = le(static_cast<uint64_t>(num(a.str("size"))), 2);
      e.insert(e.end(), s.begin(), s.end());
      ddesc.push_back(e);
    } else if (d == "point") {
      int64_t lat = num(a, "lat", 0), lon = num(a, "lon", 0);
      if (a.has("pos")) {
        auto [la, lo] = latlon(a.str("pos"));
        lat = std::llround(la * 11930463.0783);
        lon = std::llround(lo * 11930463.0783);
      }
      int64_t ts = num(a, "ts", 0);
      if (a.has("time")) {
        struct tm tm {};
        if (!strptime(a.str("time").c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm))
          die(lineno, "time is YYYY-MM-DDTHH:MM:SSZ");
        ts = static_cast<int64_t>(timegm(&tm)) - 631065600;
      }
      const int64_t none = 0x69045951;
      int64_t depth = none;
      if (a.has("depth_m"))
        depth = std::llround(std::stod(a.str("depth_m")) * 100 * 22137.4773584905 + 1067808470.8490566);
      else if (a.has("depth") && a.str("depth") != "none")
        depth = num(a.str("depth"));
      int64_t tempr = none;
      if (a.has("tempr_c"))
        tempr = std::llround(std::stod(a.str("tempr_c")) * 11930463.0783);
      else if (a.has("tempr") && a.str("tempr") != "none")
        tempr = num(a.str("tempr"));
      std::vector<uint8_t> p;
      for (auto [v, n] : {std::pair<int64_t, int>{lat, 4}, {lon, 4}, {ts, 4}, {depth, 4}, {num(a, "d", 0), 1},
                          {tempr, 4}}) {
        auto b = le(static_cast<uint64_t>(v), n);
        p.insert(p.end(), b.begin(), b.end());
      }
      points.push_back(p);
    } else if (d == "points") {
      // points N [seed=S]: N points of raw values over their whole range,
      // the extremes and the no-value marker drawn often.
      uint64_t state = static_cast<uint64_t>(num(a, "seed", 1));
      auto raw32 = [&]() -> uint32_t {
        static const uint32_t special[] = {0, 1, 0xffffffffu, 0x7fffffff, 0x80000000u, 0x69045951, 1070022170,
                                           1067808471, 596523154, 0xf8e3a2c9u};
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        uint32_t v = static_cast<uint32_t>(state >> 32);
        return (state >> 20) % 4 == 0 ? special[(state >> 8) % 10] : v;
      };
      for (int64_t i = num(a.pos.at(0)); i > 0; i--) {
        std::vector<uint8_t> p;
        for (int n : {4, 4, 4, 4, 1, 4}) {
          auto b = le(raw32(), n);
          p.insert(p.end(), b.begin(), b.end());
        }
        points.push_back(p);
      }
    } else if (d == "cut") {
      if (a.has("at"))
        cut_at = num(a.str("at"));
      else
        cut_back = num(a, "back", 0);
    } else
      die(lineno, "unknown directive " + d);
  }

  std::vector<uint8_t> build()
  {
    size_t hdr_tbl = 45;
    size_t data_tbl = hdr_tbl + 4 * fields.size();
    size_t hdr_data = data_tbl + 4 * ddesc.size();
    size_t pts = hdr_data;
    for (const field& f : fields)
      pts += f.data.size();
    auto H = [&](const char* k, int64_t def) { return hdr.count(k) ? hdr[k] : def; };
    pts = static_cast<size_t>(H("first_point", static_cast<int64_t>(pts)));

    std::vector<uint8_t> out;
    auto put = [&](uint64_t v, int n) {
      auto b = le(v, n);
      out.insert(out.end(), b.begin(), b.end());
    };
    put(static_cast<uint64_t>(H("hl", 0)), 2);
    put(static_cast<uint64_t>(H("len", 0)), 4);
    put(static_cast<uint64_t>(H("a", 0)), 4);
    put(static_cast<uint64_t>(H("b", 0)), 1);
    put(static_cast<uint64_t>(H("c", 0)), 4);
    put(static_cast<uint64_t>(H("d", 0)), 2);
    put(static_cast<uint64_t>(H("len1", 0)), 4);
    put(static_cast<uint64_t>(H("start_hdr_tbl", static_cast<int64_t>(hdr_tbl))), 4);
    put(static_cast<uint64_t>(H("hdr_tbl_entries", static_cast<int64_t>(fields.size()))), 4);
    put(static_cast<uint64_t>(H("start_data_desc_tbl", static_cast<int64_t>(data_tbl))), 4);
    put(static_cast<uint64_t>(H("data_desc_tbl_entries", static_cast<int64_t>(ddesc.size()))), 4);
    put(static_cast<uint64_t>(H("start_hdr", static_cast<int64_t>(hdr_data))), 4);
    put(static_cast<uint64_t>(H("e", 0)), 4);
    for (const field& f : fields) {
      put(f.type, 1);
      put(0, 1);
      put(static_cast<uint64_t>(f.size), 2);
    }
    for (const auto& e : ddesc)
      out.insert(out.end(), e.begin(), e.end());
    for (const field& f : fields) {
      if (f.points_offset) {
        auto b = le(pts, std::min<int>(f.size, 8));
        b.resize(f.data.size(), 0);
        out.insert(out.end(), b.begin(), b.end());
      } else
        out.insert(out.end(), f.data.begin(), f.data.end());
    }
    out.resize(std::max(out.size(), pts), 0);
    out.resize(pts);
    for (const auto& p : points)
      out.insert(out.end(), p.begin(), p.end());
    if (cut_at >= 0)
      out.resize(std::min(out.size(), static_cast<size_t>(cut_at)));
    if (cut_back >= 0)
      out.resize(out.size() - std::min(out.size(), static_cast<size_t>(cut_back)));
    return out;
  }
};

}  // namespace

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
