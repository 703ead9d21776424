// SPDX-License-Identifier: MIT
// ADMTrack: a Garmin ADM track file as one layer of track points, read by
// the project's ADM reader; the header summary is the dataset's metadata.
#include <cmath>
#include <cstring>
#include <memory>

#include "admfunc.h"
#include "ogr_brine.h"
#include "ogrbrine_arrow.h"
#include "version.h"

namespace {

// Files are taken whole into memory, up to 4 GiB: the first point's
// offset is a 32-bit value.
constexpr size_t ADM_MAX_FILE = size_t{1} << 32;

// The header check. An ADM file carries no magic, so its structure is
// checked instead, on the first bytes of the file and its size: a file is
// taken for an ADM track file only when
//   - it is not an FSH archive, and holds at least its 45-byte header;
//   - both descriptor tables start after the header, have 1 to 4096
//     entries (the data table: 0 to 4096), and lie in the first 64 KiB;
//   - the header data area starts after the header, and every name, point
//     count and point offset field lies in the bytes read;
//   - the header table gives both a point count and a first-point offset,
//     the points start after the header, and every point lies in the file.
// Random bytes pass this with a chance far below 2^-60; a GPX or any other
// text document fails at the table offsets, which its letters make huge.
constexpr uint32_t ADM_PROBE = 65536;  // the bytes the tables must lie in

// The header's own fields: the first 45 bytes decide for nearly every file
// that is not an ADM file, without reading more of it.
bool adm_fixed_fields_ok(const uint8_t* p, size_t have)
{
    if (have < ADM_HEADER_SIZE || std::memcmp(p, "RL90 FLASH FILE", 15) == 0)
        return false;
    adm_view_t v;
    if (!adm_read(p, ADM_HEADER_SIZE, &v))
        return false;
    const adm_trk_header_t& th = v.th;
    auto table_ok = [](uint32_t start, uint32_t entries, uint32_t least) {
        return start >= ADM_HEADER_SIZE && entries >= least && entries <= 4096 &&
               start + uint64_t{ADM_DESCRIPTOR_SIZE} * entries <= ADM_PROBE;
    };
    return table_ok(th.start_hdr_tbl, th.hdr_tbl_entries, 1) &&
           table_ok(th.start_data_desc_tbl, th.data_desc_tbl_entries, 0) && th.start_hdr >= ADM_HEADER_SIZE;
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
        return false;
    bool count = false;
    for (uint32_t k = 0; k < v.hdr_tbl.in_file; k++)
        count = count || adm_descriptor(&v, &v.hdr_tbl, k).type == ADM_FIELD_POINT_COUNT;
    return count && v.have_dstart && v.dstart >= ADM_HEADER_SIZE &&
           v.dstart + uint64_t{ADM_TRACK_POINT_SIZE} * v.numtp <= file_size(ctx);
}

uint64_t file_size_of(GDALOpenInfo* oi)
{
    VSIStatBufL st;
    if (VSIStatL(oi->pszFilename, &st) == 0)
        return static_cast<uint64_t>(st.st_size);
    return 0;
}

// The file stores depth and temperature as 32-bit integers on a fine
// linear scale (about 0.45 um and 0.08 u-degree a step), and their decoded
// doubles carry the scale's noise: 2.39999981249249 m for a depth that the
// unit meant as 2.4. A field holds the decimal with the fewest digits that
// lies within half a step of the decoded value: the same stored integer,
// written 2.4 by every output, as keelread writes it.
double shortest_decimal(double v, double half_step)
{
    double scale = 1;
    for (int digits = 0; digits <= 15; digits++, scale *= 10) {
        double d = std::round(v * scale) / scale;
        if (std::fabs(d - v) < half_step)
            return d;
    }
    return v;
}

// Half the step of a field's scale, from the project's decoder: the value
// of raw 1 less that of raw 0.
double half_step(double (*decode)(const adm_track_point_t*), double unit)
{
    adm_track_point_t a{}, b{};
    b.depth = b.tempr = 1;
    return std::fabs(decode(&b) - decode(&a)) / unit / 2;
}

struct adm_file {
    std::vector<uint8_t> bytes;
    adm_view_t v;
};

class OGRAdmTrackPointLayer final : public OGRBrineLayer,
                                    public OGRGetNextFeatureThroughRaw<OGRAdmTrackPointLayer>,
                                    brine_arrow::source
{
    DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(OGRAdmTrackPointLayer)
    std::shared_ptr<adm_file> m_f;
    std::string m_name;  // the header's track name
    const double m_depth_half = half_step(adm_point_depth, 100);
    const double m_tempr_half = half_step(adm_point_tempr, 1);

    // A point's values into a feature or an Arrow batch (brine_arrow).
    template <class Sink>
    void Fill(Sink& s, GIntBig fid)
    {
        adm_track_point_t tp = adm_point(&m_f->v, static_cast<uint32_t>(fid));
        s.set_int(0, 0);
        s.set_int(1, 0);
        s.set_int(2, static_cast<int>(fid));
        if (!m_name.empty())
            s.set_text(3, m_name);
        s.set_time(4, static_cast<int64_t>(tp.timestamp) + ADM_EPOCH);
        double depth = adm_point_depth(&tp), tempr = adm_point_tempr(&tp);
        if (!std::isnan(depth))
            s.set_real(5, shortest_decimal(depth / 100, m_depth_half));
        if (!std::isnan(tempr))
            s.set_real(6, shortest_decimal(tempr, m_tempr_half));
        s.set_point(adm_point_lon(&tp), adm_point_lat(&tp));
    }
    OGRFeature* Build(GIntBig fid)
    {
        auto* f = new OGRFeature(m_poFeatureDefn);
        brine_arrow::feature_sink s{f};
        Fill(s, fid);
        f->SetFID(fid);
        return f;
    }

    brine_arrow::source* ArrowSource() override { return this; }
    void ArrowFill(brine_arrow::batch_sink& b, int64_t max) override
    {
        for (; b.rows() < max && m_iNext < m_nFeatures; m_iNext++) {
            b.begin(m_iNext);
            Fill(b, m_iNext);
            b.end();
        }
    }

  public:
    explicit OGRAdmTrackPointLayer(std::shared_ptr<adm_file> f)
        : OGRBrineLayer("track_points", wkbPoint), m_f(std::move(f))
    {
        // GDAL's GPX driver's names: the file holds one track of one
        // segment.
        AddField("track_fid", OFTInteger);
        AddField("track_seg_id", OFTInteger);
        AddField("track_seg_point_id", OFTInteger);
        AddField("track_name", OFTString);
        AddField("time", OFTDateTime);
        AddField("depth_m", OFTReal);
        AddField("water_temp_c", OFTReal);
        const adm_view_t& v = m_f->v;
        if (v.name)
            m_name = brine_gdal::utf8_text(reinterpret_cast<const char*>(v.name), v.namelen);
        m_nFeatures = m_f->v.pt_cnt;
        for (uint32_t i = 0; i < m_f->v.pt_cnt; i++) {
            adm_track_point_t tp = adm_point(&m_f->v, i);
            brine_gdal::envelope_add(&m_sExtent, &m_bHaveExtent, adm_point_lon(&tp), adm_point_lat(&tp));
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
    d->SetMetadataItem(GDAL_DMD_HELPTOPIC, brine_gdal::help_topic());
    d->SetMetadataItem(GDAL_DCAP_VIRTUALIO, "YES");
    d->pfnIdentify = AdmIdentify;
    d->pfnOpen = AdmOpen;
    GetGDALDriverManager()->RegisterDriver(d);
}
