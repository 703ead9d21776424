// SPDX-License-Identifier: MIT
// RL90FSH: an ARCHIVE.FSH flash archive as five layers (waypoints, routes,
// route_points, tracks, track_points), read and decoded by the project's
// reader, positions converted as brinecast converts them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "fshfunc.h"
#include "fshunits.h"
#include "ogr_brine.h"
#include "ogrbrine_arrow.h"
#include "version.h"

using brine_gdal::envelope_add;
using brine_arrow::set_stored_text;
using brine_gdal::utf8_text;

namespace {

// The FSH format's largest file: 32767 FLOBs, and a block running past the
// last one.
constexpr size_t FSH_MAX_FILE = FSH_FILE_HEADER_SIZE + size_t{32768} * FSH_FLOB_SIZE + FSH_FLOB_SIZE;

// The decoded archive that the layers of one dataset share, with the file
// its blocks' data points into.
struct fsh_archive : fsh_archive_t {
    std::vector<uint8_t> file;
    std::vector<const fsh_block_t*> wpts;  // the waypoint blocks whose record loads
    const ellipsoid_t el = wgs84();

    fsh_archive() : fsh_archive_t{} {}
    ~fsh_archive() { fsh_archive_free(this); }
    fsh_archive(const fsh_archive&) = delete;
    fsh_archive& operator=(const fsh_archive&) = delete;
};

// The raw extremes of a set of positions, converted once: latitude grows
// with the northing and longitude with the easting.
struct raw_box {
    bool any = false;
    int32_t n0 = 0, n1 = 0, e0 = 0, e1 = 0;
    void add(int32_t n, int32_t e)
    {
        if (!any) {
            n0 = n1 = n;
            e0 = e1 = e;
            any = true;
            return;
        }
        n0 = std::min(n0, n);
        n1 = std::max(n1, n);
        e0 = std::min(e0, e);
        e1 = std::max(e1, e);
    }
    bool envelope(const ellipsoid_t* el, OGREnvelope* env) const
    {
        if (!any)
            return false;
        coord lo = fsh_position(el, n0, e0), hi = fsh_position(el, n1, e1);
        env->MinX = lo.lon;
        env->MaxX = hi.lon;
        env->MinY = lo.lat;
        env->MaxY = hi.lat;
        return true;
    }
};

class OGRFshLayer : public OGRBrineLayer
{
  protected:
    std::shared_ptr<fsh_archive> m_a;
    OGRFshLayer(std::shared_ptr<fsh_archive> a, const char* name, OGRwkbGeometryType type)
        : OGRBrineLayer(name, type), m_a(std::move(a))
    {
    }
    void AddWptFields()
    {
        AddField("name", OFTString);
        AddField("cmt", OFTString);
        AddField("time", OFTDateTime);
        AddField("depth_m", OFTReal);
        AddField("water_temp_c", OFTReal);
        AddField("sym", OFTInteger);
        AddField("guid", OFTString);
    }
    // Fills the waypoint fields from field index `at` on, and the point,
    // into a feature or an Arrow batch (brine_arrow).
    template <class Sink>
    void SetWptFields(Sink& s, int at, const fsh_wpt_data_t* w, uint64_t guid)
    {
        set_stored_text(s, at, w->txt_data, w->name_len);
        set_stored_text(s, at + 1, fsh_wpt_cmt(w), w->cmt_len);
        // Day 0 at 00:00:00 is what the unit stores for "no time".
        if (w->ts.date != 0 || w->ts.timeofday != 0)
            s.set_time(at + 2, static_cast<int64_t>(w->ts.date) * 86400 + w->ts.timeofday);
        if (w->depth != FSH_NO_DEPTH)
            s.set_real(at + 3, fsh_depth_m(w->depth));
        if (w->tempr != FSH_NO_TEMPR)
            s.set_real(at + 4, fsh_celsius(w->tempr));
        s.set_int(at + 5, w->sym);
        s.set_text(at + 6, guid_to_string(guid));
        SetPoint(s, w->north, w->east);
    }
    template <class Sink>
    void SetPoint(Sink& s, int32_t north, int32_t east)
    {
        coord c = fsh_position(&m_a->el, north, east);
        s.set_point(c.lon, c.lat);
    }
    virtual OGRFeature* Build(GIntBig fid) = 0;

  public:
    void ResetReading() override { m_iNext = 0; }
    OGRFeature* GetFeature(GIntBig fid) override { return fid >= 0 && fid < m_nFeatures ? Build(fid) : nullptr; }
};

// ---------------------------------------------------------------------
class OGRFshWaypointLayer final : public OGRFshLayer,
                                  public OGRGetNextFeatureThroughRaw<OGRFshWaypointLayer>,
                                  brine_arrow::source
{
    DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(OGRFshWaypointLayer)

    OGRFeature* Build(GIntBig fid) override
    {
        auto* f = new OGRFeature(m_poFeatureDefn);
        brine_arrow::feature_sink s{f};
        Fill(s, fid);
        f->SetFID(fid);
        return f;
    }
    template <class Sink>
    void Fill(Sink& s, GIntBig fid)
    {
        uint64_t guid;
        fsh_wpt_data_t w;
        fsh_next_wpt(m_a->wpts[static_cast<size_t>(fid)], &guid, &w);
        SetWptFields(s, 0, &w, guid);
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
    explicit OGRFshWaypointLayer(std::shared_ptr<fsh_archive> a) : OGRFshLayer(std::move(a), "waypoints", wkbPoint)
    {
        AddWptFields();
        raw_box box;
        for (const fsh_block_t* b : m_a->wpts) {
            uint64_t guid;
            fsh_wpt_data_t w;
            fsh_next_wpt(b, &guid, &w);
            box.add(w.north, w.east);
        }
        m_nFeatures = static_cast<GIntBig>(m_a->wpts.size());
        m_bHaveExtent = box.envelope(&m_a->el, &m_sExtent);
    }
    OGRFeature* GetNextRawFeature() { return m_iNext < m_nFeatures ? Build(m_iNext++) : nullptr; }
};

// ---------------------------------------------------------------------
class OGRFshRouteLayer final : public OGRFshLayer, public OGRGetNextFeatureThroughRaw<OGRFshRouteLayer>
{
    DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(OGRFshRouteLayer)

    OGRFeature* Build(GIntBig fid) override
    {
        const route21_t* r = &m_a->rte[fid];
        auto* f = new OGRFeature(m_poFeatureDefn);
        brine_arrow::feature_sink s{f};
        set_stored_text(s, 0, fsh_route_name(r), r->hdr.name_len);
        set_stored_text(s, 1, fsh_route_cmt(r), r->hdr.cmt_len);
        f->SetField(2, guid_to_string(r->bhdr->guid));
        auto* line = new OGRLineString();
        uint64_t guid;
        fsh_wpt_data_t w;
        for (fsh_rwpt_iter it = fsh_route_wpts(r); fsh_route_wpt_next(&it, &guid, &w);) {
            coord c = fsh_position(&m_a->el, w.north, w.east);
            line->addPoint(c.lon, c.lat);
        }
        f->SetField(3, line->getNumPoints());
        f->SetField(4, r->hdr.guid_cnt);
        line->assignSpatialReference(brine_gdal::wgs84_srs());
        f->SetGeometryDirectly(line);
        f->SetFID(fid);
        return f;
    }

  public:
    explicit OGRFshRouteLayer(std::shared_ptr<fsh_archive> a) : OGRFshLayer(std::move(a), "routes", wkbLineString)
    {
        AddField("name", OFTString);
        AddField("cmt", OFTString);
        AddField("guid", OFTString);
        AddField("points", OFTInteger);
        AddField("guid_count", OFTInteger);
        raw_box box;
        for (int i = 0; i < m_a->rte_cnt; i++) {
            uint64_t guid;
            fsh_wpt_data_t w;
            for (fsh_rwpt_iter it = fsh_route_wpts(&m_a->rte[i]); fsh_route_wpt_next(&it, &guid, &w);)
                box.add(w.north, w.east);
        }
        m_nFeatures = m_a->rte_cnt;
        m_bHaveExtent = box.envelope(&m_a->el, &m_sExtent);
    }
    OGRFeature* GetNextRawFeature() { return m_iNext < m_nFeatures ? Build(m_iNext++) : nullptr; }
};

// ---------------------------------------------------------------------
class OGRFshRoutePointLayer final : public OGRFshLayer,
                                    public OGRGetNextFeatureThroughRaw<OGRFshRoutePointLayer>,
                                    brine_arrow::source
{
    DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(OGRFshRoutePointLayer)
    std::vector<GIntBig> m_start;  // fid of each route's first point; one more at the end

    // The cursor of sequential reading: the route and its waypoint walk.
    size_t m_r = 0;
    fsh_rwpt_iter m_it{};
    bool m_started = false;

    template <class Sink>
    void Fill(Sink& s, GIntBig fid, size_t r, const fsh_wpt_data_t& w, uint64_t guid)
    {
        const route21_t* rt = &m_a->rte[r];
        s.set_int(0, static_cast<int>(r));
        s.set_int(1, static_cast<int>(fid - m_start[r]));
        set_stored_text(s, 2, fsh_route_name(rt), rt->hdr.name_len);
        SetWptFields(s, 3, &w, guid);
    }
    OGRFeature* Make(GIntBig fid, size_t r, const fsh_wpt_data_t& w, uint64_t guid)
    {
        auto* f = new OGRFeature(m_poFeatureDefn);
        brine_arrow::feature_sink s{f};
        Fill(s, fid, r, w, guid);
        f->SetFID(fid);
        return f;
    }
    // The next point of sequential reading: false at the end.
    bool Next(size_t* r, fsh_wpt_data_t* w, uint64_t* guid)
    {
        for (; m_r < static_cast<size_t>(m_a->rte_cnt); m_r++, m_started = false) {
            if (!m_started) {
                m_it = fsh_route_wpts(&m_a->rte[m_r]);
                m_started = true;
            }
            if (fsh_route_wpt_next(&m_it, guid, w)) {
                *r = m_r;
                return true;
            }
        }
        return false;
    }

    brine_arrow::source* ArrowSource() override { return this; }
    void ArrowFill(brine_arrow::batch_sink& b, int64_t max) override
    {
        size_t r;
        uint64_t guid;
        fsh_wpt_data_t w;
        while (b.rows() < max && Next(&r, &w, &guid)) {
            b.begin(m_iNext);
            Fill(b, m_iNext++, r, w, guid);
            b.end();
        }
    }

    OGRFeature* Build(GIntBig fid) override
    {
        size_t r = static_cast<size_t>(std::upper_bound(m_start.begin(), m_start.end(), fid) - m_start.begin()) - 1;
        uint64_t guid = 0;
        fsh_wpt_data_t w{};
        fsh_rwpt_iter it = fsh_route_wpts(&m_a->rte[r]);
        for (GIntBig k = m_start[r]; k <= fid; k++)
            fsh_route_wpt_next(&it, &guid, &w);
        return Make(fid, r, w, guid);
    }

  public:
    explicit OGRFshRoutePointLayer(std::shared_ptr<fsh_archive> a)
        : OGRFshLayer(std::move(a), "route_points", wkbPoint)
    {
        // GDAL's GPX driver's names: its writer makes one rte of each run
        // of points with the same route_fid.
        AddField("route_fid", OFTInteger);
        AddField("route_point_id", OFTInteger);
        AddField("route_name", OFTString);
        AddWptFields();
        raw_box box;
        GIntBig n = 0;
        for (int i = 0; i < m_a->rte_cnt; i++) {
            m_start.push_back(n);
            uint64_t guid;
            fsh_wpt_data_t w;
            for (fsh_rwpt_iter it = fsh_route_wpts(&m_a->rte[i]); fsh_route_wpt_next(&it, &guid, &w); n++)
                box.add(w.north, w.east);
        }
        m_start.push_back(n);
        m_nFeatures = n;
        m_bHaveExtent = box.envelope(&m_a->el, &m_sExtent);
    }
    void ResetReading() override
    {
        m_iNext = 0;
        m_r = 0;
        m_started = false;
    }
    OGRFeature* GetNextRawFeature()
    {
        size_t r;
        uint64_t guid;
        fsh_wpt_data_t w;
        if (!Next(&r, &w, &guid))
            return nullptr;
        return Make(m_iNext++, r, w, guid);
    }
};

// ---------------------------------------------------------------------
// The written points of every track: counted once at open per segment.
struct seg_ref {
    int trk, seg;
    GIntBig start;  // fid of the segment's first written point
};

class OGRFshTrackLayer final : public OGRFshLayer, public OGRGetNextFeatureThroughRaw<OGRFshTrackLayer>
{
    DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(OGRFshTrackLayer)

    OGRFeature* Build(GIntBig fid) override
    {
        const track_t* t = &m_a->trk[fid];
        auto* f = new OGRFeature(m_poFeatureDefn);
        brine_arrow::feature_sink s{f};
        set_stored_text(s, 0, t->mta.name, sizeof t->mta.name);
        f->SetField(1, guid_to_string(t->bhdr->guid));
        f->SetField(2, t->mta.length);
        auto* ml = new OGRMultiLineString();
        int points = 0;
        for (int k = 0; k < t->mta.guid_cnt; k++) {
            auto* line = new OGRLineString();
            for (int i = 0; i < t->tseg[k].pt_cnt; i++) {
                fsh_track_point_t p = fsh_track_point(&t->tseg[k], i);
                if (!fsh_point_written(&p))
                    continue;
                coord c = fsh_position(&m_a->el, p.north, p.east);
                line->addPoint(c.lon, c.lat);
            }
            points += line->getNumPoints();
            if (line->getNumPoints() > 0)
                ml->addGeometryDirectly(line);
            else
                delete line;
        }
        f->SetField(3, points);
        f->SetField(4, t->mta.guid_cnt);
        ml->assignSpatialReference(brine_gdal::wgs84_srs());
        f->SetGeometryDirectly(ml);
        f->SetFID(fid);
        return f;
    }

  public:
    OGRFshTrackLayer(std::shared_ptr<fsh_archive> a, const raw_box& box)
        : OGRFshLayer(std::move(a), "tracks", wkbMultiLineString)
    {
        AddField("name", OFTString);
        AddField("guid", OFTString);
        AddField("length_m", OFTInteger);
        AddField("points", OFTInteger);
        AddField("segments", OFTInteger);
        m_nFeatures = m_a->trk_cnt;
        m_bHaveExtent = box.envelope(&m_a->el, &m_sExtent);
    }
    OGRFeature* GetNextRawFeature() { return m_iNext < m_nFeatures ? Build(m_iNext++) : nullptr; }
};

class OGRFshTrackPointLayer final : public OGRFshLayer,
                                    public OGRGetNextFeatureThroughRaw<OGRFshTrackPointLayer>,
                                    brine_arrow::source
{
    DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(OGRFshTrackPointLayer)
    std::vector<seg_ref> m_segs;  // segments with written points, in order
    std::vector<std::string> m_names;  // of each track, made once
    // The cursor of sequential reading: segment, next stored point.
    size_t m_seg = 0;
    int m_pt = 0;

    template <class Sink>
    void Fill(Sink& s, const seg_ref& sr, int i, const fsh_track_point_t& p)
    {
        s.set_int(0, sr.trk);
        s.set_int(1, sr.seg);
        s.set_int(2, i);
        const std::string& name = m_names[static_cast<size_t>(sr.trk)];
        if (!name.empty())
            s.set_text(3, name);
        if (p.depth != FSH_NO_DEPTH)
            s.set_real(4, fsh_depth_m(p.depth));
        if (p.tempr != FSH_NO_TEMPR)
            s.set_real(5, fsh_celsius(p.tempr));
        SetPoint(s, p.north, p.east);
    }
    OGRFeature* Make(GIntBig fid, const seg_ref& sr, int i, const fsh_track_point_t& p)
    {
        auto* f = new OGRFeature(m_poFeatureDefn);
        brine_arrow::feature_sink s{f};
        Fill(s, sr, i, p);
        f->SetFID(fid);
        return f;
    }
    // The next written point of sequential reading: false at the end.
    bool Next(const seg_ref** sr, int* i, fsh_track_point_t* p)
    {
        for (; m_seg < m_segs.size(); m_seg++, m_pt = 0) {
            const seg_ref& s = m_segs[m_seg];
            const track_segment_t* seg = &m_a->trk[s.trk].tseg[s.seg];
            while (m_pt < seg->pt_cnt) {
                *i = m_pt++;
                *p = fsh_track_point(seg, *i);
                if (fsh_point_written(p)) {
                    *sr = &s;
                    return true;
                }
            }
        }
        return false;
    }

    brine_arrow::source* ArrowSource() override { return this; }
    void ArrowFill(brine_arrow::batch_sink& b, int64_t max) override
    {
        const seg_ref* sr;
        int i;
        fsh_track_point_t p;
        while (b.rows() < max && Next(&sr, &i, &p)) {
            b.begin(m_iNext++);
            Fill(b, *sr, i, p);
            b.end();
        }
    }

    OGRFeature* Build(GIntBig fid) override
    {
        size_t k = static_cast<size_t>(
                       std::upper_bound(m_segs.begin(), m_segs.end(), fid,
                                        [](GIntBig v, const seg_ref& s) { return v < s.start; }) -
                       m_segs.begin()) -
                   1;
        const seg_ref& s = m_segs[k];
        const track_segment_t* seg = &m_a->trk[s.trk].tseg[s.seg];
        GIntBig n = s.start;
        for (int i = 0; i < seg->pt_cnt; i++) {
            fsh_track_point_t p = fsh_track_point(seg, i);
            if (fsh_point_written(&p) && n++ == fid)
                return Make(fid, s, i, p);
        }
        return nullptr;
    }

  public:
    OGRFshTrackPointLayer(std::shared_ptr<fsh_archive> a, raw_box* box)
        : OGRFshLayer(std::move(a), "track_points", wkbPoint)
    {
        // GDAL's GPX driver's names: its writer makes one trk of each run
        // of points with the same track_fid, one trkseg of each run with
        // the same track_seg_id. track_seg_point_id is the point's index in
        // its segment block as stored (the CSV listing's NR), so a point
        // that the card does not write leaves a gap.
        AddField("track_fid", OFTInteger);
        AddField("track_seg_id", OFTInteger);
        AddField("track_seg_point_id", OFTInteger);
        AddField("track_name", OFTString);
        AddField("depth_m", OFTReal);
        AddField("water_temp_c", OFTReal);
        GIntBig n = 0;
        for (int t = 0; t < m_a->trk_cnt; t++)
            m_names.push_back(utf8_text(m_a->trk[t].mta.name, sizeof m_a->trk[t].mta.name));
        for (int t = 0; t < m_a->trk_cnt; t++)
            for (int k = 0; k < m_a->trk[t].mta.guid_cnt; k++) {
                const track_segment_t* seg = &m_a->trk[t].tseg[k];
                GIntBig start = n;
                for (int i = 0; i < seg->pt_cnt; i++) {
                    fsh_track_point_t p = fsh_track_point(seg, i);
                    if (fsh_point_written(&p)) {
                        box->add(p.north, p.east);
                        n++;
                    }
                }
                if (n > start)
                    m_segs.push_back({t, k, start});
            }
        m_nFeatures = n;
        m_bHaveExtent = box->envelope(&m_a->el, &m_sExtent);
    }
    void ResetReading() override
    {
        m_iNext = 0;
        m_seg = 0;
        m_pt = 0;
    }
    OGRFeature* GetNextRawFeature()
    {
        const seg_ref* sr;
        int i;
        fsh_track_point_t p;
        if (!Next(&sr, &i, &p))
            return nullptr;
        return Make(m_iNext++, *sr, i, p);
    }
};

// ---------------------------------------------------------------------
class OGRFshDataSource final : public GDALDataset
{
    std::vector<std::unique_ptr<OGRLayer>> m_layers;

  public:
    bool Open(const char* path)
    {
        auto a = std::make_shared<fsh_archive>();
        if (!brine_gdal::read_file(path, FSH_MAX_FILE, &a->file))
            return false;
        char err[256];
        int r = fsh_archive_read_mem(a->file.data(), a->file.size(), a.get(), err, sizeof err);
        if (r != 0) {
            CPLError(CE_Failure, r == -2 ? CPLE_OutOfMemory : CPLE_AppDefined, "%s: %s", path, err);
            return false;
        }
        uint64_t guid;
        fsh_wpt_data_t w;
        for (const fsh_block_t* b = a->blk; (b = fsh_next_wpt(b, &guid, &w)); b++)
            a->wpts.push_back(b);
        raw_box track_box;
        m_layers.emplace_back(new OGRFshWaypointLayer(a));
        m_layers.emplace_back(new OGRFshRouteLayer(a));
        m_layers.emplace_back(new OGRFshRoutePointLayer(a));
        auto* points = new OGRFshTrackPointLayer(a, &track_box);
        m_layers.emplace_back(new OGRFshTrackLayer(a, track_box));
        m_layers.emplace_back(points);
        return true;
    }
    int GetLayerCount() override { return static_cast<int>(m_layers.size()); }
    OGRLayer* GetLayer(int i) override
    {
        return i >= 0 && i < GetLayerCount() ? m_layers[static_cast<size_t>(i)].get() : nullptr;
    }
    int TestCapability(const char*) override { return FALSE; }
};

bool fsh_magic(const void* p, size_t n) { return n >= FSH_FILE_HEADER_SIZE && std::memcmp(p, "RL90 FLASH FILE", 15) == 0; }

// A card's folder (`ogrinfo /media/card`, as GDAL's Shapefile driver opens
// a folder of files): the one archive at its top, named ARCHIVE.FSH in any
// letter case, that starts with the archive magic; empty when the folder
// holds none or more than one. The card's top holds a few entries: the
// first 1000 are looked at.
std::string card_archive(const char* dir)
{
    std::string found;
    char** names = VSIReadDirEx(dir, 1000);
    int n = 0;
    for (char** p = names; p && *p; p++)
        if (EQUAL(*p, "ARCHIVE.FSH") && n++ == 0)
            found = CPLFormFilename(dir, *p, nullptr);
    CSLDestroy(names);
    if (n != 1)
        return {};
    uint8_t head[FSH_FILE_HEADER_SIZE];
    VSILFILE* fp = VSIFOpenL(found.c_str(), "rb");
    if (!fp)
        return {};
    size_t got = VSIFReadL(head, 1, sizeof head, fp);
    VSIFCloseL(fp);
    return fsh_magic(head, got) ? found : std::string();
}

int FshIdentify(GDALOpenInfo* poOpenInfo)
{
    if (poOpenInfo->bIsDirectory)
        return !card_archive(poOpenInfo->pszFilename).empty();
    return poOpenInfo->pabyHeader && fsh_magic(poOpenInfo->pabyHeader, static_cast<size_t>(std::max(poOpenInfo->nHeaderBytes, 0)));
}

GDALDataset* FshOpen(GDALOpenInfo* poOpenInfo)
{
    // Read-only, as GDAL's read-only drivers are: a request for update
    // is declined without an error, and a client that asked for update
    // first (QGIS, ogrinfo -sql) opens the file read-only next.
    if (poOpenInfo->eAccess == GA_Update)
        return nullptr;
    std::string path = poOpenInfo->pszFilename;
    if (poOpenInfo->bIsDirectory)
        path = card_archive(poOpenInfo->pszFilename);
    else if (!FshIdentify(poOpenInfo))
        return nullptr;
    if (path.empty())
        return nullptr;
    try {
        auto ds = std::make_unique<OGRFshDataSource>();
        if (!ds->Open(path.c_str()))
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
    d->SetMetadataItem("DMD_BRINE_VERSION", BRINE_VERSION);
    d->pfnIdentify = FshIdentify;
    d->pfnOpen = FshOpen;
    GetGDALDriverManager()->RegisterDriver(d);
}
