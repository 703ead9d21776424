// SPDX-License-Identifier: MIT
// The saved fuzz corpora, tests/fuzz/corpus/*.hex: one input per line as
// "name hexbytes"; lines starting with "#" are comments.
#ifndef HEX_CORPUS_H
#define HEX_CORPUS_H

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

inline std::vector<std::vector<uint8_t>> read_hex_corpus(const std::string& path)
{
  std::vector<std::vector<uint8_t>> inputs;
  std::ifstream f(path);
  std::string name, hex;
  while (f >> name) {
    if (name[0] == '#') {
      std::getline(f, hex);
      continue;
    }
    f >> hex;
    std::vector<uint8_t> b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      b.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    inputs.push_back(b);
  }
  return inputs;
}

#endif
