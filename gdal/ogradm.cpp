// SPDX-License-Identifier: MIT
// ADMTrack: a Garmin ADM track file as one layer of track points, read by
// the project's ADM reader; the header summary is the dataset's metadata.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "admfunc.h"
#include "ogr_brine.h"
#include "ogrbrine_arrow.h"
#include "util.h"
#include "version.h"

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

// The file as the layer reads it: its header and tables held (the bytes
// before the end of the last of them: within the first 64 KiB), and the
// fields it reads (name, point count, first point's offset), not the whole
// header data area, which 4,096 descriptors of 65,535 bytes make 268 MB;
// the points read through GDAL's virtual file layer as they are asked
// for, a run of them at a time.
struct adm_file {
    VSILFILE* fp = nullptr;
    uint64_t size = 0;
    std::vector<uint8_t> head;
    std::vector<uint8_t> name;  // the name field's bytes
    adm_view_t v{};  // decoded from `head`, with the file's size and point count
    // The run of points read last.
    static constexpr uint32_t RUN = 4096;
    std::vector<uint8_t> run;
    uint32_t run_first = 0, run_cnt = 0;

    adm_file() = default;
    adm_file(const adm_file&) = delete;
    adm_file& operator=(const adm_file&) = delete;
    ~adm_file()
    {
        if (fp)
            VSIFCloseL(fp);
    }

    // The first `n` bytes of the file in `head` (fewer where it ends).
    void read_head(uint64_t n)
    {
        n = std::min(n, size);
        if (n <= head.size())
            return;
        const size_t had = head.size();
        head.resize(static_cast<size_t>(n));
        size_t got = VSIFSeekL(fp, had, SEEK_SET) == 0 ? VSIFReadL(head.data() + had, 1, head.size() - had, fp) : 0;
        head.resize(had + got);
    }

    // The `n` bytes at `at` (n at most 65535, within the file).
    std::vector<uint8_t> read_at(uint64_t at, size_t n)
    {
        std::vector<uint8_t> b(n);
        size_t got = n && VSIFSeekL(fp, at, SEEK_SET) == 0 ? VSIFReadL(b.data(), 1, n, fp) : 0;
        std::fill(b.begin() + static_cast<long>(got), b.end(), 0);  // the file was cut since its size was taken
        return b;
    }

    // Decodes the header part. The reader looks at the header, the two
    // tables, and the fields the header table describes: the bytes up to
    // the end of the tables (or of the file) are all it needs for the
    // first two, and it finds in them what it would find in the whole
    // file. The fields are found as adm_read finds them: the k-th starts
    // after the sizes of all earlier descriptors, a field counts where it
    // lies wholly in the file, and a later descriptor of a type replaces
    // an earlier one; only the last of each type is read. False when the
    // file is too short for its header.
    bool open()
    {
        read_head(ADM_HEADER_SIZE);
        if (!adm_read(head.data(), head.size(), &v))
            return false;
        auto end_of = [](uint32_t start, uint32_t entries) {
            return start + uint64_t{ADM_DESCRIPTOR_SIZE} * entries;
        };
        read_head(std::max(end_of(v.th.start_hdr_tbl, v.th.hdr_tbl_entries),
                           end_of(v.th.start_data_desc_tbl, v.th.data_desc_tbl_entries)));
        adm_read(head.data(), head.size(), &v);
        struct field {
            bool have = false;
            uint64_t at = 0;
            uint16_t size = 0;
        } name_f, count_f, start_f;
        v.hlen = 0;
        v.fields_out = 0;
        for (uint32_t k = 0; k < v.hdr_tbl.in_file; k++) {
            adm_descriptor_t d = adm_descriptor(&v, &v.hdr_tbl, k);
            const uint64_t at = v.th.start_hdr + v.hlen;
            v.hlen += d.size;
            field* f = d.type == ADM_FIELD_NAME ? &name_f : d.type == ADM_FIELD_POINT_COUNT ? &count_f
                       : d.type == ADM_FIELD_POINT_START                                 ? &start_f
                                                                                         : nullptr;
            if (!f)
                continue;
            if (!bytes_fit(static_cast<int64_t>(at), d.size, static_cast<int64_t>(size))) {
                v.fields_out++;
                continue;
            }
            *f = {true, at, d.size};
        }
        v.name = nullptr;
        v.namelen = 0;
        if (name_f.have) {
            name = read_at(name_f.at, name_f.size);
            name.push_back(0);  // a field of 0 bytes is a name too: empty
            v.name = name.data();
            v.namelen = name_f.size;
        }
        v.numtp = 0;
        if (count_f.have) {
            std::vector<uint8_t> b = read_at(count_f.at, std::min<size_t>(count_f.size, 8));
            v.numtp = static_cast<uint32_t>(decode_int(b.data(), static_cast<int>(b.size())));
        }
        v.have_dstart = start_f.have;
        v.dstart = 0;
        if (start_f.have) {
            std::vector<uint8_t> b = read_at(start_f.at, std::min<size_t>(start_f.size, 8));
            v.dstart = static_cast<uint32_t>(decode_int(b.data(), static_cast<int>(b.size())));
        }
        // The points against the whole file.
        v.size = size;
        v.pt_cnt = 0;
        if (v.have_dstart) {
            uint64_t inside = size > v.dstart ? (size - v.dstart) / ADM_TRACK_POINT_SIZE : 0;
            v.pt_cnt = v.numtp > inside ? static_cast<uint32_t>(inside) : v.numtp;
        }
        return true;
    }

    // Point i (below v.pt_cnt); false when the file no longer holds it.
    bool point(uint32_t i, adm_track_point_t* tp)
    {
        if (i < run_first || i - run_first >= run_cnt) {
            run_first = i;
            run_cnt = std::min(RUN, v.pt_cnt - i);
            run.resize(size_t{run_cnt} * ADM_TRACK_POINT_SIZE);
            const uint64_t at = v.dstart + uint64_t{ADM_TRACK_POINT_SIZE} * i;
            size_t got = VSIFSeekL(fp, at, SEEK_SET) == 0 ? VSIFReadL(run.data(), 1, run.size(), fp) : 0;
            run_cnt = static_cast<uint32_t>(got / ADM_TRACK_POINT_SIZE);
            if (i - run_first >= run_cnt)
                return false;
        }
        // The run as a view of its own, its first point at offset 0.
        adm_view_t r = v;
        r.p = run.data();
        r.dstart = 0;
        *tp = adm_point(&r, i - run_first);
        return true;
    }
};

class OGRAdmTrackPointLayer final : public OGRBrineLayer,
                                    public OGRGetNextFeatureThroughRaw<OGRAdmTrackPointLayer>,
                                    brine_arrow::source
{
    DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(OGRAdmTrackPointLayer)
    std::shared_ptr<adm_file> m_f;
    std::string m_name;  // the header's track name
    bool m_depth_z;      // the DEPTH_AS_Z open option

    // A point's values into a feature or an Arrow batch (brine_arrow).
    template <class Sink>
    void Fill(Sink& s, GIntBig fid, const adm_track_point_t& tp)
    {
        s.set_int(0, 0);
        s.set_int(1, 0);
        s.set_int(2, static_cast<int>(fid));
        if (!m_name.empty())
            s.set_text(3, m_name);
        s.set_time(4, static_cast<int64_t>(tp.timestamp) + ADM_EPOCH);
        double depth = adm_point_depth(&tp), tempr = adm_point_tempr(&tp);
        // The stored integers' own decimals (2.4, not 2.39999981249249),
        // as keelread writes them.
        double depth_m = std::isnan(depth) ? depth : adm_shortest_depth_m(depth / 100);
        if (!std::isnan(depth))
            s.set_real(5, depth_m);
        if (!std::isnan(tempr))
            s.set_real(6, adm_shortest_tempr(tempr));
        // The depth as Z and as the field ele, negative below the surface,
        // as a GPX elevation; a point without one has Z 0 and ele null, as
        // in the archive driver.
        if (!m_depth_z) {
            s.set_point(adm_point_lon(&tp), adm_point_lat(&tp));
        } else if (!std::isnan(depth)) {
            s.set_real(7, -depth_m);
            s.set_point(adm_point_lon(&tp), adm_point_lat(&tp), -depth_m);
        } else {
            s.set_point(adm_point_lon(&tp), adm_point_lat(&tp), 0.0);
        }
    }
    OGRFeature* Build(GIntBig fid)
    {
        adm_track_point_t tp;
        if (!m_f->point(static_cast<uint32_t>(fid), &tp))
            return nullptr;  // the file no longer holds it
        auto* f = new OGRFeature(m_poFeatureDefn);
        brine_arrow::feature_sink s{f};
        Fill(s, fid, tp);
        f->SetFID(fid);
        return f;
    }

    brine_arrow::source* ArrowSource() override { return this; }
    void ArrowFill(brine_arrow::batch_sink& b, int64_t max) override
    {
        adm_track_point_t tp;
        for (; b.rows() < max && m_iNext < m_nFeatures && m_f->point(static_cast<uint32_t>(m_iNext), &tp);
             m_iNext++) {
            b.begin(m_iNext);
            Fill(b, m_iNext, tp);
            b.end();
        }
    }

  public:
    OGRAdmTrackPointLayer(std::shared_ptr<adm_file> f, bool depth_z)
        : OGRBrineLayer("track_points", depth_z ? wkbPoint25D : wkbPoint), m_f(std::move(f)), m_depth_z(depth_z)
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
        if (m_depth_z)
            AddField("ele", OFTReal);
        const adm_view_t& v = m_f->v;
        if (v.name)
            m_name = brine_gdal::utf8_text(reinterpret_cast<const char*>(v.name), v.namelen);
        m_nFeatures = m_f->v.pt_cnt;
        adm_track_point_t tp;
        for (uint32_t i = 0; i < m_f->v.pt_cnt && m_f->point(i, &tp); i++)
            brine_gdal::envelope_add(&m_sExtent, &m_bHaveExtent, adm_point_lon(&tp), adm_point_lat(&tp));
    }
    void ResetReading() override { m_iNext = 0; }
    OGRFeature* GetNextRawFeature() { return m_iNext < m_nFeatures ? Build(m_iNext++) : nullptr; }
    OGRFeature* GetFeature(GIntBig fid) override { return fid >= 0 && fid < m_nFeatures ? Build(fid) : nullptr; }
};

class OGRAdmDataSource final : public GDALDataset
{
    std::unique_ptr<OGRAdmTrackPointLayer> m_layer;

    // What a file cut short leaves out, one warning for each part, as
    // keelread reports it.
    static void ReportLeftOut(const char* path, const adm_view_t& v)
    {
        const struct {
            const char* what;
            const adm_table_t* t;
        } tables[] = {{"header descriptor table", &v.hdr_tbl}, {"data descriptor table", &v.data_tbl}};
        for (const auto& t : tables) {
            if (t.t->in_file < t.t->entries)
                CPLError(CE_Warning, CPLE_AppDefined,
                         "%s: %s: %llu of %lu entries lie beyond the end of the file and are left out", path, t.what,
                         static_cast<unsigned long long>(t.t->entries - t.t->in_file),
                         static_cast<unsigned long>(t.t->entries));
            if (t.t == &v.hdr_tbl && v.fields_out)
                CPLError(CE_Warning, CPLE_AppDefined,
                         "%s: %s: %lu of its name, point count and point offset fields lie beyond the end of the "
                         "file and are not used",
                         path, t.what, static_cast<unsigned long>(v.fields_out));
        }
        if (v.numtp && !v.have_dstart)
            CPLError(CE_Warning, CPLE_AppDefined,
                     "%s: %lu track points announced without the offset of the first one; none read", path,
                     static_cast<unsigned long>(v.numtp));
        else if (v.pt_cnt < v.numtp)
            CPLError(CE_Warning, CPLE_AppDefined,
                     "%s: %lu of %lu track points lie beyond the end of the file and are left out", path,
                     static_cast<unsigned long>(v.numtp - v.pt_cnt), static_cast<unsigned long>(v.numtp));
    }

  public:
    bool Open(GDALOpenInfo* oi)
    {
        const char* path = oi->pszFilename;
        auto f = std::make_shared<adm_file>();
        if (!(f->fp = VSIFOpenL(path, "rb"))) {
            CPLError(CE_Failure, CPLE_OpenFailed, "Cannot open %s", path);
            return false;
        }
        f->size = VSIFSeekL(f->fp, 0, SEEK_END) == 0 ? VSIFTellL(f->fp) : 0;
        if (!f->open()) {
            CPLError(CE_Failure, CPLE_AppDefined, "%s: the file has %llu bytes, too few for the %d-byte ADM header",
                     path, static_cast<unsigned long long>(f->size), ADM_HEADER_SIZE);
            return false;
        }
        uint64_t cap;
        if (!brine_gdal::max_features(oi, path, &cap) || !brine_gdal::within_max_features(path, "track_points", f->v.pt_cnt, cap))
            return false;
        const adm_view_t& v = f->v;
        SetMetadataItem("TRACK_NAME", brine_gdal::utf8_text(reinterpret_cast<const char*>(v.name), v.name ? v.namelen : 0).c_str());
        SetMetadataItem("TRACK_POINTS", CPLSPrintf("%u", v.numtp));
        SetMetadataItem("HEADER_DESCRIPTOR_TABLE",
                        CPLSPrintf("%u entries at offset 0x%x", v.th.hdr_tbl_entries, v.th.start_hdr_tbl));
        SetMetadataItem("DATA_DESCRIPTOR_TABLE",
                        CPLSPrintf("%u entries at offset 0x%x", v.th.data_desc_tbl_entries, v.th.start_data_desc_tbl));
        SetMetadataItem("HEADER", CPLSPrintf("0x%x", v.th.start_hdr));
        ReportLeftOut(path, v);
        m_layer.reset(new OGRAdmTrackPointLayer(f, brine_gdal::depth_as_z(oi)));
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
    d->SetMetadataItem(GDAL_DMD_OPENOPTIONLIST, brine_gdal::open_option_list);
    d->pfnIdentify = AdmIdentify;
    d->pfnOpen = AdmOpen;
    GetGDALDriverManager()->RegisterDriver(d);
}
