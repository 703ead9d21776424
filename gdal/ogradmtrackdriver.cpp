// SPDX-License-Identifier: MIT
// ADMTrack: the driver. Identify checks the header's structure; Open makes
// the dataset (ogradmtrackdatasource.cpp).
#include <algorithm>
#include <cstring>
#include <memory>

#include "identify.h"
#include "ogr_admtrack.h"
#include "ogr_brine_drivers.h"
#include "version.h"

using brine_adm::OGRAdmDataSource;

namespace {

// An ADM file carries no magic: it is taken for one by the one rule by
// which the page chooses its reader (adm_header_holds in identify.h), and
// keelread converts every file that passes it: not the archive magic, a 45-byte
// header whose header descriptor table starts after it, has 1 to 4096
// entries and ends in the first 64 KiB, and whose header data area starts
// after it. The header is in the bytes GDAL already holds, so nothing more
// of a file is read to turn it away. What the tables and fields say past
// that (a count without an offset, descriptors or points past the end) is
// the dataset's to cut and report, as keelread does: a damaged track file
// is still one, and every file that the programs and the page convert
// opens. GDAL runs this on every file that any client opens; under
// CPL_DEBUG it says why a file is not one (`say`). GDAL 3.6 calls Open
// after Identify whatever Identify answered: Open checks again without a
// word, so that each reason is given once.
int adm_identify(GDALOpenInfo* oi, bool say)
{
    if (oi->fpL == nullptr || oi->bIsDirectory)
        return FALSE;
    char why[160];
    if (!adm_header_fault(oi->pabyHeader, static_cast<size_t>(std::max(oi->nHeaderBytes, 0)), why, sizeof why))
        return TRUE;
    if (say)
        brine_gdal::debug_reason("ADMTrack", "%s: not an ADM track file: %s", oi->pszFilename, why);
    return FALSE;
}

int AdmIdentify(GDALOpenInfo* oi) { return adm_identify(oi, true); }

GDALDataset* AdmOpen(GDALOpenInfo* oi)
{
    if (!adm_identify(oi, false))
        return nullptr;
    // Read-only, as GDAL's read-only drivers are: a request for update
    // is declined without an error, and a client that asked for update
    // first (QGIS, ogrinfo -sql) opens the file read-only next.
    if (oi->eAccess == GA_Update)
        return nullptr;
    try {
        auto ds = std::make_unique<OGRAdmDataSource>();
        if (!ds->Open(oi))
            return nullptr;
        ds->SetDescription(oi->pszFilename);
        return ds.release();
    } catch (const std::bad_alloc&) {
        CPLError(CE_Failure, CPLE_OutOfMemory, "%s: out of memory", oi->pszFilename);
        return nullptr;
    }
}

}  // namespace

void GDALRegister_ADMTrack()
{
    if (GDALGetDriverByName("ADMTrack") != nullptr)
        return;
    auto* d = new GDALDriver();
    d->SetDescription("ADMTrack");
    d->SetMetadataItem(GDAL_DCAP_VECTOR, "YES");
    d->SetMetadataItem(GDAL_DMD_LONGNAME, "Garmin ADM track file (keelread " BRINE_VERSION ")");
    d->SetMetadataItem(GDAL_DMD_EXTENSIONS, "adm ADM");
    d->SetMetadataItem(GDAL_DMD_HELPTOPIC, brine_gdal::help_topic());
    d->SetMetadataItem(GDAL_DCAP_VIRTUALIO, "YES");
    d->SetMetadataItem(GDAL_DCAP_Z_GEOMETRIES, "YES");
    d->SetMetadataItem(GDAL_DMD_OPENOPTIONLIST, brine_gdal::open_option_list);
    d->pfnIdentify = AdmIdentify;
    d->pfnOpen = AdmOpen;
    GetGDALDriverManager()->RegisterDriver(d);
}
