// SPDX-License-Identifier: MIT
// fixgen: an ADM track file built from its description's lines (the
// directives of tools/fixgen.cpp's ADM track files).
#ifndef FIXGEN_ADM_H
#define FIXGEN_ADM_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fixgen_words.h"

struct adm_builder {
  std::map<std::string, int64_t> hdr;  // header fields given
  struct field {
    uint8_t type;
    std::vector<uint8_t> data;
    bool points_offset;
    int size;
  };
  std::vector<field> fields;
  std::vector<std::vector<uint8_t>> ddesc;
  std::vector<std::vector<uint8_t>> points;
  bool have_header = false;
  int64_t cut_at = -1, cut_back = -1;

  static std::vector<uint8_t> le(uint64_t v, int n);
  void line(const args& a);
  std::vector<uint8_t> build();
};

#endif  // FIXGEN_ADM_H
