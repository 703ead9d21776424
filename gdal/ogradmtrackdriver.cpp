// SPDX-License-Identifier: MIT
// ADMTrack: the driver. Identify checks the header's structure; Open makes
// the dataset (ogradmtrackdatasource.cpp).
#include <algorithm>
#include <cstring>
#include <memory>

#include "identify.h"
#include "ogr_admtrack.h"
#include "version.h"

using brine_adm::OGRAdmDataSource;

namespace {

// The header check. An ADM file carries no magic, so its structure is
// checked instead, on the first bytes of the file and its size: a file is
// taken for an ADM track file only when
//   - it is not an FSH archive, and holds at least its 45-byte header;
//   - both descriptor tables start after the header, have 1 to 4096
//     entries (the data table: 0 to 4096), and end in the first 64 KiB;
//   - the header data area starts after the header, and every name, point
//     count and point offset field lies in the bytes read;
//   - the header table gives both a point count and a first-point offset,
//     the points start after the header and in the file;
//   - but what a file cut short no longer holds: in a file that was read
//     whole, descriptors and fields may lie beyond its end, and points may
//     run past it in any file.
// Random bytes pass this with a chance below 2^-40; a GPX or any other
// text document fails at the table offsets, which its letters make huge.
constexpr uint32_t ADM_PROBE = 65536;  // the bytes the tables must lie in

// The header's own fields: the first 45 bytes decide for nearly every file
// that is not an ADM file, without reading more of it.
// The programs' own check (adm_header_holds in identify.h: not the archive
// magic, the header table and the header data area) and, stricter, the
// data descriptor table too.
bool adm_fixed_fields_ok(const uint8_t* p, size_t have)
{
    if (!adm_header_holds(p, have))
        return false;
    adm_view_t v;
    if (!adm_read(p, ADM_HEADER_SIZE, &v))
        return false;
    const adm_trk_header_t& th = v.th;
    return th.start_data_desc_tbl >= ADM_HEADER_SIZE && th.data_desc_tbl_entries <= 4096 &&
           th.start_data_desc_tbl + uint64_t{ADM_DESCRIPTOR_SIZE} * th.data_desc_tbl_entries <= ADM_PROBE;
}

// The tables and the header data area, in the `have` bytes read; the
// points, in a file of `file_size` bytes (asked for last: a stat).
bool adm_header_ok(const uint8_t* p, size_t have, uint64_t (*file_size)(void*), void* ctx)
{
    adm_view_t v;
    if (!adm_read(p, have, &v))
        return false;
    const adm_trk_header_t& th = v.th;
    if (v.hdr_tbl.in_file != th.hdr_tbl_entries || v.data_tbl.in_file != th.data_desc_tbl_entries ||
        v.fields_out != 0)
        // Beyond the bytes read: only where the file ends there.
        return have >= file_size(ctx);
    bool count = false;
    for (uint32_t k = 0; k < v.hdr_tbl.in_file; k++)
        count = count || adm_descriptor(&v, &v.hdr_tbl, k).type == ADM_FIELD_POINT_COUNT;
    if (!count || !v.have_dstart || v.dstart < ADM_HEADER_SIZE)
        return false;
    const uint64_t size = file_size(ctx);
    return v.dstart < size || have >= size;
}

uint64_t file_size_of(GDALOpenInfo* oi)
{
    VSIStatBufL st;
    if (VSIStatL(oi->pszFilename, &st) == 0)
        return static_cast<uint64_t>(st.st_size);
    return 0;
}

// GDAL runs this on every file that any client opens: the header's own
// fields are checked on the bytes GDAL already holds (1 KiB at least), and
// only a file that passes is read further, up to 64 KiB, for its tables.
int AdmIdentify(GDALOpenInfo* oi)
{
    if (oi->fpL == nullptr || !adm_fixed_fields_ok(oi->pabyHeader, static_cast<size_t>(std::max(oi->nHeaderBytes, 0))))
        return FALSE;
    auto size = [](void* ctx) { return file_size_of(static_cast<GDALOpenInfo*>(ctx)); };
    if (adm_header_ok(oi->pabyHeader, static_cast<size_t>(oi->nHeaderBytes), size, oi))
        return TRUE;
    if (oi->nHeaderBytes >= static_cast<int>(ADM_PROBE) || !oi->TryToIngest(ADM_PROBE))
        return FALSE;
    return adm_header_ok(oi->pabyHeader, static_cast<size_t>(oi->nHeaderBytes), size, oi);
}

GDALDataset* AdmOpen(GDALOpenInfo* oi)
{
    if (!AdmIdentify(oi))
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
