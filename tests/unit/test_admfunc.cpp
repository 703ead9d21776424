// SPDX-License-Identifier: MIT
// The ADM reader: the header, its two descriptor tables, the interpreted
// header fields, the range of the track points, the point values, and
// what it leaves out of a file that is cut or whose offsets point past it.
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "admfunc.h"
#include "test_support.h"

namespace {

// A track file built from its description, and the reader's view of it
// (which points into `bytes`).
struct adm_file {
  std::vector<uint8_t> bytes;
  adm_view_t v{};
  bool ok = false;
};

adm_file read_adm(const std::string& description)
{
  adm_file f;
  int fd = fixture_fd(description);
  uint8_t buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
    f.bytes.insert(f.bytes.end(), buf, buf + n);
  close(fd);
  f.ok = adm_read(f.bytes.data(), f.bytes.size(), &f.v);
  return f;
}

TEST(AdmHeader, EveryFieldFromItsOffset)
{
  // Every field a value of its own, the signed ones negative.
  adm_file f = read_adm(R"(
adm hl=0x1234 len=0x89abcdef a=-2 b=0xfe c=-70000 d=-3 len1=0x01020304 e=0xfffffffe
field type=0x01 hex=0a000000
ddesc type=0x60 size=4
)");
  ASSERT_TRUE(f.ok);
  const adm_trk_header_t& h = f.v.th;
  EXPECT_EQ(h.hl, 0x1234);
  EXPECT_EQ(h.len, 0x89abcdefu);
  EXPECT_EQ(h.a, -2);
  EXPECT_EQ(h.b, 0xfe);
  EXPECT_EQ(h.c, -70000);
  EXPECT_EQ(h.d, -3);
  EXPECT_EQ(h.len1, 0x01020304u);
  EXPECT_EQ(h.start_hdr_tbl, 45u);  // right after the header
  EXPECT_EQ(h.hdr_tbl_entries, 1u);
  EXPECT_EQ(h.start_data_desc_tbl, 49u);
  EXPECT_EQ(h.data_desc_tbl_entries, 1u);
  EXPECT_EQ(h.start_hdr, 53u);
  EXPECT_EQ(h.e, 0xfffffffeu);
  EXPECT_EQ(f.v.size, 57u);
}

TEST(AdmHeader, ShorterThanItsHeaderIsRefused)
{
  EXPECT_FALSE(read_adm("adm\ncut at=44\n").ok);
  EXPECT_FALSE(read_adm("adm\ncut at=0\n").ok);
  // 45 bytes are a file: a header with empty tables.
  adm_file f = read_adm("adm\n");
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.v.size, 45u);
  EXPECT_EQ(f.v.hdr_tbl.in_file, 0u);
  EXPECT_EQ(f.v.data_tbl.in_file, 0u);
  EXPECT_EQ(f.v.pt_cnt, 0u);
}

TEST(AdmTables, DescriptorsAsStored)
{
  adm_file f = read_adm(R"(
adm
field type=0x2c text="abc"
field type=0x45 hex=ffff
ddesc type=0x60 size=0x1234 a=7
ddesc type=0x63 size=1
)");
  ASSERT_TRUE(f.ok);
  ASSERT_EQ(f.v.hdr_tbl.in_file, 2u);
  ASSERT_EQ(f.v.data_tbl.in_file, 2u);
  adm_descriptor_t d = adm_descriptor(&f.v, &f.v.hdr_tbl, 1);
  EXPECT_EQ(d.type, 0x45);
  EXPECT_EQ(d.size, 2);
  d = adm_descriptor(&f.v, &f.v.data_tbl, 0);
  EXPECT_EQ(d.type, 0x60);
  EXPECT_EQ(d.a, 7);
  EXPECT_EQ(d.size, 0x1234);
  EXPECT_EQ(adm_descriptor(&f.v, &f.v.data_tbl, 1).type, 0x63);
}

TEST(AdmTables, OnlyWholeEntriesInTheFileAreRead)
{
  // The header table of three entries ends two bytes short of its third:
  // two are read; the data table behind it is wholly outside.
  adm_file f = read_adm(R"(
adm
field type=0x2c text="a"
field type=0x2d int=1
field type=0x30 int=points
ddesc type=0x60 size=4
cut at=55
)");
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.v.hdr_tbl.entries, 3u);
  EXPECT_EQ(f.v.hdr_tbl.in_file, 2u);
  EXPECT_EQ(f.v.data_tbl.start, 57u);
  EXPECT_EQ(f.v.data_tbl.entries, 1u);
  EXPECT_EQ(f.v.data_tbl.in_file, 0u);

  // A table that claims more entries than the file holds: those that lie
  // in the file are read (whatever bytes they are), no more.
  f = read_adm(R"(
adm hdr_tbl_entries=1000
field type=0x01 hex=00000000
field type=0x02 hex=00000000
)");
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.v.hdr_tbl.entries, 1000u);
  EXPECT_EQ(f.v.hdr_tbl.in_file, (f.v.size - 45) / 4);

  // Offsets at the top of the 32-bit range do not wrap to the start.
  f = read_adm(R"(
adm start_hdr_tbl=0xfffffffc hdr_tbl_entries=2 start_data_desc_tbl=0xffffffff data_desc_tbl_entries=0xffffffff
field type=0x2d int=1
)");
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.v.hdr_tbl.in_file, 0u);
  EXPECT_EQ(f.v.data_tbl.in_file, 0u);
  EXPECT_EQ(f.v.numtp, 0u);
}

TEST(AdmFields, DecodeInt)
{
  const uint8_t b[] = {0x10, 0x01, 0, 0, 0, 0, 0, 0x80, 0xff, 0xff};
  EXPECT_EQ(decode_int(b, 0), 0);
  EXPECT_EQ(decode_int(b, 1), 0x10);
  EXPECT_EQ(decode_int(b, 2), 272);  // 0x10 0x01
  EXPECT_EQ(decode_int(b, 8), INT64_MIN + 0x0110);
  EXPECT_EQ(decode_int(b, 10), decode_int(b, 8));  // the first 8 bytes count
}

TEST(AdmFields, NameCountAndOffset)
{
  // Fields that are not interpreted still take their room in the header
  // data area; a later field of a type replaces an earlier one; a count
  // or offset keeps the low 32 bits of its value.
  adm_file f = read_adm(R"(
adm
field type=0x01 hex=0a000000
field type=0x2c text="first name"
field type=0x2d int=7 size=2
field type=0x2c text="second"
field type=0x2d hex=0300000001000000
field type=0x30 int=5
field type=0x30 int=points size=4
point lat=1 lon=2
point lat=3 lon=4
point lat=5 lon=6
)");
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.v.name), f.v.namelen), "second");
  EXPECT_EQ(f.v.name, f.bytes.data() + f.v.th.start_hdr + 4 + 10 + 2);
  EXPECT_EQ(f.v.numtp, 3u);
  EXPECT_TRUE(f.v.have_dstart);
  EXPECT_EQ(f.v.dstart, f.v.size - 3 * ADM_TRACK_POINT_SIZE);
  EXPECT_EQ(f.v.hlen, 4u + 10 + 2 + 6 + 8 + 4 + 4);
  EXPECT_EQ(f.v.fields_out, 0u);
  EXPECT_EQ(f.v.pt_cnt, 3u);
}

TEST(AdmFields, NoneGiven)
{
  adm_file f = read_adm("adm\nfield type=0x01 int=9\n");
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.v.name, nullptr);
  EXPECT_EQ(f.v.namelen, 0u);
  EXPECT_EQ(f.v.numtp, 0u);
  EXPECT_FALSE(f.v.have_dstart);
}

TEST(AdmFields, FieldsBeyondTheEndAreLeftOut)
{
  // A second count whose last byte is cut off is not read: the count
  // given before stays.
  adm_file f = read_adm(R"(
adm
field type=0x2d int=3 size=4
field type=0x2d int=9 size=4
cut back=1
)");
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.v.numtp, 3u);
  EXPECT_EQ(f.v.fields_out, 1u);

  // A name of 60000 bytes of which 8 are there is left out. A field that
  // is not interpreted is not counted as left out, but its size still
  // moves the fields after it.
  f = read_adm(R"(
adm
field type=0x2c text="far away" size=60000
field type=0x45 hex=ffff size=60000
)");
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.v.name, nullptr);
  EXPECT_EQ(f.v.namelen, 0u);
  EXPECT_EQ(f.v.fields_out, 1u);
  EXPECT_EQ(f.v.hlen, 120000u);
}

// How many points are read, for a count, an offset and a cut.
struct point_range_case {
  const char* what;
  const char* description;
  uint32_t numtp, pt_cnt;
};

// GoogleTest names a case by this, not by its bytes.
void PrintTo(const point_range_case& c, std::ostream* os) { *os << c.what; }

class AdmPointRange : public testing::TestWithParam<point_range_case> {};

TEST_P(AdmPointRange, WholePointsInTheFileUpToTheCount)
{
  const point_range_case& c = GetParam();
  SCOPED_TRACE(c.description);
  adm_file f = read_adm(c.description);
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.v.numtp, c.numtp);
  EXPECT_EQ(f.v.pt_cnt, c.pt_cnt);
  // Every point that is read lies wholly in the file.
  if (f.v.pt_cnt > 0) {
    EXPECT_LE(f.v.dstart + uint64_t{ADM_TRACK_POINT_SIZE} * f.v.pt_cnt, f.v.size);
  }
}

#define THREE_POINTS "point lat=1 lon=1\npoint lat=2 lon=2\npoint lat=3 lon=3\n"

INSTANTIATE_TEST_SUITE_P(
    Cases, AdmPointRange,
    testing::Values(
        point_range_case{"all", "adm\nfield type=0x2d int=3\nfield type=0x30 int=points\n" THREE_POINTS, 3, 3},
        point_range_case{"fewer announced",
                         "adm\nfield type=0x2d int=2\nfield type=0x30 int=points\n" THREE_POINTS, 2, 2},
        point_range_case{"more announced",
                         "adm\nfield type=0x2d int=4\nfield type=0x30 int=points\n" THREE_POINTS, 4, 3},
        point_range_case{"cut by a byte",
                         "adm\nfield type=0x2d int=3\nfield type=0x30 int=points\n" THREE_POINTS "cut back=1\n", 3,
                         2},
        point_range_case{"cut at a point",
                         "adm\nfield type=0x2d int=3\nfield type=0x30 int=points\n" THREE_POINTS "cut back=21\n", 3,
                         2},
        point_range_case{"cut into the second",
                         "adm\nfield type=0x2d int=3\nfield type=0x30 int=points\n" THREE_POINTS "cut back=22\n", 3,
                         1},
        point_range_case{"count without offset", "adm\nfield type=0x2d hex=1001\n" THREE_POINTS, 272, 0},
        point_range_case{"offset without count", "adm\nfield type=0x30 int=points\n" THREE_POINTS, 0, 0},
        point_range_case{"offset at the end",
                         "adm\nfield type=0x2d int=0xffffffff\nfield type=0x30 int=points\n", 0xffffffff, 0},
        point_range_case{"offset past the end",
                         "adm\nfield type=0x2d int=0xffffffff\nfield type=0x30 int=0xffffffff\n" THREE_POINTS,
                         0xffffffff, 0},
        point_range_case{"offset into the header",
                         "adm\nfield type=0x2d int=100\nfield type=0x30 int=0\n", 100, 2}),
    [](const testing::TestParamInfo<point_range_case>& i) {
      std::string n = i.param.what;
      for (char& ch : n)
        if (ch == ' ')
          ch = '_';
      return n;
    });

TEST(AdmPoints, FieldsFromTheirOffsets)
{
  adm_file f = read_adm(R"(
adm
field type=0x2d int=2
field type=0x30 int=points
point lat=-2147483648 lon=2147483647 ts=-1 depth=-5 d=0xab tempr=-7
point lat=596523154 lon=-119304631 ts=0 depth=1070022170 d=1 tempr=11930463
)");
  ASSERT_EQ(f.v.pt_cnt, 2u);
  adm_track_point_t p = adm_point(&f.v, 0);
  EXPECT_EQ(p.lat, INT32_MIN);
  EXPECT_EQ(p.lon, INT32_MAX);
  EXPECT_EQ(p.timestamp, -1);
  EXPECT_EQ(p.depth, -5);
  EXPECT_EQ(p.d, 0xab);
  EXPECT_EQ(p.tempr, -7);
  p = adm_point(&f.v, 1);
  EXPECT_EQ(p.lat, 596523154);
  EXPECT_EQ(p.lon, -119304631);
  EXPECT_EQ(p.timestamp, 0);
  EXPECT_EQ(p.depth, 1070022170);
  EXPECT_EQ(p.d, 1);
  EXPECT_EQ(p.tempr, 11930463);
}

TEST(AdmPoints, TimeDepthAndTemperature)
{
  char buf[64];
  struct {
    int32_t ts;
    const char* text;
  } times[] = {{0, "1989-12-31T00:00:00Z"},
               {-1, "1989-12-30T23:59:59Z"},
               {INT32_MAX, "2058-01-18T03:14:07Z"},
               {INT32_MIN, "1921-12-12T20:45:52Z"}};
  for (const auto& t : times) {
    adm_track_point_t p{};
    p.timestamp = t.ts;
    adm_point_time(&p, buf, sizeof buf);
    EXPECT_STREQ(buf, t.text) << t.ts;
  }
  // A buffer too small for the text gives an empty text.
  adm_track_point_t p{};
  adm_point_time(&p, buf, 10);
  EXPECT_STREQ(buf, "");

  p.depth = 1070022170;  // centimetres: 1.0 m as the documents show it
  EXPECT_NEAR(adm_point_depth(&p), 99.99780531, 1e-8);
  p.depth = 1067808471;  // the zero of the scale
  EXPECT_NEAR(adm_point_depth(&p), 0.0, 1e-5);
  p.tempr = 11930463 * 16;
  EXPECT_NEAR(adm_point_tempr(&p), 16.0, 1e-6);
  p.depth = p.tempr = ADM_NO_VALUE;
  EXPECT_TRUE(std::isnan(adm_point_depth(&p)));
  EXPECT_TRUE(std::isnan(adm_point_tempr(&p)));
  // Next to the marker there are values.
  p.depth = p.tempr = ADM_NO_VALUE + 1;
  EXPECT_FALSE(std::isnan(adm_point_depth(&p)));
  EXPECT_FALSE(std::isnan(adm_point_tempr(&p)));
}

}  // namespace
