// SPDX-License-Identifier: MIT
// The writers: the text mend and the XML escaping they share, and the one
// entry of each document.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "brinecast_writers.h"
#include "keelread_writers.h"
#include "test_support.h"

namespace {

std::string esc(const std::string& src, const char* set = "&<>\"", int dstlen = 64)
{
  char dst[300];
  std::memset(dst, 'Z', sizeof dst);
  esc_txt(src.data(), static_cast<int>(src.size()), dst, dstlen, set);
  return dst;
}

TEST(EscTxt, MarkupBecomesReferences)
{
  EXPECT_EQ(esc("A&B<\"x\">"), "A&#38;B&#60;&#34;x&#34;&#62;");
  EXPECT_EQ(esc("A&B<\"x\">", "&<>"), "A&#38;B&#60;\"x\"&#62;");
  EXPECT_EQ(esc("it's"), "it's");
  EXPECT_EQ(esc(""), "");
}

TEST(EscTxt, BufferLimit)
{
  const std::string l62(62, 'a'), l63(63, 'a'), l58(58, 'a');
  struct {
    std::string src, want;
  } cases[] = {
      {l62 + "&", l62},             // the reference does not fit: the text ends
      {l62 + "&b", l62},            // nothing after it either
      {l63, l63},                   // 63 bytes and the terminator
      {l63 + "bcd", l63},           // cut at the buffer
      {l58 + "&", l58 + "&#38;"},   // a reference that fits exactly
      {l58 + "&x", l58 + "&#38;"},  // and nothing after it
      {l58 + "&&", l58 + "&#38;"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(esc(c.src), c.want) << c.src;
}

TEST(EscTxt, ZeroByteEndsTheText)
{
  EXPECT_EQ(esc(std::string("AB\0CD", 5)), "AB");
  EXPECT_EQ(esc(std::string("\0A", 2)), "");
}

TEST(EscTxt, SlenBoundsTheSource)
{
  char dst[64] = "untouched";
  esc_txt("abcdef", 3, dst, sizeof dst, "&");
  EXPECT_STREQ(dst, "abc");
  esc_txt("abcdef", 0, dst, sizeof dst, "&");
  EXPECT_STREQ(dst, "");
  esc_txt("abcdef", 6, dst, 1, "&");
  EXPECT_STREQ(dst, "");
  // Without a source, or without a destination, nothing is written.
  std::strcpy(dst, "kept");
  esc_txt(nullptr, 6, dst, sizeof dst, "&");
  EXPECT_STREQ(dst, "kept");
  esc_txt("abcdef", 6, nullptr, sizeof dst, "&");
}

// The documents declare UTF-8: valid sequences pass unchanged, any other
// byte is read as Latin-1 and written as a reference, and control bytes
// that XML 1.0 forbids become U+FFFD.
TEST(EscTxt, TextIsAlwaysValidXmlUtf8)
{
  struct {
    std::string src, want;
  } cases[] = {
      {"Fl\xc3\xb8" "de", "Fl\xc3\xb8" "de"},                 // ø, two bytes
      {"\xe2\x82\xac 5", "\xe2\x82\xac 5"},                   // €, three bytes
      {"\xf0\x9f\x8c\x8a", "\xf0\x9f\x8c\x8a"},               // four bytes
      {"Caf\xe9", "Caf&#233;"},                               // Latin-1 é
      {"\xc3", "&#195;"},                                     // sequence cut by the text's end
      {"\xc3(", "&#195;("},                                   // not followed by a continuation
      {"\xc0\xaf", "&#192;&#175;"},                           // overlong
      {"\xe0\x9f\xbf", "&#224;&#159;&#191;"},                // overlong U+07FF in three bytes
      {"\xe0\xa0\x80", "\xe0\xa0\x80"},                       // U+0800, the lowest of three bytes
      {"\xf0\x8f\xbf\xbf", "&#240;&#143;&#191;&#191;"},       // overlong U+FFFF in four bytes
      {"\xf0\x90\x80\x80", "\xf0\x90\x80\x80"},               // U+10000, the lowest of four bytes
      {"\xed\xa0\x80", "&#237;&#160;&#128;"},                 // surrogate
      {"\xef\xbf\xbe", "&#239;&#191;&#190;"},                 // U+FFFE is no XML character
      {"\xf4\x90\x80\x80", "&#244;&#144;&#128;&#128;"},       // beyond U+10FFFF
      {"a\x01" "b\x1f" "c", "a&#65533;b&#65533;c"},           // forbidden controls
      {"tab\tnl\ncr\r", "tab\tnl\ncr\r"},                     // allowed controls
      {"\x7f", "\x7f"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(esc(c.src), c.want) << c.src;
}

TEST(EscTxt, NoCharacterIsSplitAtTheLimit)
{
  const std::string l62(62, 'a'), l61(61, 'a'), l56(56, 'a');
  EXPECT_EQ(esc(l62 + "\xc3\xb8"), l62);             // needs 2, 1 left
  EXPECT_EQ(esc(l61 + "\xc3\xb8"), l61 + "\xc3\xb8");  // fits exactly
  EXPECT_EQ(esc(l56 + "\xe9"), l56 + "&#233;");       // 6 of 7 left
  EXPECT_EQ(esc(l56 + "\x01"), l56);                  // &#65533; needs 8
}

// The same mend written as UTF-8 (keelread's comment, the GDAL drivers):
// each replaced byte becomes the two or three bytes of its character.
std::string mend_utf8(const std::string& src)
{
  const unsigned char* s = reinterpret_cast<const unsigned char*>(src.data());
  std::string t;
  uint32_t cp;
  for (size_t i = 0, k; i < src.size() && (k = static_cast<size_t>(text_mend(s + i, src.size() - i, &cp))) != 0;
       i += k) {
    if (cp) {
      char u[4];
      t.append(u, static_cast<size_t>(put_mended_utf8(u, cp) - u));
    } else {
      t.append(src, i, k);
    }
  }
  return t;
}

TEST(TextMend, ReplacedBytesAsUtf8)
{
  struct {
    std::string src, want;
  } cases[] = {
      {"Fl\xc3\xb8" "de", "Fl\xc3\xb8" "de"},          // valid UTF-8 kept
      {"\xf0\x9f\x8c\x8a", "\xf0\x9f\x8c\x8a"},
      {"Caf\xe9", "Caf\xc3\xa9"},                    // Latin-1 é
      {"\x80", "\xc2\x80"},                          // the lowest byte read as Latin-1
      {"\xff", "\xc3\xbf"},                          // and the highest
      {"\xc3(", "\xc3\x83("},                         // a lead byte without its continuation
      {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},     // surrogate: three Latin-1 bytes
      {"a\x01" "b\x1f", "a\xef\xbf\xbd" "b\xef\xbf\xbd"},  // forbidden controls as U+FFFD
      {"tab\tnl\ncr\r<&>", "tab\tnl\ncr\r<&>"},          // allowed controls, markup untouched
      {std::string("AB\0CD", 5), "AB"},                // a zero byte ends the text
  };
  for (const auto& c : cases)
    EXPECT_EQ(mend_utf8(c.src), c.want) << c.src;
}

// A file holding what a writer wrote to an output buffer in front of it.
struct captured {
  FILE* f = std::tmpfile();
  char buf[OUT_BUF_SIZE];
  out_t out{fileno(f), 0, 0, buf};
  ~captured() { std::fclose(f); }
  std::string text()
  {
    EXPECT_EQ(out_flush(&out), 0);
    std::string t;
    std::rewind(f);
    char b[4096];
    for (size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;)
      t.append(b, n);
    return t;
  }
};

bool starts(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }
bool ends(const std::string& s, const std::string& e)
{
  return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

// Each entry writes its whole document, frame included, to the output it
// is given and to nothing else.
TEST(Entries, WholeDocumentsToTheOutputGiven)
{
  test_archive a(R"(
archive
flob
wpt guid=0-0-0-1 name="W"
tmeta guid=0-0-1-0 name="T" segs=0-0-0-2
tseg guid=0-0-0-2
pt north=1 east=1
)");
  const ellipsoid_t el = wgs84();
  out_t* so = out_stdout();
  const size_t stdout_before = so->len;
  struct {
    void (*write)(out_t*, const fsh_archive_t*, const ellipsoid_t*);
    const char *first, *last;
  } docs[] = {
      {write_csv, "# ----- BEGIN WAYPOINTS TYPE 0x01 -----\n", "# ----- END TRACK -----\n"},
      {write_osm, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm ", "   </way>\n</osm>\n"},
      {write_gpx, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx ", " </trk>\n</gpx>\n"},
  };
  for (const auto& d : docs) {
    captured c;
    d.write(&c.out, &a, &el);
    std::string t = c.text();
    EXPECT_TRUE(starts(t, d.first)) << t;
    EXPECT_TRUE(ends(t, d.last)) << t;
  }

  int fd = fixture_fd("adm\nfield type=0x2d int=1 size=4\nfield type=0x30 int=points size=4\n"
                      "point pos=54.4,10.2 time=2024-06-16T06:30:00Z depth_m=2.0\n");
  std::vector<uint8_t> file(4096);
  file.resize(static_cast<size_t>(read(fd, file.data(), file.size())));
  close(fd);
  adm_view_t v;
  ASSERT_TRUE(adm_read(file.data(), file.size(), &v));
  struct {
    void (*write)(out_t*, const adm_view_t*);
    const char *first, *last;
  } adm_docs[] = {
      {write_adm_csv, "<!--\nheader descriptor table: 2,", "\n-->\n  0: 2024-06-16T06:30:00Z,54.4000,10.2000,2.0,"},
      {write_adm_osm, "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6' generator='keeldump'>\n<!--\n",
       "<node id='-1' timestamp='2024-06-16T06:30:00Z'"},
  };
  for (const auto& d : adm_docs) {
    captured c;
    d.write(&c.out, &v);
    std::string t = c.text();
    EXPECT_TRUE(starts(t, d.first)) << t;
    EXPECT_NE(t.find(d.last), std::string::npos) << t;
    if (d.write == write_adm_osm) {
      EXPECT_TRUE(ends(t, "</node>\n</osm>\n")) << t;
    }
  }
  EXPECT_EQ(so->len, stdout_before);
}

}  // namespace
