// SPDX-License-Identifier: MIT
// ADMTrack: a Garmin ADM track file as one layer of track points, read by
// the project's ADM reader; the header summary is the dataset's metadata.
#include <cmath>
#include <cstring>
#include <memory>

#include "admfunc.h"
#include "ogr_brine.h"
#include "version.h"

namespace {

// Files are taken whole into memory, up to 4 GiB: the first point's
// offset is a 32-bit value.
constexpr size_t ADM_MAX_FILE = size_t{1} << 32;

// The header check. An ADM file carries no magic, so its structure is
// checked instead, on the first bytes that GDAL has read and the file's
// size: a file is taken for an ADM track file only when
//   - it is not an FSH archive, and holds at least its 45-byte header;
//   - both descriptor tables start after the header, have 1 to 4096
//     entries (the data table: 0 to 4096), and lie in the bytes read;
//   - the header data area starts after the header, and every name, point
//     count and point offset field lies in the bytes read;
//   - the header table gives both a point count and a first-point offset,
//     the points start after the header, and every point lies in the file.
// Random bytes pass this with a chance far below 2^-60; a GPX or any other
// text document fails at the table offsets, which its letters make huge.
bool adm_header_ok(const uint8_t* p, size_t have, uint64_t file_size)
{
    if (have < ADM_HEADER_SIZE || std::memcmp(p, "RL90 FLASH FILE", 15) == 0)
        return false;
    adm_view_t v;
    if (!adm_read(p, have, &v))
        return false;
    const adm_trk_header_t& th = v.th;
    if (th.start_hdr_tbl < ADM_HEADER_SIZE || th.hdr_tbl_entries < 1 || th.hdr_tbl_entries > 4096 ||
        th.start_data_desc_tbl < ADM_HEADER_SIZE || th.data_desc_tbl_entries > 4096 ||
        th.start_hdr < ADM_HEADER_SIZE)
        return false;
    if (v.hdr_tbl.in_file != th.hdr_tbl_entries || v.data_tbl.in_file != th.data_desc_tbl_entries ||
        v.fields_out != 0)
        return false;
    bool count = false;
    for (uint32_t k = 0; k < v.hdr_tbl.in_file; k++)
        count = count || adm_descriptor(&v, &v.hdr_tbl, k).type == ADM_FIELD_POINT_COUNT;
    return count && v.have_dstart && v.dstart >= ADM_HEADER_SIZE &&
           v.dstart + uint64_t{ADM_TRACK_POINT_SIZE} * v.numtp <= file_size;
}

uint64_t file_size_of(GDALOpenInfo* oi)
{
    VSIStatBufL st;
    if (VSIStatL(oi->pszFilename, &st) == 0)
        return static_cast<uint64_t>(st.st_size);
    return 0;
}

struct adm_file {
    std::vector<uint8_t> bytes;
    adm_view_t v;
};

class OGRAdmTrackPointLayer final : public OGRBrineLayer, public OGRGetNextFeatureThroughRaw<OGRAdmTrackPointLayer>
{
    DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(OGRAdmTrackPointLayer)
    std::shared_ptr<adm_file> m_f;

    OGRFeature* Build(GIntBig fid)
    {
        adm_track_point_t tp = adm_point(&m_f->v, static_cast<uint32_t>(fid));
        auto* f = new OGRFeature(m_poFeatureDefn);
        brine_gdal::set_utc_field(f, 0, static_cast<int64_t>(tp.timestamp) + ADM_EPOCH);
        double depth = adm_point_depth(&tp), tempr = adm_point_tempr(&tp);
        if (!std::isnan(depth))
            f->SetField(1, depth / 100);
        if (!std::isnan(tempr))
            f->SetField(2, tempr);
        auto* p = new OGRPoint(tp.lon / ADM_DEG, tp.lat / ADM_DEG);
        p->assignSpatialReference(brine_gdal::wgs84_srs());
        f->SetGeometryDirectly(p);
        f->SetFID(fid);
        return f;
    }

  public:
    explicit OGRAdmTrackPointLayer(std::shared_ptr<adm_file> f)
        : OGRBrineLayer("track_points", wkbPoint), m_f(std::move(f))
    {
        AddField("time", OFTDateTime);
        AddField("depth_m", OFTReal);
        AddField("water_temp_c", OFTReal);
        m_nFeatures = m_f->v.pt_cnt;
        for (uint32_t i = 0; i < m_f->v.pt_cnt; i++) {
            adm_track_point_t tp = adm_point(&m_f->v, i);
            brine_gdal::envelope_add(&m_sExtent, &m_bHaveExtent, tp.lon / ADM_DEG, tp.lat / ADM_DEG);
        }
    }
    void ResetReading() override { m_iNext = 0; }
    OGRFeature* GetNextRawFeature() { return m_iNext < m_nFeatures ? Build(m_iNext++) : nullptr; }
    OGRFeature* GetFeature(GIntBig fid) override { return fid >= 0 && fid < m_nFeatures ? Build(fid) : nullptr; }
};

class OGRAdmDataSource final : public GDALDataset
{
    std::unique_ptr<OGRAdmTrackPointLayer> m_layer;

  public:
    bool Open(const char* path)
    {
        auto f = std::make_shared<adm_file>();
        if (!brine_gdal::read_file(path, ADM_MAX_FILE, &f->bytes))
            return false;
        if (!adm_read(f->bytes.data(), f->bytes.size(), &f->v)) {
            CPLError(CE_Failure, CPLE_AppDefined, "%s: the file has %zu bytes, too few for the %d-byte ADM header",
                     path, f->bytes.size(), ADM_HEADER_SIZE);
            return false;
        }
        const adm_view_t& v = f->v;
        SetMetadataItem("TRACK_NAME", brine_gdal::utf8_text(reinterpret_cast<const char*>(v.name), v.name ? v.namelen : 0).c_str());
        SetMetadataItem("TRACK_POINTS", CPLSPrintf("%u", v.numtp));
        SetMetadataItem("HEADER_DESCRIPTOR_TABLE",
                        CPLSPrintf("%u entries at offset 0x%x", v.th.hdr_tbl_entries, v.th.start_hdr_tbl));
        SetMetadataItem("DATA_DESCRIPTOR_TABLE",
                        CPLSPrintf("%u entries at offset 0x%x", v.th.data_desc_tbl_entries, v.th.start_data_desc_tbl));
        SetMetadataItem("HEADER", CPLSPrintf("0x%x", v.th.start_hdr));
        if (v.pt_cnt < v.numtp)
            CPLError(CE_Warning, CPLE_AppDefined, "%s: %u of %u track points lie beyond the end of the file", path,
                     v.numtp - v.pt_cnt, v.numtp);
        m_layer.reset(new OGRAdmTrackPointLayer(f));
        return true;
    }
    int GetLayerCount() override { return 1; }
    OGRLayer* GetLayer(int i) override { return i == 0 ? m_layer.get() : nullptr; }
    int TestCapability(const char*) override { return FALSE; }
};

int AdmIdentify(GDALOpenInfo* oi)
{
    if (oi->fpL == nullptr || oi->nHeaderBytes < ADM_HEADER_SIZE)
        return FALSE;
    oi->TryToIngest(65536);
    return adm_header_ok(oi->pabyHeader, static_cast<size_t>(oi->nHeaderBytes), file_size_of(oi));
}

GDALDataset* AdmOpen(GDALOpenInfo* oi)
{
    if (!AdmIdentify(oi))
        return nullptr;
    if (oi->eAccess == GA_Update) {
        CPLError(CE_Failure, CPLE_NotSupported, "The ADMTrack driver is read-only");
        return nullptr;
    }
    try {
        auto ds = std::make_unique<OGRAdmDataSource>();
        if (!ds->Open(oi->pszFilename))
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
    d->SetMetadataItem(GDAL_DMD_HELPTOPIC, "docs/GDAL.md");
    d->SetMetadataItem(GDAL_DCAP_VIRTUALIO, "YES");
    d->pfnIdentify = AdmIdentify;
    d->pfnOpen = AdmOpen;
    GetGDALDriverManager()->RegisterDriver(d);
}
