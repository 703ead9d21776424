// SPDX-License-Identifier: MIT
// The replay programs (reader_fuzz.cpp and gdal_fuzz.cpp built without
// libFuzzer): their inputs, and the mutations of each, which are what a
// damaged card or a cut download does to it. A few bit flips, boundary
// values written over four bytes (the counts and offsets that a reader
// trusts least), a cut, and random runs; the same seed gives the same
// mutations, so that a replay is the same on every machine.
#ifndef FUZZ_REPLAY_H
#define FUZZ_REPLAY_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "hex_corpus.h"

inline std::vector<uint8_t> mutate(std::vector<uint8_t> b, std::mt19937_64& rng)
{
    static const uint32_t interesting[] = {0, 1, 0x7f, 0x80, 0xff, 0x7fff, 0x8000, 0xffff, 0x7fffffff,
                                           0x80000000u, 0xffffffffu, 0x69045951, 65535, 65508, 65510, 28, 14, 45};
    int n = 1 + static_cast<int>(rng() % 8);
    for (int k = 0; k < n && !b.empty(); k++) {
        size_t at = rng() % b.size();
        switch (rng() % 4) {
            case 0:
                b[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
                break;
            case 1: {
                uint32_t v = interesting[rng() % std::size(interesting)];
                for (int i = 0; i < 4 && at + static_cast<size_t>(i) < b.size(); i++)
                    b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
                break;
            }
            case 2:
                b.resize(at);
                break;
            default:
                for (size_t i = at; i < std::min(b.size(), at + 1 + rng() % 32); i++)
                    b[i] = static_cast<uint8_t>(rng());
        }
    }
    return b;
}

// The command line: [-m MUTATIONS] FILE..., where a FILE ending in .hex is
// a saved corpus (one input per line) and any other is one input; `flag`
// is the program's own switch, if it has one. A FILE that cannot be read
// is an error, never an empty input: a corpus moved or misspelt would
// otherwise leave a replay that passes on less than it was given.
struct replay_inputs {
    int mutations = 0;
    bool flag = false;
    std::vector<std::vector<uint8_t>> all;
};

inline bool read_replay_inputs(int argc, char** argv, const char* flag, replay_inputs* in)
{
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (flag && a == flag) {
            in->flag = true;
            continue;
        }
        if (a == "-m" && i + 1 < argc) {
            in->mutations = std::atoi(argv[++i]);
            continue;
        }
        std::ifstream f(a, std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], a.c_str());
            return false;
        }
        if (a.size() > 4 && a.compare(a.size() - 4, 4, ".hex") == 0) {
            for (auto& b : read_hex_corpus(a))
                in->all.push_back(std::move(b));
        } else {
            in->all.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        }
    }
    return true;
}

// Each input, then its mutations, through `exercise`; the runs made.
template <class Exercise>
int replay_all(const replay_inputs& in, uint64_t seed, Exercise exercise)
{
    std::mt19937_64 rng(seed);
    int runs = 0;
    for (const auto& b : in.all) {
        exercise(b.data(), b.size());
        runs++;
        for (int m = 0; m < in.mutations; m++, runs++) {
            std::vector<uint8_t> x = mutate(b, rng);
            exercise(x.data(), x.size());
        }
    }
    return runs;
}

#endif
