// SPDX-License-Identifier: MIT
// fixgen: an ADM track file built from its description (fixgen_adm.h).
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

// Turns the directives of a description into the bytes of an ADM track file. line() collects
// header settings, field and data descriptors and encoded points; build() must run after the last
// line, since the offsets it writes depend on how many descriptors came and how long their data
// is. Header settings replace the computed values, so a test can state wrong counts or offsets.
// Multi-byte integers go through le(), low byte first, which keeps the low n bytes; n is at most
// 8, as shifting 64 bits by 64 is undefined.
std::vector<uint8_t> adm_builder::le(uint64_t v, int n)
{
  std::vector<uint8_t> t;
  for (int i = 0; i < n; i++)
    t.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return t;
}

void adm_builder::line(const args& a)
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
      // Pads an int wider than 8 bytes with zeros. An int=points field gets its length here while
      // its value is still unknown, so build() can count it when it places the points.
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
      // Rounded to the nearest raw unit: 54.4 degrees becomes 649017191.
      lat = std::llround(la * 11930463.0783);
      lon = std::llround(lo * 11930463.0783);
    }
    int64_t ts = num(a, "ts", 0);
    if (a.has("time")) {
      struct tm tm {};
      if (!strptime(a.str("time").c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm))
        die(lineno, "time is YYYY-MM-DDTHH:MM:SSZ");
      // timegm() reads the fields as UTC, so the result does not depend on the machine's time
      // zone. 1989-12-31T00:00:00Z is stored as 0.
      ts = static_cast<int64_t>(timegm(&tm)) - 631065600;
    }
    const int64_t none = 0x69045951;
    int64_t depth = none;
    // Metres win over a raw depth. They are scaled as centimetres and shifted: 2.0 m is 200 *
    // 22137.477 + 1067808470.849, stored as 1072235966.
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
    // A point takes 21 bytes without padding, with the one-byte d before tempr. The points
    // directive repeats these widths and must change with them.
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
      // About one draw in four takes a special value. The 10 must match the length of the table.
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
    // Only noted here: build() cuts the finished file, so the place of this line among the others
    // does not matter.
    if (a.has("at"))
      cut_at = num(a.str("at"));
    else
      cut_back = num(a, "back", 0);
  } else
    die(lineno, "unknown directive " + d);
}

std::vector<uint8_t> adm_builder::build()
{
  // The fixed header's fields add up to 45 bytes. With two 4-byte int fields and no data
  // descriptors, both data_tbl and hdr_data are 53 and the points start at 61.
  size_t hdr_tbl = 45;
  size_t data_tbl = hdr_tbl + 4 * fields.size();
  size_t hdr_data = data_tbl + 4 * ddesc.size();
  size_t pts = hdr_data;
  for (const field& f : fields)
    pts += f.data.size();
  auto H = [&](const char* k, int64_t def) { return hdr.count(k) ? hdr[k] : def; };
  // Settled before anything is written, because the int=points fields and the start of the points
  // both use it.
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
  // The points start exactly at pts. With 61 bytes written, first_point=70 leaves nine zeros in
  // between, and first_point=53 drops the last eight bytes.
  out.resize(std::max(out.size(), pts), 0);
  out.resize(pts);
  for (const auto& p : points)
    out.insert(out.end(), p.begin(), p.end());
  // A cut beyond the end leaves the file as it is. When both kinds are given, back counts from the
  // end that at has left.
  if (cut_at >= 0)
    out.resize(std::min(out.size(), static_cast<size_t>(cut_at)));
  if (cut_back >= 0)
    out.resize(out.size() - std::min(out.size(), static_cast<size_t>(cut_back)));
  return out;
}

