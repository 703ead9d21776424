// SPDX-License-Identifier: MIT
// RL90FSH: the driver. Identify takes a file that starts with the archive
// magic, or a card's folder with one such ARCHIVE.FSH at its top; Open
// makes the dataset (ogrrl90fshdatasource.cpp).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "identify.h"
#include "ogr_brine_drivers.h"
#include "ogr_rl90fsh.h"
#include "version.h"

using brine_fsh::OGRFshDataSource;

namespace {

// The archive magic, through the programs' own test (identify.h), in a
// file that holds the whole archive header: a shorter one is no card.
bool fsh_magic(const uint8_t* p, size_t n) { return n >= FSH_FILE_HEADER_SIZE && fsh_has_magic(p, n); }

// A card's folder (`ogrinfo /media/card`, as GDAL's Shapefile driver opens
// a folder of files): the one archive at its top, named ARCHIVE.FSH in any
// letter case, that starts with the archive magic; empty when the folder
// holds none or more than one. The card's top holds a few entries: the
// first 1000 are looked at. Only a regular file is opened: opening a FIFO
// waits for a writer that may never come, and a device or socket is no
// card's archive. `say`: why a folder is no card, under CPL_DEBUG.
std::string card_archive(const char* dir, bool say)
{
    std::string found;
    char** names = VSIReadDirEx(dir, 1000);
    int n = 0;
    for (char** p = names; p && *p; p++)
        if (EQUAL(*p, "ARCHIVE.FSH") && n++ == 0)
            found = CPLFormFilename(dir, *p, nullptr);
    CSLDestroy(names);
    if (n != 1) {
        if (say)
            brine_gdal::debug_reason("RL90FSH", "%s: not a card: the folder holds %d files named ARCHIVE.FSH", dir, n);
        return {};
    }
    VSIStatBufL st;
    if (VSIStatL(found.c_str(), &st) != 0 || !VSI_ISREG(st.st_mode)) {
        if (say)
            brine_gdal::debug_reason("RL90FSH", "%s: not a card: its ARCHIVE.FSH is not a regular file", dir);
        return {};
    }
    uint8_t head[FSH_FILE_HEADER_SIZE];
    VSILFILE* fp = VSIFOpenL(found.c_str(), "rb");
    if (!fp)
        return {};
    size_t got = VSIFReadL(head, 1, sizeof head, fp);
    VSIFCloseL(fp);
    if (!fsh_magic(head, got)) {
        if (say)
            brine_gdal::debug_reason("RL90FSH", "%s: not a card: its first 15 bytes are not RL90 FLASH FILE", found.c_str());
        return {};
    }
    return found;
}

// GDAL reports only that no driver took the file: under CPL_DEBUG the
// user sees why this one did not (`say`). GDAL 3.6 calls Open after
// Identify whatever Identify answered, so Identify says why and Open
// checks again without a word: each reason is given once.
int fsh_identify(GDALOpenInfo* poOpenInfo, bool say)
{
    if (poOpenInfo->bIsDirectory)
        return !card_archive(poOpenInfo->pszFilename, say).empty();
    if (!poOpenInfo->pabyHeader)
        return FALSE;
    const size_t n = static_cast<size_t>(std::max(poOpenInfo->nHeaderBytes, 0));
    if (fsh_magic(poOpenInfo->pabyHeader, n))
        return TRUE;
    if (!say)
        return FALSE;
    if (n < FSH_FILE_HEADER_SIZE)
        brine_gdal::debug_reason("RL90FSH", "%s: not a card: its %zu bytes are fewer than the %d of the archive header",
                 poOpenInfo->pszFilename, n, FSH_FILE_HEADER_SIZE);
    else
        brine_gdal::debug_reason("RL90FSH", "%s: not a card: its first 15 bytes are not RL90 FLASH FILE", poOpenInfo->pszFilename);
    return FALSE;
}

int FshIdentify(GDALOpenInfo* poOpenInfo) { return fsh_identify(poOpenInfo, true); }

GDALDataset* FshOpen(GDALOpenInfo* poOpenInfo)
{
    // Read-only, as GDAL's read-only drivers are: a request for update
    // is declined without an error, and a client that asked for update
    // first (QGIS, ogrinfo -sql) opens the file read-only next.
    if (poOpenInfo->eAccess == GA_Update)
        return nullptr;
    std::string path = poOpenInfo->pszFilename;
    if (poOpenInfo->bIsDirectory)
        path = card_archive(poOpenInfo->pszFilename, false);
    else if (!fsh_identify(poOpenInfo, false))
        return nullptr;
    if (path.empty())
        return nullptr;
    try {
        auto ds = std::make_unique<OGRFshDataSource>();
        if (!ds->Open(poOpenInfo, path.c_str()))
            return nullptr;
        ds->SetDescription(poOpenInfo->pszFilename);
        return ds.release();
    } catch (const std::bad_alloc&) {
        CPLError(CE_Failure, CPLE_OutOfMemory, "%s: out of memory", poOpenInfo->pszFilename);
        return nullptr;
    }
}

}  // namespace

void GDALRegister_RL90FSH()
{
    if (GDALGetDriverByName("RL90FSH") != nullptr)
        return;
    auto* d = new GDALDriver();
    d->SetDescription("RL90FSH");
    d->SetMetadataItem(GDAL_DCAP_VECTOR, "YES");
    d->SetMetadataItem(GDAL_DMD_LONGNAME, "RL90 ARCHIVE.FSH flash archive (brinecast " BRINE_VERSION ")");
    d->SetMetadataItem(GDAL_DMD_EXTENSIONS, "fsh FSH");
    d->SetMetadataItem(GDAL_DMD_HELPTOPIC, brine_gdal::help_topic());
    d->SetMetadataItem(GDAL_DCAP_VIRTUALIO, "YES");
    d->SetMetadataItem(GDAL_DCAP_Z_GEOMETRIES, "YES");
    d->SetMetadataItem(GDAL_DMD_OPENOPTIONLIST, brine_gdal::open_option_list);
    d->SetMetadataItem("DMD_BRINE_VERSION", BRINE_VERSION);
    d->pfnIdentify = FshIdentify;
    d->pfnOpen = FshOpen;
    GetGDALDriverManager()->RegisterDriver(d);
}