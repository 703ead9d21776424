// SPDX-License-Identifier: MIT
// The escaping of stored texts in the XML documents.
#include "xmltext.h"

#include <cstdio>
#include <cstring>

void esc_txt(const char* src, int slen, char* dst, int dstlen, const char* esc)
{
  if (!src || !dst)
    return;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
  int room = dstlen - 1;
  char* d = dst;
  for (int i = 0; i < slen && room > 0;) {
    uint32_t cp;
    int n = text_mend(s + i, static_cast<size_t>(slen - i), &cp);
    if (n == 0)
      break;
    // Only a single byte that text_mend leaves as it is gets looked up in esc; a match takes its
    // own value as code, so '&' becomes "&#38;".
    if (cp == 0 && n == 1 && std::strchr(esc, s[i]) != nullptr)
      cp = s[i];
    if (cp) {
      char buf[16];
      int len = std::snprintf(buf, sizeof buf, "&#%u;", static_cast<unsigned>(cp));
      // A reference goes in whole or ends the text: with 4 bytes of room, the 5 of "&#38;" are not
      // begun.
      if (len > room)
        break;
      std::memcpy(d, buf, static_cast<size_t>(len));
      d += len;
      room -= len;
    } else {
      // Likewise, a multi-byte character is never cut.
      if (n > room)
        break;
      std::memcpy(d, s + i, static_cast<size_t>(n));
      d += n;
      room -= n;
    }
    i += n;
  }
  *d = '\0';
}
