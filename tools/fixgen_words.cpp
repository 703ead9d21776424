// SPDX-License-Identifier: MIT
// fixgen: the words of a description line (fixgen_words.h).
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

#include "fixgen_words.h"

// Splits a description line into a directive, key=value pairs and bare words, then turns the text
// of those words into integers, GUIDs, bytes and positions. The parser and the converters report
// bad input through this function, which prints to stderr and exits with status 2, so callers get
// no error value to check. They take the line number from the global lineno, which has to be
// current before a line is parsed or its values converted.
[[noreturn]] void die(int line, const std::string& msg)
{
  std::fprintf(stderr, "fixgen: line %d: %s\n", line, msg.c_str());
  std::exit(2);
}

int lineno = 0;


// Splits a line into words, keeping quoted text (with its escapes decoded)
// as part of its word.
args parse_line(const std::string& line)
{
  args a;
  std::vector<std::string> words;
  std::string cur;
  bool in_word = false;
  for (size_t i = 0; i < line.size(); i++) {
    char c = line[i];
    if (c == '"') {
      // Set even when nothing follows, so that "" yields an empty word instead of vanishing.
      in_word = true;
      for (i++; i < line.size() && line[i] != '"'; i++) {
        if (line[i] != '\\') {
          cur += line[i];
          continue;
        }
        if (++i >= line.size())
          die(lineno, "escape at end of line");
        switch (line[i]) {
          case 'n': cur += '\n'; break;
          case 't': cur += '\t'; break;
          case '0': cur += '\0'; break;
          case 'x':
            // Both hex digits, at i + 1 and i + 2, must lie inside the line.
            if (i + 2 >= line.size())
              die(lineno, "short \\x escape");
            cur += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
            i += 2;
            break;
          default: cur += line[i];
        }
      }
      if (i >= line.size())
        die(lineno, "unterminated text");
    } else if (c == '#' && !in_word) {
      break;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      if (in_word)
        words.push_back(cur);
      cur.clear();
      in_word = false;
    } else {
      cur += c;
      in_word = true;
    }
  }
  if (in_word)
    words.push_back(cur);
  if (words.empty())
    return a;
  a.directive = words[0];
  for (size_t i = 1; i < words.size(); i++) {
    // Quotes are gone by now, and only the first = splits: name="a=b" gives key name, value a=b. A
    // repeated key keeps its last value.
    size_t eq = words[i].find('=');
    if (eq == std::string::npos)
      a.pos.push_back(words[i]);
    else
      a.kv[words[i].substr(0, eq)] = words[i].substr(eq + 1);
  }
  return a;
}

int64_t num(const std::string& s)
{
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it, so a stale value would look like a
  // failure.
  errno = 0;
  // Base 0 reads 0x10 as 16 and 010 as octal 8.
  long long v = std::strtoll(s.c_str(), &end, 0);
  if (end == s.c_str() || *end || errno) {
    // values above INT64_MAX, such as 0xffffffffffffffff
    unsigned long long u = std::strtoull(s.c_str(), &end, 0);
    if (end == s.c_str() || *end)
      die(lineno, "not a number: " + s);
    return static_cast<int64_t>(u);
  }
  return v;
}

int64_t num(const args& a, const std::string& k, int64_t def)
{
  // The default covers only an absent key; an empty value ends in die.
  return a.has(k) ? num(a.str(k)) : def;
}

uint64_t guid(const std::string& s)
{
  if (s.find('-') == std::string::npos)
    return static_cast<uint64_t>(num(s));
  uint64_t v = 0;
  std::stringstream ss(s);
  std::string part;
  int n = 0;
  while (std::getline(ss, part, '-')) {
    // The first group ends up highest: 1-2-3-4 gives 0x0001000200030004. Hex groups need their own
    // 0x.
    v = v << 16 | (static_cast<uint64_t>(num(part)) & 0xffff);
    n++;
  }
  if (n != 4)
    die(lineno, "a GUID has four groups: " + s);
  return v;
}

std::vector<uint64_t> guid_list(const std::string& s)
{
  std::vector<uint64_t> v;
  std::stringstream ss(s);
  std::string part;
  while (std::getline(ss, part, ','))
    if (!part.empty())
      v.push_back(guid(part));
  return v;
}

std::vector<uint8_t> hex_bytes(const std::vector<std::string>& words)
{
  std::vector<uint8_t> v;
  for (const std::string& w : words)
    for (size_t i = 0; i + 1 < w.size() + 1; i += 2) {
      // Digits pair up within one word, never across two.
      if (i + 2 > w.size())
        die(lineno, "odd number of hex digits: " + w);
      v.push_back(static_cast<uint8_t>(std::stoi(w.substr(i, 2), nullptr, 16)));
    }
  return v;
}

std::pair<double, double> latlon(const std::string& s)
{
  size_t comma = s.find(',');
  if (comma == std::string::npos)
    die(lineno, "a position is LAT,LON: " + s);
  return {std::stod(s.substr(0, comma)), std::stod(s.substr(comma + 1))};
}

