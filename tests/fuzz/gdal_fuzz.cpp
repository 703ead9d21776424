// SPDX-License-Identifier: MIT
// The GDAL drivers on hostile input: each input is put into GDAL's memory
// file system and opened with the RL90FSH and ADMTrack drivers only; every
// layer is iterated (up to 4,000 features), every field of every feature
// read as text, every geometry exported, and the count, extent and the
// last feature by its FID asked. The
// drivers must never end or corrupt the host: a sanitizer report, a crash
// or a hang is a failure; a file that does not open is fine. What they
// cost is bounded by the input, whatever it holds:
//   memory held  <= 8 MiB + input bytes beyond the input itself (which
//                   GDAL's memory file system holds), at every point of
//                   the run that is sampled: after the open, after each
//                   layer's count and extent, after its iteration (GDAL's
//                   own objects take about 3 MiB of it);
//   CPU time of the open, the counts and the extents (with -t only: the
//   suite holds no timed test; bench/hostile.sh runs it)
//                <= 0.05 s + 100 ns * input bytes;
//   CPU time of iterating a layer, the features read and the last one by
//   its FID (with -t only)
//                <= 0.05 s + 20 us * (features + points of their geometries).
// A count that were found by walking the features would not end: a track
// meta may name a segment 255 times, 37 million features per FLOB. A
// feature that cost more than the bytes it comes from would show in the
// second bound: the segments that the metas name may lie in any FLOBs.
//
// Built with -fsanitize=fuzzer it is a libFuzzer target (tests/fuzz/
// gdal_run.sh). Built without, it replays and mutates inputs:
//   gdal_fuzz_replay [-t] [-m MUTATIONS] FILE...   (FILE: an input, or a
//                                                   .hex corpus of "name
//                                                   hexbytes")
#include <ctime>
#include <algorithm>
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
#include "cpl_conv.h"
#include "cpl_vsi.h"
#include "gdal.h"
#include "ogr_api.h"
#include "ogr_recordbatch.h"

#if defined(__SANITIZE_ADDRESS__)
#define BRINE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRINE_ASAN 1
#endif
#endif
#ifdef BRINE_ASAN
// The sanitizer's allocator, in the runtime of both compilers.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

extern "C" void GDALRegisterMe();

// Bytes the process has allocated and not released.
static size_t allocated()
{
#ifdef BRINE_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

static bool time_bound = false;
static double most_held = 0;  // the most memory held beyond the input, in MiB

static double cpu_seconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Ends the run when the input made the drivers cost more than its bound.
static void bounded(const char* what, double got, double bound, size_t size)
{
    if (got <= bound)
        return;
    std::fprintf(stderr, "gdal_fuzz: %s %.3g exceeds its bound %.3g for an input of %zu bytes\n", what, got, bound,
                 size);
    std::abort();
}

static void exercise(const uint8_t* data, size_t size)
{
    static bool registered = [] {
        GDALRegisterMe();
        CPLSetErrorHandler(CPLQuietErrorHandler);
        CPLSetConfigOption("GDAL_DISABLE_READDIR_ON_OPEN", "EMPTY_DIR");
        return true;
    }();
    (void)registered;
    const char* path = "/vsimem/input";
    VSIFCloseL(VSIFileFromMemBuffer(path, const_cast<GByte*>(data), static_cast<vsi_l_offset>(size), FALSE));
    const char* const drivers[] = {"RL90FSH", "ADMTrack", nullptr};
    const size_t base = allocated();
    const double held_bound = 8.0 * 1024 * 1024 + static_cast<double>(size);
    const double t0 = cpu_seconds();
    GDALDatasetH ds = GDALOpenEx(path, GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
    auto held = [&] {
        double h = static_cast<double>(allocated()) - static_cast<double>(base);
        most_held = std::max(most_held, h / 1048576);
        bounded("memory held", h, held_bound, size);
    };
    if (ds) {
        held();
        std::vector<GIntBig> counts;
        for (int i = 0; i < GDALDatasetGetLayerCount(ds); i++) {
            OGRLayerH l = GDALDatasetGetLayer(ds, i);
            OGREnvelope env;
            OGR_L_GetExtent(l, &env, TRUE);
            counts.push_back(OGR_L_GetFeatureCount(l, TRUE));
            held();
        }
        if (time_bound)
            bounded("CPU seconds of open, counts and extents", cpu_seconds() - t0,
                    0.05 + 100e-9 * static_cast<double>(size), size);
        for (int i = 0; i < GDALDatasetGetLayerCount(ds); i++) {
            OGRLayerH l = GDALDatasetGetLayer(ds, i);
            GIntBig n = counts[static_cast<size_t>(i)];
            OGRFeatureH f;
            // A track meta may name a segment 255 times: past a few
            // thousand features a layer only repeats itself, and the last
            // one is asked by its FID below.
            // A track's geometry holds the points of every segment it
            // names: past 16 MiB of geometry a layer is left too.
            size_t geometry = 0;
            const double t1 = cpu_seconds();
            double work = 0;  // features read and the points of their geometries
            auto geometry_points = [](OGRFeatureH g) {
                OGRGeometryH geom = OGR_F_GetGeometryRef(g);
                return geom ? static_cast<double>(OGR_G_WkbSize(geom)) / 16 : 0.0;
            };
            for (int read = 0; read < 4000 && geometry < (size_t{16} << 20) && (f = OGR_L_GetNextFeature(l)) != nullptr;
                 read++) {
                work += 1 + geometry_points(f);
                for (int k = 0; k < OGR_F_GetFieldCount(f); k++)
                    (void)OGR_F_GetFieldAsString(f, k);
                if (OGRGeometryH g = OGR_F_GetGeometryRef(f)) {
                    std::vector<unsigned char> wkb(static_cast<size_t>(OGR_G_WkbSize(g)));
                    geometry += wkb.size();
                    OGR_G_ExportToWkb(g, wkbNDR, wkb.data());
                }
                OGR_F_Destroy(f);
            }
            if (n > 0 && (f = OGR_L_GetFeature(l, n - 1)) != nullptr) {
                work += 1 + geometry_points(f);
                OGR_F_Destroy(f);
            }
            if (time_bound)
                bounded("CPU seconds of iterating a layer", cpu_seconds() - t1, 0.05 + 20e-6 * work, size);
            // The Arrow stream (the drivers' own for every layer), in batches of
            // 1000, the first four; a line layer's first feature alone (a
            // track's line holds up to 1.2 million points).
            ArrowArrayStream stream;
            const bool points = wkbFlatten(OGR_L_GetGeomType(l)) == wkbPoint;
            const char* const options[] = {points ? "MAX_FEATURES_IN_BATCH=1000" : "MAX_FEATURES_IN_BATCH=1", nullptr};
            if (OGR_L_GetArrowStream(l, &stream, const_cast<char**>(options))) {
                ArrowSchema schema;
                if (stream.get_schema(&stream, &schema) == 0)
                    schema.release(&schema);
                ArrowArray batch;
                for (int k = 0; k < (points ? 4 : 1) && stream.get_next(&stream, &batch) == 0 && batch.release; k++)
                    batch.release(&batch);
                stream.release(&stream);
            }
            held();
        }
        (void)GDALGetMetadata(ds, nullptr);
        GDALClose(ds);
    }
    VSIUnlink(path);
}

#ifdef GDAL_FUZZ_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    exercise(data, size);
    return 0;
}
#else
int main(int argc, char** argv)
{
    replay_inputs in;
    if (!read_replay_inputs(argc, argv, "-t", &in))
        return 2;
    time_bound = in.flag;
    const int inputs = static_cast<int>(in.all.size());
    const int runs = replay_all(in, 20261220, exercise);
    std::printf("%d inputs, %d runs through the GDAL drivers, at most %.1f MiB held beyond an input\n", inputs, runs,
                most_held);
    GDALDestroyDriverManager();
    return inputs ? 0 : 1;
}
#endif
