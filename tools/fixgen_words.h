// SPDX-License-Identifier: MIT
// fixgen: the words of a description line (tools/fixgen.cpp) and the
// numbers, GUIDs, bytes and positions they spell.
#ifndef FIXGEN_WORDS_H
#define FIXGEN_WORDS_H

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Ends fixgen, naming the description's line.
[[noreturn]] void die(int line, const std::string& msg);

// The line being read.
extern int lineno;

struct args {
  std::string directive;
  std::map<std::string, std::string> kv;
  std::vector<std::string> pos;  // bare words after the directive

  bool has(const std::string& k) const { return kv.count(k) != 0; }
  const std::string& str(const std::string& k) const
  {
    auto it = kv.find(k);
    if (it == kv.end())
      die(lineno, "missing " + k + "=");
    return it->second;
  }
};

// Splits a line into words, keeping quoted text (with its escapes decoded)
// as part of its word.
args parse_line(const std::string& line);
int64_t num(const std::string& s);
int64_t num(const args& a, const std::string& k, int64_t def);
uint64_t guid(const std::string& s);
std::vector<uint64_t> guid_list(const std::string& s);
std::vector<uint8_t> hex_bytes(const std::vector<std::string>& words);
std::pair<double, double> latlon(const std::string& s);

#endif  // FIXGEN_WORDS_H
