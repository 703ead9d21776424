// SPDX-License-Identifier: MIT
// The archive reader's container: the text forms, the block list, the
// byte sources and the failures that come back as values.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "brinecast_failures.h"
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

// A file in memory read through the source's read and seek, as a host
// whose bytes are not in memory (GDAL's virtual files) gives them.
fsh_source_t reading_source(fsh_memory_t* m)
{
  fsh_source_t src = fsh_source_memory(m);
  src.bytes = nullptr;
  src.size = 0;
  return src;
}

// The three sources (a descriptor, as the programs read; memory in place,
// as the page reads; memory read through the source's functions, as the
// GDAL driver reads its virtual files) give the same block list: the same
// headers and the same data, wherever a block ends, and the same log.
TEST(Container, EverySourceGivesOneList)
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
    for (bool in_place : {true, false}) {
      SCOPED_TRACE(testing::Message() << c << (in_place ? "in place" : "read"));
      fsh_memory_t m{file.data(), file.size(), 0};
      fsh_source_t src = in_place ? fsh_source_memory(&m) : reading_source(&m);
      fsh_archive_t mem, quiet;
      fsh_failure_t fail;
      clear_log();
      ASSERT_TRUE(fsh_archive_read(&src, &mem, &fail, test_log())) << fail.kind;
      EXPECT_EQ(logged(), fd_log);
      // Without a sink nothing is logged, and the same is read.
      clear_log();
      m.pos = 0;
      ASSERT_TRUE(fsh_archive_read(&src, &quiet, &fail, nullptr)) << fail.kind;
      EXPECT_EQ(logged(), "");
      EXPECT_EQ(quiet.blk_cnt, fd.blk_cnt);
      fsh_archive_free(&quiet);
      ASSERT_EQ(mem.blk_cnt, fd.blk_cnt);
      for (size_t i = 0; i <= fd.blk_cnt; i++) {
        const fsh_block_t &x = fd.blk[i], &y = mem.blk[i];
        EXPECT_EQ(x.hdr.guid, y.hdr.guid) << i;
        EXPECT_EQ(x.hdr.len, y.hdr.len) << i;
        EXPECT_EQ(x.hdr.type, y.hdr.type) << i;
        ASSERT_EQ(x.data == nullptr, y.data == nullptr) << i;
        if (x.data) {
          EXPECT_EQ(std::memcmp(x.data, y.data, static_cast<size_t>((x.hdr.len + 1) & ~1)), 0) << i;
        }
      }
      fsh_archive_free(&mem);
    }
  }
}

// What stops the reader comes back as a value, its kind with its facts,
// and nothing is kept; brinecast words each (and the page ends a card's
// log with the same line).
TEST(Container, FailuresAreValues)
{
  struct {
    const char* desc;
    fsh_failure_kind kind;
    int flob, got, want;
    int64_t offset;
    const char* words;
  } cases[] = {
      {"archive magic=\"RL80\"\nflob\n", FSH_FAIL_MAGIC, -1, 0, 0, 0, "# no RL90 header\n"},
      {"archive\ncut at=3\n", FSH_FAIL_FILE_HEADER, -1, 3, 28, 0, "# file header truncated, read 3 of 28\n"},
      {"archive\nflob\ncut at=38\n", FSH_FAIL_FLOB_HEADER, 0, 10, 14, 28, "# flob header truncated, read 10 of 14\n"},
      // The header announces more FLOBs than the file holds.
      {"archive flobs=3\nflob\nwpt guid=0-0-0-1\nflob\n", FSH_FAIL_FLOB_HEADER, 2, 0, 14, 28 + 2 * 65536,
       "# flob header truncated, read 0 of 14\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.desc);
    std::vector<uint8_t> file = fixture_bytes(c.desc);
    fsh_archive_t a;
    fsh_failure_t f;
    ASSERT_FALSE(fsh_archive_read_mem(file.data(), file.size(), &a, &f, test_log()));
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.flob, c.flob);
    EXPECT_EQ(f.got, c.got);
    EXPECT_EQ(f.want, c.want);
    EXPECT_EQ(f.offset, c.offset);
    EXPECT_EQ(f.call, nullptr);
    EXPECT_EQ(f.err, 0);
    EXPECT_EQ(a.blk, nullptr);
    char words[256];
    brinecast_failure_text(&f, words, sizeof words);
    EXPECT_STREQ(words, c.words);
  }
}

// A byte source whose call fails: the failure names the call, with the
// errno the source left, and brinecast says it as "call: system text".
struct failing_source {
  fsh_memory_t m;
  int fail_read_at;  // the read (counted from 0) that fails, -1: none
  bool fail_tell, fail_seek;
  int reads = 0;
};

int64_t failing_read(void* ctx, void* buf, size_t n)
{
  auto* s = static_cast<failing_source*>(ctx);
  if (s->reads++ == s->fail_read_at) {
    errno = EIO;
    return -1;
  }
  return fsh_source_memory(&s->m).read(&s->m, buf, n);
}
int64_t failing_tell(void* ctx)
{
  auto* s = static_cast<failing_source*>(ctx);
  if (s->fail_tell) {
    errno = ESPIPE;
    return -1;
  }
  return s->m.pos;
}
bool failing_seek(void* ctx, int64_t at)
{
  auto* s = static_cast<failing_source*>(ctx);
  if (s->fail_seek) {
    errno = EINVAL;
    return false;
  }
  s->m.pos = at;
  return true;
}

TEST(Container, SourceFailuresKeepTheirErrno)
{
  std::vector<uint8_t> file = fixture_bytes("archive flobs=2\nflob\nwpt guid=0-0-0-1\nflob\nwpt guid=0-0-0-2\n");
  struct {
    const char* what;
    int fail_read_at;
    bool fail_tell, fail_seek;
    fsh_failure_kind kind;
    const char* call;
    int err, flob;
    const char* words;
  } cases[] = {
      {"the archive header's read", 0, false, false, FSH_FAIL_READ, "read", EIO, -1, "read: "},
      {"the first FLOB header's read", 1, false, false, FSH_FAIL_READ, "read", EIO, 0, "read: "},
      {"the first FLOB's bytes", 2, false, false, FSH_FAIL_READ, "read", EIO, 0, "read: "},
      {"the position of a pipe", -1, true, false, FSH_FAIL_TELL, "lseek", ESPIPE, 0, "lseek: "},
      {"the seek to the second FLOB", -1, false, true, FSH_FAIL_SEEK, "lseek", EINVAL, 1, "fseek: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    failing_source s{{file.data(), file.size(), 0}, c.fail_read_at, c.fail_tell, c.fail_seek};
    fsh_source_t src{failing_read, failing_tell, failing_seek, &s, nullptr, 0};
    fsh_archive_t a;
    fsh_failure_t f;
    ASSERT_FALSE(fsh_archive_read(&src, &a, &f, nullptr));
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_STREQ(f.call, c.call);
    EXPECT_EQ(f.err, c.err);
    EXPECT_EQ(f.flob, c.flob);
    EXPECT_EQ(a.blk, nullptr);
    char words[256];
    brinecast_failure_text(&f, words, sizeof words);
    EXPECT_EQ(std::string(words), std::string(c.words) + std::strerror(c.err) + "\n");
  }
}

}  // namespace
