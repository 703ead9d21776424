// SPDX-License-Identifier: MIT
// The archive reader: container, text forms, record decoding and the
// handling of records that do not fit their blocks.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "fshfunc.h"
#include "test_support.h"
#include "util.h"

namespace {

TEST(Text, GuidGroups)
{
  EXPECT_STREQ(guid_to_string(0x0001000200030004ull), "1-2-3-4");
  EXPECT_STREQ(guid_to_string(~0ull), "65535-65535-65535-65535");
  EXPECT_STREQ(guid_to_string(0), "0-0-0-0");
  EXPECT_STREQ(guid_to_string(0x8000000000000001ull), "32768-0-0-1");
}

TEST(Text, Timestamps)
{
  char buf[24];
  fsh_timestamp_t ts{3661, 1};
  EXPECT_EQ(fsh_timetostr(&ts, buf, sizeof buf), 20);
  EXPECT_STREQ(buf, "1970-01-02T01:01:01Z");
  ts = {0, 0};
  fsh_timetostr(&ts, buf, sizeof buf);
  EXPECT_STREQ(buf, "1970-01-01T00:00:00Z");
  // The largest stored values: day 65535 and a time of day past 24 hours.
  ts = {0xffffffffu, 0xffff};
  fsh_timetostr(&ts, buf, sizeof buf);
  EXPECT_STREQ(buf, "2285-07-13T06:28:15Z");
  // A buffer too small for the text gives no text.
  EXPECT_EQ(fsh_timetostr(&ts, buf, 10), 0);
}

// The UTC texts of both programs are the C library's breakdown and
// strftime's "%Y-%m-%dT%H:%M:%SZ": every day from 1900 to 9999 (at its
// last second and at one that moves through the day), every second of one day, and the
// edges of the range and beyond it, where the C library writes them.
TEST(Text, UtcTextIsTheCLibrarys)
{
  auto libc = [](int64_t t) {
    time_t tt = static_cast<time_t>(t);
    struct tm tm;
    char text[64];
    if (!gmtime_r(&tt, &tm) || !std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm))
      return std::string("(none)");
    return std::string(text);
  };
  auto ours = [](int64_t t) {
    char buf[64] = "(none)";
    int n = utc_text(t, buf, sizeof buf);
    EXPECT_EQ(static_cast<size_t>(n), n ? std::strlen(buf) : 0) << t;
    return std::string(buf);
  };
  const int64_t from = -2208988800, to = 253402300800;  // 1900-01-01, 10000-01-01
  int wrong = 0;
  for (int64_t t = from, d = 0; t < to && wrong < 10; t += 86400, d++) {
    for (int64_t x : {t + d * 4321 % 86400, t + 86399}) {
      if (libc(x) != ours(x)) {
        ADD_FAILURE() << x << ": " << libc(x) << " from the C library, " << ours(x) << " from utc_text";
        wrong++;
      }
    }
  }
  for (int64_t t = 0; t < 86400 && wrong < 10; t++) {
    const int64_t x = 951782400 + t;  // 2000-02-29
    if (libc(x) != ours(x)) {
      ADD_FAILURE() << x << ": " << libc(x) << " from the C library, " << ours(x) << " from utc_text";
      wrong++;
    }
  }
  for (int64_t x : {from - 1, from, int64_t{-1}, int64_t{0}, to - 1, to, int64_t{1} << 40, -(int64_t{1} << 40)})
    EXPECT_EQ(libc(x), ours(x)) << x;
  // A buffer too small for the text gives no text and leaves it as it was.
  char small[20] = "kept";
  EXPECT_EQ(utc_text(0, small, sizeof small), 0);
  EXPECT_STREQ(small, "kept");
}

TEST(Container, BlocksKeepTheirDataWithEvenLengths)
{
  test_archive a(R"(
archive flobs=2
flob
block type=0x05 guid=0-0-0-1
hex 0102030405
block type=0x06 guid=0-0-0-2 len=0
flob
block type=0x07 guid=0-0-0-3 len=65535
zeros 65535
u8 0x99
)");
  ASSERT_EQ(a.blk_cnt, 3u);
  EXPECT_EQ(a.blk[0].hdr.len, 5);
  EXPECT_EQ(fsh_block_data_len(&a.blk[0]), 5);  // in a buffer of 6, zero padded
  EXPECT_EQ(std::memcmp(a.blk[0].data, "\x01\x02\x03\x04\x05\x00", 6), 0);
  EXPECT_EQ(a.blk[1].hdr.guid, 2u);
  EXPECT_NE(a.blk[1].data, nullptr);  // empty, but there
  EXPECT_EQ(fsh_block_data_len(&a.blk[1]), 0);
  // Two FLOBs give one list: the second FLOB's block took the place of
  // the first FLOB's terminator.
  EXPECT_EQ(a.blk[2].hdr.type, 0x07);
  EXPECT_EQ(fsh_block_data_len(&a.blk[2]), 65535);  // in a buffer of 65536
  EXPECT_EQ(a.blk[2].data[65535], 0x99);
  EXPECT_EQ(a.blk[3].hdr.type, FSH_BLK_ILL);
  EXPECT_EQ(a.blk[3].data, nullptr);
}

TEST(Container, TruncatedDataIsKeptZeroFilled)
{
  clear_log();
  test_archive a(R"(
archive
flob
block type=0x05 guid=0-0-0-1
hex 0102030405060708
cut back=3
)");
  ASSERT_EQ(a.blk_cnt, 1u);
  EXPECT_EQ(std::memcmp(a.blk[0].data, "\x01\x02\x03\x04\x05\x00\x00\x00", 8), 0);
  EXPECT_NE(logged().find("# block data truncated, read 5 of 8\n"), std::string::npos) << logged();
  // The one damage line, marked for the host that lists them apart.
  EXPECT_EQ(damage_logged(), "# block data truncated, read 5 of 8\n");
}

TEST(Container, FirstBlockEmptyLeavesOnlyTheTerminator)
{
  test_archive a("archive\nflob\n");
  EXPECT_EQ(a.blk_cnt, 0u);
  ASSERT_NE(a.blk, nullptr);
  EXPECT_EQ(a.blk[0].hdr.type, FSH_BLK_ILL);
  // An archive that holds nothing is released like any other.
  fsh_archive_t none{};
  fsh_archive_free(&none);
  EXPECT_EQ(none.blk, nullptr);
}

TEST(Container, ManyBlocksGrowOneList)
{
  std::string desc = "archive flobs=3\n";
  for (int f = 0; f < 3; f++) {
    desc += "flob\n";
    for (int b = 0; b < 700; b++)
      desc += "block type=0x05 guid=0-0-" + std::to_string(f) + "-" + std::to_string(b) + "\nu32 " +
              std::to_string(f * 1000 + b) + "\n";
  }
  test_archive a(desc);
  ASSERT_EQ(a.blk_cnt, 2100u);
  for (int i = 0; i < 2100; i++)
    ASSERT_EQ(le_u32(a.blk[i].data), static_cast<uint32_t>(i / 700 * 1000 + i % 700)) << i;
}

// The bytes of the file of `description`.
std::vector<uint8_t> fixture_bytes(const std::string& description)
{
  int fd = fixture_fd(description);
  std::vector<uint8_t> file;
  uint8_t buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
    file.insert(file.end(), buf, buf + n);
  close(fd);
  return file;
}

// The two sources (a descriptor, as the programs read; memory, as the GDAL
// driver reads) give the same block list: the same headers and the same
// data, wherever a block ends, and the same log.
TEST(Container, MemoryAndDescriptorGiveOneList)
{
  const char* cases[] = {
      // A block whose data runs past its FLOB into the next one's bytes.
      "archive flobs=2\nflob\nblock type=0x05 guid=0-0-0-1 len=65000\nzeros 65000\n"
      "block type=0x06 guid=0-0-0-2 len=2000\nhex 0102\nzeros 1998\nflob\nwpt guid=0-0-0-3\n",
      // The file ends in a block's data: zero filled.
      "archive\nflob\nwpt guid=0-0-0-1 name=\"ab\"\nblock type=0x05 guid=0-0-0-2\nhex 0102030405060708\ncut back=3\n",
      // The file ends in the data of the only block.
      "archive\nflob\nblock type=0x05 guid=0-0-0-2\nhex 0102030405060708\ncut back=3\n",
      // A FLOB filled up to its end, odd lengths, an empty block.
      "archive flobs=1\nflob\nblock type=0x05 guid=0-0-0-1 len=65479\nzeros 65479\n"
      "block type=0x06 guid=0-0-0-2 len=0\n",
      // The second FLOB header has the wrong magic: the first FLOB is all.
      "archive flobs=2\nflob\nwpt guid=0-0-0-1\nflob magic=\"RAYFLOB2\"\nwpt guid=0-0-0-2\n",
  };
  for (const char* c : cases) {
    test_archive fd(c);
    const std::string fd_log = logged();
    std::vector<uint8_t> file = fixture_bytes(c);
    fsh_archive_t mem, quiet;
    char err[256] = "";
    clear_log();
    ASSERT_EQ(fsh_archive_read_mem(file.data(), file.size(), &mem, err, sizeof err, test_log()), 0) << err;
    EXPECT_EQ(logged(), fd_log) << c;
    // Without a sink nothing is logged, and the same is read.
    clear_log();
    ASSERT_EQ(fsh_archive_read_mem(file.data(), file.size(), &quiet, err, sizeof err, nullptr), 0) << err;
    EXPECT_EQ(logged(), "");
    EXPECT_EQ(quiet.blk_cnt, fd.blk_cnt) << c;
    fsh_archive_free(&quiet);
    ASSERT_EQ(mem.blk_cnt, fd.blk_cnt) << c;
    for (size_t i = 0; i <= fd.blk_cnt; i++) {
      const fsh_block_t &x = fd.blk[i], &y = mem.blk[i];
      EXPECT_EQ(x.hdr.guid, y.hdr.guid) << c << i;
      EXPECT_EQ(x.hdr.len, y.hdr.len) << c << i;
      EXPECT_EQ(x.hdr.type, y.hdr.type) << c << i;
      ASSERT_EQ(x.data == nullptr, y.data == nullptr) << c << i;
      if (x.data) {
        EXPECT_EQ(std::memcmp(x.data, y.data, static_cast<size_t>((x.hdr.len + 1) & ~1)), 0) << c << i;
      }
    }
    fsh_archive_free(&mem);
  }
}

// From memory a failure is returned as a sentence, the program's message
// without the log's "# " and line feed, and nothing is kept.
TEST(Container, MemoryFailuresAreReturned)
{
  struct {
    const char* desc;
    const char* err;
  } cases[] = {
      {"archive magic=\"RL80\"\nflob\n", "no RL90 header"},
      {"archive\ncut at=3\n", "file header truncated, read 3 of 28"},
      {"archive\nflob\ncut at=38\n", "flob header truncated, read 10 of 14"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> file = fixture_bytes(c.desc);
    fsh_archive_t a;
    char err[256] = "";
    EXPECT_EQ(fsh_archive_read_mem(file.data(), file.size(), &a, err, sizeof err, test_log()), -1) << c.desc;
    EXPECT_STREQ(err, c.err);
    EXPECT_EQ(a.blk, nullptr);
  }
}

// ---------------------------------------------------------------------
// Decoding.

// What the decoders logged: the log from their first line on.
std::string decode_log()
{
  size_t at = logged().find("# decoding routes\n");
  return at == std::string::npos ? std::string() : logged().substr(at);
}

TEST(Decode, SegmentsAreFoundByGuid)
{
  test_archive d(R"(
archive
flob
tmeta guid=0-0-1-0 name="A" segs=0-0-0-1,0-0-0-9,0-0-0-2
tmeta guid=0-0-2-0 name="B" segs=0-0-0-2,0-0-0-2
tmeta guid=0-0-3-0 name="none"
tseg guid=0-0-0-2
pt north=1 east=1
tseg guid=0-0-0-1
pt north=2 east=2
tseg guid=0-0-0-2
pt north=3 east=3
pt north=4 east=4
)");
  ASSERT_EQ(d.trk_cnt, 3);
  const track_t* a = &d.trk[0];
  ASSERT_EQ(a->mta.guid_cnt, 3);
  EXPECT_EQ(fsh_track_point(&a->tseg[0], 0).north, 2);
  // No block carries 0-0-0-9: an empty segment, the others unaffected.
  EXPECT_EQ(a->tseg[1].bhdr, nullptr);
  EXPECT_EQ(a->tseg[1].pt_cnt, 0);
  // The later of two blocks with one GUID is used, here and by track B
  // for both of its segments.
  EXPECT_EQ(a->tseg[2].pt_cnt, 2);
  EXPECT_EQ(fsh_track_point(&a->tseg[2], 1).north, 4);
  EXPECT_EQ(d.trk[1].tseg[0].bhdr, a->tseg[2].bhdr);
  EXPECT_EQ(d.trk[1].tseg[1].bhdr, a->tseg[2].bhdr);
  EXPECT_EQ(d.trk[2].mta.guid_cnt, 0);
  EXPECT_NE(d.trk[2].tseg, nullptr);
  EXPECT_STREQ(std::string(d.trk[2].mta.name, 16).c_str(), "none");
}

// A later block of a GUID replaces the earlier one whatever it holds: one
// with a negative point count is a segment of no points, not a block to
// pass over.
TEST(Decode, ReplacingSegmentWithNegativeCountHasNoPoints)
{
  test_archive d(R"(
archive
flob
tmeta guid=0-0-1-0 name="A" segs=0-0-0-1
tseg guid=0-0-0-1
pt north=1 east=1
pt north=2 east=2
tseg guid=0-0-0-1 cnt=-5
pt north=3 east=3
)");
  ASSERT_EQ(d.trk_cnt, 1);
  EXPECT_EQ(d.trk[0].tseg[0].bhdr, &d.blk[2].hdr);
  EXPECT_EQ(d.trk[0].tseg[0].pt_cnt, 0);
  EXPECT_EQ(fsh_tseg_points(&d.blk[2], test_log()), 0);
}

// The segment index that the programs' decoder and the GDAL driver share:
// blocks added in any order, made whole once.
struct seg_index_case {
  const char* what;
  std::vector<fsh_seg_entry_t> added;
  bool written_only;
  size_t replaced;
  // GUID and the place of the entry found; place 0: none found.
  std::vector<std::pair<uint64_t, uint32_t>> found;
};

TEST(SegmentIndex, LastBlockOfAGuidWinsAndUnwrittenAreDroppedWhenAsked)
{
  const seg_index_case cases[] = {
      {"last place wins, whatever the order of adding",
       {{5, 30, 0, 1, 0}, {5, 10, 0, 1, 0}, {2, 20, 0, 1, 0}, {5, 20, 0, 1, 0}},
       false,
       2,
       {{5, 30}, {2, 20}, {7, 0}}},
      {"a block without written points is kept for the programs",
       {{5, 10, 0, 3, 0}, {5, 20, 0, 0, 0}, {6, 5, 0, 0, 0}},
       false,
       1,
       {{5, 20}, {6, 5}}},
      {"and dropped for the driver, even where an earlier block of its GUID had points",
       {{5, 10, 0, 3, 0}, {5, 20, 0, 0, 0}, {6, 5, 0, 0, 0}, {8, 1, 0, 2, 0}},
       true,
       1,
       {{5, 0}, {6, 0}, {8, 1}}},
      {"nothing added", {}, true, 0, {{1, 0}}},
  };
  for (const seg_index_case& c : cases) {
    SCOPED_TRACE(c.what);
    fsh_seg_index_t x{nullptr, 0};
    for (const fsh_seg_entry_t& e : c.added)
      ASSERT_TRUE(fsh_seg_index_add(&x, e));
    EXPECT_EQ(fsh_seg_index_done(&x, c.written_only), c.replaced);
    size_t found = 0;
    for (const auto& [guid, at] : c.found) {
      const fsh_seg_entry_t* e = fsh_seg_find(&x, guid);
      EXPECT_EQ(e ? e->at : 0u, at) << "GUID " << guid;
      found += e != nullptr;
    }
    // What is held is what can be found: nothing else.
    EXPECT_EQ(x.cnt, found);
    fsh_seg_index_free(&x);
  }
}

TEST(Decode, RouteParts)
{
  test_archive d(R"(
archive
flob
route guid=0-0-0-1 name="R" cmt="c"
hdr2 lat0=1 lon0=2 lat1=3 lon1=4 a=5 c=6
hdr3
route guid=0-0-0-2 name="Two" guids=0-0-0-7,0-0-0-8
hdr2 a=-1 c=-2
rpt a=1 sym=5
rpt a=2 sym=6
hdr3
rwpt guid=0-0-0-7 north=10 name="Five5" cmt="Thr"
rwpt guid=0-0-0-8 north=20 name="x"
)");
  ASSERT_EQ(d.rte_cnt, 2);
  const route21_t* r = &d.rte[0];
  // No GUIDs: hdr2 follows the texts directly.
  EXPECT_EQ(r->hdr.guid_cnt, 0);
  ASSERT_TRUE(fsh_route_has_hdr2(r));
  fsh_hdr2 h2 = fsh_route_hdr2(r);
  EXPECT_EQ(h2.raw, d.blk[0].data + 8 + 2);
  EXPECT_EQ(h2.lon1, 4);
  EXPECT_EQ(h2.c, 6);
  ASSERT_TRUE(fsh_route_has_hdr3(r));
  EXPECT_EQ(r->hdr3.wpt_cnt, 0);

  r = &d.rte[1];
  EXPECT_EQ(fsh_route_guid(r, 1), 8u);
  EXPECT_EQ(fsh_route_pt(r, 1).sym, 6);
  ASSERT_EQ(r->hdr3.wpt_cnt, 2);
  fsh_rwpt_iter it = fsh_route_wpts(r);
  const int64_t first = it.off;
  uint64_t g;
  fsh_wpt_data_t w;
  ASSERT_TRUE(fsh_route_wpt_next(&it, &g, &w));
  EXPECT_EQ(g, 7u);
  EXPECT_EQ(std::string(w.txt_data, w.name_len + w.cmt_len), "Five5Thr");
  // A waypoint with a 5-byte name and a 3-byte comment is followed by the
  // next one 64 bytes after its start.
  EXPECT_EQ(it.off, first + 64);
  ASSERT_TRUE(fsh_route_wpt_next(&it, &g, &w));
  EXPECT_EQ(g, 8u);
  EXPECT_EQ(w.north, 20);
  EXPECT_EQ(it.off, fsh_block_data_len(&d.blk[1]));
  EXPECT_FALSE(fsh_route_wpt_next(&it, &g, &w));
  EXPECT_EQ(decode_log().find("block"), std::string::npos) << logged();
}

TEST(Decode, EveryBlockIsLoggedByBothPasses)
{
  test_archive a("archive\nflob\nblock type=0x42 guid=1-1-1-1\nu8 1\nwpt guid=0-0-0-1\n");
  EXPECT_EQ(a.rte_cnt, 0);
  EXPECT_EQ(a.trk_cnt, 0);
  EXPECT_EQ(a.rte, nullptr);
  EXPECT_EQ(a.trk, nullptr);
  EXPECT_EQ(decode_log(),
            "# decoding routes\n# decoding 0x42\n# decoding 0x01\n"
            "# decoding track metas\n# decoding 0x42\n# decoding 0x01\n");
}

// The one walk over the records: each kind asked for in the order of the
// blocks, passing over the others. Traced, it logs what the programs'
// decoders log; untraced (as the GDAL driver walks, its log going to
// GDAL's debug messages), nothing for records that load whole.
TEST(Walk, KindsAskedForAndTheTraceOnlyWhenAsked)
{
  test_archive d(R"(
archive
flob
wpt guid=0-0-0-1 name="W"
route guid=0-0-0-2 name="R"
hdr2
hdr3
tmeta guid=0-0-0-3 name="T" segs=0-0-0-4
tseg guid=0-0-0-4
pt north=1 east=1
)");
  const std::string every = "# decoding 0x01\n# decoding 0x21\n# decoding 0x0e\n# decoding 0x0d\n";
  struct {
    unsigned kinds;
    bool trace;
    const char* found;  // one letter a record: W, R, T (meta), S (segment)
    std::string log;
  } cases[] = {
      {FSH_REC_ALL, false, "WRTS", ""},
      {FSH_REC_ROUTE | FSH_REC_TMETA, false, "RT", ""},
      {FSH_REC_TMETA, false, "T", ""},
      {FSH_REC_ALL, true, "WRTS", "# decoding 0x01\n# decoding 0x21\n# route21\n# decoding 0x0e\n# track meta\n# decoding 0x0d\n"},
      {FSH_REC_TMETA, true, "T", "# decoding 0x01\n# decoding 0x21\n# decoding 0x0e\n# track meta\n# decoding 0x0d\n"},
      {FSH_REC_ROUTE, true, "R", "# decoding 0x01\n# decoding 0x21\n# route21\n# decoding 0x0e\n# decoding 0x0d\n"},
      {FSH_REC_WPT | FSH_REC_TSEG, true, "WS", every},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kinds " << c.kinds << (c.trace ? ", traced" : ""));
    clear_log();
    std::string found;
    fsh_record_t rec;
    for (const fsh_block_t* b = d.blk; (b = fsh_next_record(b, c.kinds, &rec, test_log(), c.trace)); b++)
      found += rec.kind == FSH_REC_WPT ? 'W' : rec.kind == FSH_REC_ROUTE ? 'R' : rec.kind == FSH_REC_TMETA ? 'T' : 'S';
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(logged(), c.log);
  }
}

// Damaged records: every count and length from the card is cut to what its
// block holds, each cut is logged once with the block's GUID, and nothing
// beyond a block's data is ever read (the sanitizer build checks that).
TEST(Damaged, RecordsAreCutToTheirBlocks)
{
  test_archive d(R"(
archive
flob
# 58-byte meta naming 3 segments, room for 1 GUID
tmeta guid=0-0-0-1 name="cut" segs=0-0-0-9 guid_cnt=3
# meta too short for its fixed part
block type=0x0e guid=0-0-0-2
zeros 20
# segment announcing 10 points, holding 2 and a half
tseg guid=0-0-0-9 cnt=10
pt north=1
pt north=2
hex 01020304050607
# segment without room for its header: not a record, the GUID's earlier
# block stays in use
block type=0x0d guid=0-0-0-9
hex 0102
# route whose GUID list runs past the end
route guid=0-0-0-3 name="g" guids=1-1-1-1 guid_cnt=500
# route waypoint whose texts run past the end
route guid=0-0-0-4 name="w"
hdr2
hdr3 wpt_cnt=3
rwpt guid=0-0-0-5 name="abc" cmt="defgh" cmt_len=200
# route too short for its header
block type=0x21 guid=0-0-0-6
hex 0102
)");
  ASSERT_EQ(d.trk_cnt, 1);
  EXPECT_EQ(d.trk[0].mta.guid_cnt, 1);
  EXPECT_EQ(d.trk[0].tseg[0].pt_cnt, 2);
  ASSERT_EQ(d.rte_cnt, 2);
  EXPECT_EQ(d.rte[0].hdr.guid_cnt, 1);
  EXPECT_FALSE(fsh_route_has_hdr2(&d.rte[0]));
  EXPECT_EQ(d.rte[1].hdr3.wpt_cnt, 1);
  fsh_rwpt_iter it = fsh_route_wpts(&d.rte[1]);
  uint64_t g;
  fsh_wpt_data_t w;
  ASSERT_TRUE(fsh_route_wpt_next(&it, &g, &w));
  EXPECT_EQ(std::string(w.txt_data, w.name_len + w.cmt_len), "abcdefgh");
  EXPECT_LE(it.off, fsh_block_data_len(fsh_block_of(d.rte[1].bhdr)));

  // Both passes were logged; these lines came from the cuts.
  std::string cuts, log = decode_log();
  for (size_t p = 0, e; (e = log.find('\n', p)) != std::string::npos; p = e + 1)
    if (log.compare(p, 8, "# block ") == 0)
      cuts += log.substr(p, e + 1 - p);
  EXPECT_EQ(damage_logged(), cuts);
  EXPECT_EQ(cuts,
            "# block 0-0-0-3, type 0x21: route GUIDs cut from 500 to 1\n"
            "# block 0-0-0-4, type 0x21: route waypoint 0 texts cut from 203 to 8 bytes\n"
            "# block 0-0-0-4, type 0x21: route waypoints cut from 3 to 1\n"
            "# block 0-0-0-6, type 0x21: route of 2 bytes skipped, needs 8\n"
            "# block 0-0-0-1, type 0x0e: track meta GUIDs cut from 3 to 1\n"
            "# block 0-0-0-2, type 0x0e: track meta of 20 bytes skipped, needs 58\n"
            "# block 0-0-0-9, type 0x0d: track segment points cut from 10 to 2\n"
            "# block 0-0-0-9, type 0x0d: track segment of 2 bytes skipped, needs 8\n");
}

TEST(Damaged, WaypointBlocks)
{
  test_archive a(R"(
archive
flob
wpt guid=0-0-0-1 name="Harbour" cmt="entrance" cmt_len=255
block type=0x01 guid=0-0-0-2
zeros 47
)");
  clear_log();
  uint64_t g;
  fsh_wpt_data_t w;
  ASSERT_TRUE(fsh_wpt01_get(&a.blk[0], &g, &w, test_log()));
  EXPECT_EQ(std::string(w.txt_data, w.name_len), "Harbour");
  EXPECT_EQ(std::string(w.txt_data + w.name_len, w.cmt_len), "entrance");
  EXPECT_FALSE(fsh_wpt01_get(&a.blk[1], &g, &w, test_log()));
  EXPECT_EQ(logged(),
            "# block 0-0-0-1, type 0x01: waypoint texts cut from 262 to 15 bytes\n"
            "# block 0-0-0-2, type 0x01: waypoint of 47 bytes skipped, needs 48\n");
}

}  // namespace
