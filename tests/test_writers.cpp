// SPDX-License-Identifier: MIT
// The XML text escaper shared by the OSM and GPX writers.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "brinecast_writers.h"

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

}  // namespace
