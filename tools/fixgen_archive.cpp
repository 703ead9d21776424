// SPDX-License-Identifier: MIT
// fixgen: an ARCHIVE.FSH archive built from its description (fixgen_archive.h).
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

#include "fixgen_archive.h"
#include "projection.h"

namespace {

// Raw FSH position from degrees: the inverse of the converter's formulas.
void fsh_raw_position(double lat, double lon, int64_t* north, int64_t* east)
{
  // Longitude maps linearly, 180 degrees to 2147483647 and 90 degrees to 1073741824. Latitude goes
  // to northing() in radians, and its result is scaled to raw units.
  const ellipsoid_t el = wgs84();
  *north = std::llround(northing(&el, lat * 3.141592653589793 / 180) * 107.1709342);
  *east = std::llround(lon / 180 * 2147483647.0);
}

}  // namespace

// Completes the open block with what is known only after its data: the padding, the length and an
// automatic count. Without an open block it does nothing, so whatever starts or ends something can
// call it first.
void archive_builder::end_block()
{
  if (!in_block)
    return;
  // Taken before the padding byte, so the header states the true length: 57 bytes of data give a
  // length of 57 and take 58 in the file.
  size_t n = im.at - blk_data;
  if (n & 1)
    im.le(0, 1);  // data takes an even number of bytes
  if (!len_given)
    im.patch(blk_hdr, n, 2);
  // 0 means that there is no count to fill in; a real count lies behind a block header and so is
  // never at offset 0.
  if (cnt_at)
    im.patch(cnt_at, static_cast<uint64_t>(cnt_val), 2);
  in_block = false;
  cnt_at = 0;
  counting_pts = counting_wpts = false;
}

// Writes the 14-byte block header: length, GUID, type and unknown. The length stays 0 until
// end_block() fills it in, unless len= was given.
void archive_builder::begin_block(uint16_t type, uint64_t g, const args& a)
{
  // Must come before blk_hdr and len_given change, as they still describe the block before.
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

// Called by directives that add to a block without starting one; their bytes would otherwise
// belong to no block's length.
void archive_builder::need_block() const
{
  if (!in_block)
    die(lineno, "data outside a block");
}

// Writes the part that wpt and rwpt records share: 40 fixed bytes, then the name and the comment
// without terminators. The caller has already written what comes before it. A change of this size
// also affects the room that generate() asks for.
void archive_builder::wpt_data(const args& a)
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
  // The default of -1 is also what generate() writes for a track point without a depth reading.
  im.le(static_cast<uint64_t>(num(a, "depth", -1)), 4);
  im.le(static_cast<uint64_t>(num(a, "tod", 0)), 4);
  im.le(static_cast<uint64_t>(num(a, "date", 0)), 2);
  im.le(0, 1);
  // A given name_len or cmt_len changes only the stated length; the text itself is still written
  // whole.
  im.le(static_cast<uint64_t>(num(a, "name_len", static_cast<int64_t>(name.size()))), 1);
  im.le(static_cast<uint64_t>(num(a, "cmt_len", static_cast<int64_t>(cmt.size()))), 1);
  im.le(0, 4);
  im.put(name.data(), name.size());
  im.put(cmt.data(), cmt.size());
}

// Writes each directive at the current position, so the lines must come in file order. generate()
// and room_for() feed their own lines through here too, which makes generated blocks follow the
// same rules as described ones.
void archive_builder::line(const args& a)
{
  const std::string& d = a.directive;
  if (d == "archive") {
    // The explicit 16 keeps the zero byte at the end of the default. A given magic is cut or
    // padded to the same width, so the fields behind it stay in place.
    std::string magic = a.has("magic") ? a.str("magic") : std::string("RL90 FLASH FILE\0", 16);
    magic.resize(16, '\0');
    im.put(magic.data(), 16);
    flobs_auto = a.has("flobs") && a.str("flobs") == "auto";
    // With flobs=auto this is a placeholder that finish() replaces once the FLOBs are counted.
    im.le(flobs_auto ? 0 : static_cast<uint64_t>(num(a, "flobs", 1)), 2);
    for (const char* k : {"a", "b", "c", "d", "e"})
      im.le(static_cast<uint64_t>(num(a, k, 0)), 2);
  } else if (d == "flob") {
    end_block();
    // This value fills the rest of the FLOB before, not the one that starts here. The second flob
    // line, with flob_no still 0, fills up to 28 + 65536 = 65564.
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
    // The name field has a fixed 16 bytes: a longer name is cut, a shorter one padded with zeros.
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
    // Without cnt=, the count's position is kept, each pt adds one, and end_block() writes the
    // sum: three pt lines give 3. This has to follow begin_block(), which closes the block before
    // and clears these fields.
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
    // Depth takes two bytes in a track point but four in a waypoint. A point is 14 bytes in all,
    // the size generate() reckons with.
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
    // Always 24 bytes, whatever the length of d=, so that the rpt entries start at a fixed
    // distance.
    dd.resize(24, 0);
    im.put(dd.data(), 24);
  } else if (d == "rpt") {
    need_block();
    for (const char* k : {"a", "b", "c", "d", "sym"})
      im.le(static_cast<uint64_t>(num(a, k, 0)), 2);
  } else if (d == "hdr3") {
    need_block();
    // Works like the count of tseg, with rwpt lines counted instead. Both use cnt_at, so a block
    // can have one automatic count.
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
    // Closing the block first makes its length and count describe all of its data, even the part
    // cut off. back= therefore counts from behind any padding byte.
    end_block();
    im.end = a.has("at") ? static_cast<size_t>(num(a.str("at"))) : im.at - static_cast<size_t>(num(a, "back", 0));
  } else
    die(lineno, "unknown directive " + d);
}

// Starts a new FLOB if a block with this much data would pass the end of the current one. The
// caller must pass at least the size it is going to write.
void archive_builder::room_for(size_t data)
{
  // The open block may still need its padding byte, which moves the position compared below.
  end_block();
  size_t flob_end = 28 + 65536 * static_cast<size_t>(flob_no + 1);
  // 14 is the block header and data & 1 the padding: 88 bytes of data need 102 free.
  if (flob_no < 0 || im.at + 14 + data + (data & 1) > flob_end)
    line(parse_line("flob"));
}

// Composes directive lines as text and passes them to line(), block by block. The random state and
// the position run on through waypoints, tracks and routes, so changing the number of one also
// changes the values of those after it.
void archive_builder::generate(const args& a)
{
  uint64_t state = static_cast<uint64_t>(num(a, "seed", 1));
  auto rnd = [&](uint32_t n) {  // 0 .. n-1
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // Uses the upper bits, because the low bits of such a generator repeat after short periods. n
    // must not be 0.
    return static_cast<uint32_t>((state >> 33) % n);
  };
  double lat = 54.3, lon = 10.1;
  if (a.has("origin"))
    std::tie(lat, lon) = latlon(a.str("origin"));
  // Moves by at most 0.001 degrees of latitude and 0.0016 of longitude. The limits keep the walk
  // off the poles and from crossing the 180 degree meridian.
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
  // The backslashes are doubled so that the escapes reach parse_line() as text and become bytes
  // there. One name ends up as valid UTF-8, another with a lone Latin-1 byte.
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
    // Masks and casts bring each value into the range of its field; the name is kept plain.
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
  // Added up, not set, so that the printed totals cover several generate lines.
  gen_wpt += nwpt;
  gen_trk += ntrk;
  gen_rte += nrte;
  gen_rtept += nrte * nrwpt;
  for (int64_t i = 0; i < nwpt; i++) {
    step();
    // 48 is the record GUID and the 40 fixed bytes of wpt_data(); the other 40 are for name and
    // comment.
    room_for(48 + 40);
    // The index is split into two 16-bit GUID parts: waypoint 70000 gets 1-4464.
    line(parse_line("wpt guid=0-1-" + std::to_string(i >> 16) + "-" + std::to_string(i & 0xffff) + " " +
                    wpt_fields(static_cast<int>(i))));
  }
  int depth = 450, tempr = 28815;
  for (int64_t t = 0; t < ntrk; t++) {
    std::string segs;
    // The tmeta block comes before its segments, so their GUIDs are built here by the same rule as
    // in the tseg lines below. Both must change together.
    for (int64_t k = 0; k < nseg; k++)
      segs += std::string(k ? "," : "") + "0-2-" + std::to_string(t) + "-" + std::to_string(k);
    room_for(58 + 8 * static_cast<size_t>(nseg));
    line(parse_line("tmeta guid=0-2-" + std::to_string(t) + "-65535 name=\"Track " + std::to_string(t) +
                    (t % 3 == 1 ? " & more" : "") + "\" length=" + std::to_string(rnd(100000)) +
                    " tempr_start=28815 depth_start=450 tempr_end=28515 depth_end=1200 segs=" + segs));
    for (int64_t k = 0; k < nseg; k++) {
      // 8 bytes of segment header and 14 for each point.
      room_for(8 + 14 * static_cast<size_t>(npts));
      line(parse_line("tseg guid=0-2-" + std::to_string(t) + "-" + std::to_string(k)));
      for (int64_t i = 0; i < npts; i++) {
        step();
        // An echo sounder's depth and a water thermometer change slowly
        // from point to point, with now and then no reading.
        depth = std::min(30000, std::max(0, depth + static_cast<int>(rnd(41)) - 20));
        tempr = std::min(30315, std::max(27315, tempr + static_cast<int>(rnd(5)) - 2));
        // About one point in 20 has no depth, and one in 50 gets c=-1, which marks it as skipped.
        std::string pt = "pt pos=" + pos() + " tempr=" + std::to_string(tempr) +
                         " depth=" + std::to_string(rnd(20) ? depth : -1) +
                         " c=" + (rnd(50) ? "0" : "-1");
        if (raw)
          pt = "pt north=" + std::to_string(raw32()) + " east=" + std::to_string(raw32()) +
               " tempr=" + std::to_string(raw32() & 0xffff) + " depth=" + std::to_string(static_cast<int16_t>(raw32())) +
               " c=" + (rnd(50) ? "0" : "-1");
        // Counts the points that are not skipped by the line's last character: c=0 ends in 0, c=-1
        // in 1. c= must therefore stay the last setting in both forms of the line.
        gen_trkpt += pt.back() == '0';
        line(parse_line(pt));
      }
    }
  }
  for (int64_t r = 0; r < nrte; r++) {
    std::string guids;
    for (int64_t k = 0; k < nrwpt; k++)
      guids += std::string(k ? "," : "") + "0-3-" + std::to_string(r) + "-" + std::to_string(k);
    // The whole route is one block, so its room is asked for once: 8 fixed bytes and 30 for the
    // texts, then per waypoint a GUID (8), an rpt (10), an rwpt (56) and its texts (60), and 50
    // for hdr2 and hdr3.
    room_for(8 + 30 + static_cast<size_t>(nrwpt) * (8 + 10 + 56 + 60) + 50);
    line(parse_line("route guid=0-3-" + std::to_string(r) + "-65535 name=\"Route " + std::to_string(r) +
                    "\" cmt=\"planned\" guids=" + guids));
    line(parse_line("hdr2 lat0=543000000 lon0=101000000 lat1=544000000 lon1=102000000"));
    for (int64_t k = 0; k < nrwpt; k++)
      line(parse_line("rpt a=" + std::to_string(k)));
    // No wpt_cnt= here: the rwpt lines that follow are counted.
    line(parse_line("hdr3"));
    for (int64_t k = 0; k < nrwpt; k++) {
      step();
      line(parse_line("rwpt guid=0-3-" + std::to_string(r) + "-" + std::to_string(k) + " " +
                      wpt_fields(static_cast<int>(k))));
    }
  }
}

// To be called once after the last line and before the bytes are used, since the last block still
// lacks its length and count.
void archive_builder::finish()
{
  end_block();
  // Offset 16 is the FLOB count, right behind the 16 bytes of magic. flob_no is the index of the
  // last FLOB, hence the + 1.
  if (flobs_auto)
    im.patch(16, static_cast<uint64_t>(flob_no + 1), 2);
  // The last FLOB is whole unless the file was cut.
  if (flob_no >= 0 && im.end == SIZE_MAX && !short_flob)
    im.fill_to(28 + 65536 * static_cast<size_t>(flob_no + 1), 0xff);
}

