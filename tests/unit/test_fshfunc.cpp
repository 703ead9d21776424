// SPDX-License-Identifier: MIT
// The archive reader's records: their decoding and the handling of
// records that do not fit their blocks.
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fshfunc.h"
#include "test_support.h"
#include "util.h"

namespace {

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
