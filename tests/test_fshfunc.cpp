// SPDX-License-Identifier: MIT
// The archive reader: container, text forms, record decoding and the
// handling of records that do not fit their blocks.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fshfunc.h"
#include "test_support.h"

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

TEST(Container, BlocksKeepTheirDataWithEvenLengths)
{
  fsh_block_t* blk = read_archive(R"(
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
  ASSERT_EQ(fsh_block_count(blk), 3);
  EXPECT_EQ(blk[0].hdr.len, 5);
  EXPECT_EQ(fsh_block_data_len(&blk[0]), 5);  // in a buffer of 6, zero padded
  EXPECT_EQ(std::memcmp(blk[0].data, "\x01\x02\x03\x04\x05\x00", 6), 0);
  EXPECT_EQ(blk[1].hdr.guid, 2u);
  EXPECT_NE(blk[1].data, nullptr);  // empty, but there
  EXPECT_EQ(fsh_block_data_len(&blk[1]), 0);
  // Two FLOBs give one list: the second FLOB's block took the place of
  // the first FLOB's terminator.
  EXPECT_EQ(blk[2].hdr.type, 0x07);
  EXPECT_EQ(fsh_block_data_len(&blk[2]), 65535);  // in a buffer of 65536
  EXPECT_EQ(blk[2].data[65535], 0x99);
  EXPECT_EQ(blk[3].hdr.type, FSH_BLK_ILL);
  EXPECT_EQ(blk[3].data, nullptr);
  free_archive(blk);
}

TEST(Container, TruncatedDataIsKeptZeroFilled)
{
  clear_log();
  fsh_block_t* blk = read_archive(R"(
archive
flob
block type=0x05 guid=0-0-0-1
hex 0102030405060708
cut back=3
)");
  ASSERT_EQ(fsh_block_count(blk), 1);
  EXPECT_EQ(std::memcmp(blk[0].data, "\x01\x02\x03\x04\x05\x00\x00\x00", 8), 0);
  EXPECT_NE(logged().find("# block data truncated, read 5 of 8\n"), std::string::npos) << logged();
  free_archive(blk);
}

TEST(Container, FirstBlockEmptyLeavesOnlyTheTerminator)
{
  fsh_block_t* blk = read_archive("archive\nflob\n");
  EXPECT_EQ(fsh_block_count(blk), 0);
  ASSERT_NE(blk, nullptr);
  EXPECT_EQ(blk[0].hdr.type, FSH_BLK_ILL);
  free_archive(blk);
  EXPECT_EQ(fsh_block_count(nullptr), 0);
  fsh_free_block_data(nullptr);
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
  fsh_block_t* blk = read_archive(desc);
  ASSERT_EQ(fsh_block_count(blk), 2100);
  for (int i = 0; i < 2100; i++)
    ASSERT_EQ(le_u32(blk[i].data), static_cast<uint32_t>(i / 700 * 1000 + i % 700)) << i;
  free_archive(blk);
}

// ---------------------------------------------------------------------
// Decoding.

struct decoded {
  fsh_block_t* blk;
  track_t* trk = nullptr;
  route21_t* rte = nullptr;
  int trk_cnt = 0, rte_cnt = 0;

  explicit decoded(const std::string& desc) : blk(read_archive(desc))
  {
    clear_log();
    rte_cnt = fsh_route_decode(blk, &rte);
    trk_cnt = fsh_track_decode(blk, &trk);
  }
  ~decoded()
  {
    std::free(rte);
    fsh_free_tracks(trk, trk_cnt);
    free_archive(blk);
  }
};

TEST(Decode, SegmentsAreFoundByGuid)
{
  decoded d(R"(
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

TEST(Decode, RouteParts)
{
  decoded d(R"(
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
  EXPECT_EQ(logged().find("block"), std::string::npos) << logged();
}

TEST(Decode, EveryBlockIsLoggedByBothPasses)
{
  fsh_block_t* blk = read_archive("archive\nflob\nblock type=0x42 guid=1-1-1-1\nu8 1\nwpt guid=0-0-0-1\n");
  clear_log();
  route21_t* rte;
  track_t* trk;
  EXPECT_EQ(fsh_route_decode(blk, &rte), 0);
  EXPECT_EQ(fsh_track_decode(blk, &trk), 0);
  EXPECT_EQ(rte, nullptr);
  EXPECT_EQ(trk, nullptr);
  EXPECT_EQ(logged(),
            "# decoding routes\n# decoding 0x42\n# decoding 0x01\n"
            "# decoding track metas\n# decoding 0x42\n# decoding 0x01\n");
  free_archive(blk);
}

// Damaged records: every count and length from the card is cut to what its
// block holds, each cut is logged once with the block's GUID, and nothing
// beyond a block's data is ever read (the sanitizer build checks that).
TEST(Damaged, RecordsAreCutToTheirBlocks)
{
  decoded d(R"(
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
  std::string cuts;
  for (size_t p = 0, e; (e = logged().find('\n', p)) != std::string::npos; p = e + 1)
    if (logged().compare(p, 8, "# block ") == 0)
      cuts += logged().substr(p, e + 1 - p);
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
  fsh_block_t* blk = read_archive(R"(
archive
flob
wpt guid=0-0-0-1 name="Harbour" cmt="entrance" cmt_len=255
block type=0x01 guid=0-0-0-2
zeros 47
)");
  clear_log();
  uint64_t g;
  fsh_wpt_data_t w;
  ASSERT_TRUE(fsh_wpt01_get(&blk[0], &g, &w));
  EXPECT_EQ(std::string(w.txt_data, w.name_len), "Harbour");
  EXPECT_EQ(std::string(w.txt_data + w.name_len, w.cmt_len), "entrance");
  EXPECT_FALSE(fsh_wpt01_get(&blk[1], &g, &w));
  EXPECT_EQ(logged(),
            "# block 0-0-0-1, type 0x01: waypoint texts cut from 262 to 15 bytes\n"
            "# block 0-0-0-2, type 0x01: waypoint of 47 bytes skipped, needs 48\n");
  free_archive(blk);
}

}  // namespace
