// SPDX-License-Identifier: MIT
// The page's reader library (web/wasm/reader_api.cpp, reader.wasm in the
// page) built natively, on hostile input: every entry point the page
// calls, in the page's order and out of it. Each input is told by
// brine_file_kind, opened by brine_open (which takes the bytes over), and
// then every text, every count, every track's segments and their points,
// every route's first place and every place are asked for, the points and
// places filled a chunk at a time, with indexes past the ends too; the
// library must never end or corrupt the host (a sanitizer report, a crash
// or a hang is a failure), and what it hands out must hold together:
//   - the written points of the segments add up to the track point count,
//     and a fill gives min(n, chunk, points - from) points, with every
//     latitude and longitude a number;
//   - the places are the waypoints, then each route's waypoints from its
//     first place on, and a fill gives min(n, chunk, places - from);
//   - a text's size is that of the text it hands out;
//   - an index past the end gives 0 points, 0 places and empty texts.
// At most 200,000 points and places are filled an input: a track meta may
// name a segment of 4,678 points 255 times.
//
// Built with -fsanitize=fuzzer it is a libFuzzer target (tests/fuzz/
// reader_run.sh). Built without, it replays and mutates inputs:
//   reader_fuzz_replay [-m MUTATIONS] FILE...   (FILE: an input, or a .hex
//                                                corpus of "name hexbytes")
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "replay.h"

extern "C" {
void* brine_alloc(size_t n);
int brine_file_kind(const uint8_t* p, size_t have);
size_t brine_file_kind_bytes();
int brine_open(uint8_t* p, size_t size);
void brine_close();
const char* brine_text(int what, uint32_t i);
size_t brine_text_size();
double brine_count(int what);
uint32_t brine_track_segments(uint32_t t);
double brine_segment_points(uint32_t t, uint32_t k);
uint32_t brine_route_first_place(uint32_t r);
void* brine_column(int c);
uint32_t brine_chunk();
uint32_t brine_fill_points(uint32_t t, uint32_t k, uint32_t from, uint32_t n);
uint32_t brine_fill_places(uint32_t from, uint32_t n);
}

namespace {

// The library's enums, as the page uses them (web/src/worker/reader.js).
enum { TEXTS = 10 };
enum { COUNT_WAYPOINTS, COUNT_ROUTES, COUNT_TRACKS, COUNT_TRACK_POINTS, COUNT_PLACES };
enum { TEXT_TRACK_NAME = 5, TEXT_ROUTE_NAME, TEXT_PLACE_NAME, TEXT_PLACE_COMMENT, TEXT_PLACE_TIME };

[[noreturn]] void broken(const char* what, double a, double b)
{
    std::fprintf(stderr, "reader library: %s (%.0f, %.0f)\n", what, a, b);
    std::abort();
}

void expect(bool ok, const char* what, double a = 0, double b = 0)
{
    if (!ok)
        broken(what, a, b);
}

void text(int what, uint32_t i)
{
    const char* t = brine_text(what, i);
    expect(t != nullptr, "a text is null");
    // The text's bytes are there to its size, and it ends after them.
    const size_t n = brine_text_size();
    expect(std::strlen(t) <= n && t[n] == '\0', "a text's size is not its length", static_cast<double>(std::strlen(t)),
           static_cast<double>(n));
}

void columns_are_numbers(uint32_t got)
{
    const auto* lat = static_cast<const double*>(brine_column(0));
    const auto* lon = static_cast<const double*>(brine_column(1));
    for (uint32_t i = 0; i < got; i++)
        expect(std::isfinite(lat[i]) && std::isfinite(lon[i]), "a position is not a number", i);
}

void exercise(const uint8_t* data, size_t size)
{
    const uint32_t chunk = brine_chunk();
    (void)brine_file_kind(data, std::min(size, brine_file_kind_bytes()));
    auto* p = static_cast<uint8_t*>(brine_alloc(size));
    if (size)
        std::memcpy(p, data, size);
    const int kind = brine_open(p, size);
    for (int w = 0; w < TEXTS; w++)
        for (uint32_t i : {0u, 1u, 0xffffffffu})
            text(w, i);
    for (int c = 0; c <= COUNT_PLACES + 1; c++)
        expect(brine_count(c) >= 0, "a negative count", c);
    if (kind <= 0) {
        brine_close();
        return;
    }
    double budget = 200000;
    const double tracks = brine_count(COUNT_TRACKS);
    double points = 0;
    for (uint32_t t = 0; t <= tracks; t++) {
        const uint32_t segs = brine_track_segments(t);
        expect(t < tracks || segs == 0, "segments past the last track", t);
        text(TEXT_TRACK_NAME, t);
        for (uint32_t k = 0; k <= segs; k++) {
            const double n = brine_segment_points(t, k);
            expect(k < segs || n == 0, "points past the last segment", t, k);
            points += n;
            // The segment's points a chunk at a time, then past its end.
            for (double from = 0; from <= n && budget > 0; from += chunk) {
                const uint32_t want = chunk;
                const uint32_t got = brine_fill_points(t, k, static_cast<uint32_t>(from), want);
                expect(got == std::min<double>(want, n - from), "a fill of points", got, n - from);
                columns_are_numbers(got);
                budget -= got + 1;
            }
            if (budget > 0 && n > 1) {
                const uint32_t got = brine_fill_points(t, k, 1, 1);
                expect(got == 1, "a fill of one point", got);
            }
        }
    }
    expect(points == brine_count(COUNT_TRACK_POINTS), "the segments' points are not the track points", points,
           brine_count(COUNT_TRACK_POINTS));
    // Each route's first place, from the waypoints' end to the places' end.
    const double places = brine_count(COUNT_PLACES), routes = brine_count(COUNT_ROUTES);
    double prev = brine_count(COUNT_WAYPOINTS);
    for (uint32_t r = 0; r <= routes; r++) {
        const uint32_t first = brine_route_first_place(r);
        expect(r == 0 ? first == prev : first >= prev, "a route's first place", first, prev);
        prev = first;
        text(TEXT_ROUTE_NAME, r);
    }
    expect(prev == places, "the routes end where the places end", prev, places);
    expect(brine_route_first_place(static_cast<uint32_t>(routes) + 1) == 0, "a route past the last");
    for (double from = 0; from <= places && budget > 0; from += chunk) {
        const uint32_t got = brine_fill_places(static_cast<uint32_t>(from), chunk);
        expect(got == std::min<double>(chunk, places - from), "a fill of places", got, places - from);
        columns_are_numbers(got);
        budget -= got + 1;
    }
    for (uint32_t i = 0; i < std::min<double>(places, 256); i++)
        for (int w : {TEXT_PLACE_NAME, TEXT_PLACE_COMMENT, TEXT_PLACE_TIME})
            text(w, i);
    expect(brine_fill_places(static_cast<uint32_t>(places) + 1, chunk) == 0, "places past the end");
    // A second open replaces the first without a close.
    auto* q = static_cast<uint8_t*>(brine_alloc(size));
    if (size)
        std::memcpy(q, data, size);
    expect(brine_open(q, size) == kind, "a second open of the same bytes", kind);
    brine_close();
    // Asked after the close: nothing.
    expect(brine_count(COUNT_PLACES) == 0 && brine_fill_places(0, chunk) == 0, "places after the close");
}

}  // namespace

#ifdef READER_FUZZ_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    exercise(data, size);
    return 0;
}
#else
int main(int argc, char** argv)
{
    replay_inputs in;
    if (!read_replay_inputs(argc, argv, nullptr, &in))
        return 2;
    const int inputs = static_cast<int>(in.all.size());
    const int runs = replay_all(in, 20270103, exercise);
    std::printf("%d inputs, %d runs through the reader library\n", inputs, runs);
    return inputs ? 0 : 1;
}
#endif
