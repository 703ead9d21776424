// SPDX-License-Identifier: MIT
// The drivers' Identify on what GDAL hands every driver when any client
// opens any file: files of each kind and folders of a card, and how much of
// each file the ADM probe asked GDAL to read beyond its first 1 KiB.
//   test_probe SAMPLE_DIR
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cpl_conv.h"
#include "cpl_vsi.h"
#include "gdal_priv.h"

extern "C" void RegisterOGRRL90FSH();

namespace {

std::string sample_dir;

std::vector<uint8_t> slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const std::string& path, const std::vector<uint8_t>& bytes)
{
    VSILFILE* fp = VSIFOpenL(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    ASSERT_EQ(VSIFWriteL(bytes.data(), 1, bytes.size(), fp), bytes.size());
    VSIFCloseL(fp);
}

struct probe {
    bool fsh, adm;
    int header_bytes;  // what GDAL holds of the file after both probes
};

probe identify(const std::string& path)
{
    RegisterOGRRL90FSH();
    GDALDriver* fsh = GetGDALDriverManager()->GetDriverByName("RL90FSH");
    GDALDriver* adm = GetGDALDriverManager()->GetDriverByName("ADMTrack");
    GDALOpenInfo oi(path.c_str(), GA_ReadOnly);
    probe p;
    p.fsh = fsh->pfnIdentify(&oi) != 0;
    p.adm = adm->pfnIdentify(&oi) != 0;
    p.header_bytes = oi.nHeaderBytes;
    return p;
}

std::vector<uint8_t> text(size_t n, const char* line)
{
    std::vector<uint8_t> t;
    while (t.size() < n)
        t.insert(t.end(), line, line + std::strlen(line));
    t.resize(n);
    return t;
}

TEST(Probe, FilesOfEachKind)
{
    std::vector<uint8_t> zeros(100000, 0), ones(100000, 0xff), lcg(100000);
    uint32_t x = 1;
    for (auto& b : lcg)
        b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 24);
    struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool fsh, adm;
    } cases[] = {
        {"ARCHIVE.FSH", slurp(sample_dir + "/ARCHIVE.FSH"), true, false},
        {"TRACK.ADM", slurp(sample_dir + "/TRACK.ADM"), false, true},
        {"day.gpx", text(100000, "<trkpt lat=\"54.3\" lon=\"10.1\"><ele>-2.5</ele></trkpt>\n"), false, false},
        {"zeros", zeros, false, false},
        {"ones", ones, false, false},
        {"random", lcg, false, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        std::string path = std::string("/vsimem/probe/") + c.name;
        put(path, c.bytes);
        probe p = identify(path);
        EXPECT_EQ(p.fsh, c.fsh);
        EXPECT_EQ(p.adm, c.adm);
        // None of them needs more than the 1 KiB that GDAL holds.
        EXPECT_LE(p.header_bytes, 1024);
        VSIUnlink(path.c_str());
    }
}

// A file is claimed only with its whole 28-byte archive header: one that
// starts with the magic but ends before the header does is no archive of
// this driver's (nor is it opened and then refused).
TEST(Probe, ArchiveHeaderMustBeWhole)
{
    std::vector<uint8_t> archive = slurp(sample_dir + "/ARCHIVE.FSH");
    ASSERT_GT(archive.size(), 100u);
    for (size_t n : {15, 16, 20, 27, 28, 29, 42}) {
        SCOPED_TRACE(n);
        std::string path = "/vsimem/probe/head" + std::to_string(n);
        put(path, std::vector<uint8_t>(archive.begin(), archive.begin() + static_cast<long>(n)));
        EXPECT_EQ(identify(path).fsh, n >= 28);
        VSIUnlink(path.c_str());
    }
}

TEST(Probe, CardFolders)
{
    std::vector<uint8_t> archive = slurp(sample_dir + "/ARCHIVE.FSH");
    std::string tmp = CPLGenerateTempFilename("brine_card");
    struct {
        const char* name;
        std::vector<const char*> files;  // each holds the sample archive
        bool fsh;
    } cases[] = {
        {"card", {"ARCHIVE.FSH", "TRACK.ADM"}, true},
        {"lower", {"archive.fsh"}, true},
        {"mixed", {"Archive.Fsh"}, true},
        {"none", {"TRACK.ADM", "notes.txt"}, false},
        {"empty", {}, false},
        {"two", {"ARCHIVE.FSH", "archive.fsh"}, false},  // which one?
        {"deeper", {"sub/ARCHIVE.FSH"}, false},           // only the top counts
    };
    ASSERT_EQ(VSIMkdir(tmp.c_str(), 0755), 0);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = tmp + "/" + c.name;
        ASSERT_EQ(VSIMkdir(dir.c_str(), 0755), 0);
        VSIMkdir((dir + "/sub").c_str(), 0755);
        for (const char* f : c.files)
            put(dir + "/" + f, archive);
        EXPECT_EQ(identify(dir).fsh, c.fsh);
        GDALDatasetH ds = GDALOpenEx(dir.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        EXPECT_EQ(ds != nullptr, c.fsh);
        if (ds) {
            EXPECT_STREQ(GDALGetDriverShortName(GDALGetDatasetDriver(ds)), "RL90FSH");
            EXPECT_EQ(GDALDatasetGetLayerCount(ds), 5);
            GDALClose(ds);
        }
    }
    VSIRmdirRecursive(tmp.c_str());
}

// A FIFO named ARCHIVE.FSH at a card's top: opening it for reading waits
// for a writer, so the drivers must not open it at all, neither to probe
// the folder nor to open it. A watchdog stands in for the writer: a
// writer's open without waiting succeeds only while a reader has the FIFO
// open, which then ends the reader's wait (it reads an empty file) instead
// of the test's.
TEST(Probe, FifoNamedArchive)
{
    std::string dir = CPLGenerateTempFilename("brine_fifo");
    ASSERT_EQ(VSIMkdir(dir.c_str(), 0755), 0);
    const std::string fifo = dir + "/ARCHIVE.FSH";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::atomic<bool> done{false}, opened{false};
    std::thread writer([&] {
        while (!done) {
            int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                opened = true;
                close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const char* const drivers[] = {"RL90FSH", "ADMTrack", nullptr};
    const bool fsh = identify(dir).fsh;
    GDALDatasetH ds = GDALOpenEx(dir.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
    done = true;
    writer.join();
    EXPECT_FALSE(fsh);
    EXPECT_EQ(ds, nullptr);
    if (ds)
        GDALClose(ds);
    EXPECT_FALSE(opened) << "a driver opened the FIFO (and waited for a writer)";
    VSIRmdirRecursive(dir.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc != 2)
        return 2;
    sample_dir = argv[1];
    CPLSetConfigOption("GDAL_DRIVER_PATH", "disable");
    GDALAllRegister();
    return RUN_ALL_TESTS();
}
