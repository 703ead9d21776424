// SPDX-License-Identifier: MIT
// Stored texts in XML: the one mend that turns whatever bytes a card or a
// track file holds into characters an XML document may carry, and the
// escaping of the documents' texts. Every XML writer of both programs and
// the GDAL drivers read texts through text_mend.
#ifndef XMLTEXT_H
#define XMLTEXT_H

#include <cstddef>
#include <cstdint>

// Length of the valid UTF-8 sequence of an XML character at s[0] (a byte
// of 0x80 or above), or 0 when the bytes are not one. Overlong forms,
// surrogates, code points above U+10FFFF and the non-characters U+FFFE
// and U+FFFF (which XML does not allow) are not valid here.
inline int xml_utf8_len(const unsigned char* s, size_t avail)
{
  unsigned c = s[0];
  int n = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
  if (n == 0 || static_cast<size_t>(n) > avail)
    return 0;
  unsigned cp = c & (0x7fu >> n);
  for (int i = 1; i < n; i++) {
    if ((s[i] & 0xc0) != 0x80)
      return 0;
    cp = cp << 6 | (s[i] & 0x3fu);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10ffff)) || (cp >= 0xd800 && cp <= 0xdfff) ||
      cp == 0xfffe || cp == 0xffff)
    return 0;
  return n;
}

// The text mend. The documents declare UTF-8, but the devices store texts
// in no declared encoding: a valid UTF-8 sequence is kept, any other byte
// above 0x7f is read as the Latin-1 character of its value (0xe9 is é),
// and a control byte that XML 1.0 forbids becomes U+FFFD. A zero byte ends
// the text.
//
// One step at s[0], with `avail` > 0 bytes left: returns the bytes it takes
// (0 at a zero byte); *cp receives the character that replaces them, or 0
// when they are written as they are.
inline int text_mend(const unsigned char* s, size_t avail, uint32_t* cp)
{
  unsigned c = s[0];
  *cp = 0;
  if (c == 0)
    return 0;
  if (c >= 0x80) {
    int n = xml_utf8_len(s, avail);
    if (n)
      return n;
    *cp = c;
  } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
    *cp = 0xfffd;
  }
  return 1;
}

// The UTF-8 of a character that text_mend gives (U+0080 to U+00FF, or
// U+FFFD) at p, 2 or 3 bytes; returns the end.
inline char* put_mended_utf8(char* p, uint32_t cp)
{
  if (cp < 0x800) {
    *p++ = static_cast<char>(0xc0 | cp >> 6);
  } else {
    *p++ = static_cast<char>(0xe0 | cp >> 12);
    *p++ = static_cast<char>(0x80 | (cp >> 6 & 0x3f));
  }
  *p++ = static_cast<char>(0x80 | (cp & 0x3f));
  return p;
}

// Copies a stored text of at most `slen` bytes into `dst` (capacity
// `dstlen`, terminated) as XML character data, mended: a replaced
// character and any member of `esc` become a reference "&#N;" (0xe9 gives
// &#233;, a forbidden control &#65533;). Nothing is ever split: a
// reference or a UTF-8 sequence that does not fit ends the text.
void esc_txt(const char* src, int slen, char* dst, int dstlen, const char* esc);

#endif
