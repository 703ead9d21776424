// SPDX-License-Identifier: MIT
// RL90FSH: an ARCHIVE.FSH flash archive as five layers (waypoints, routes,
// route_points, tracks, track_points), read and decoded by the project's
// reader, positions converted as brinecast converts them. The classes of
// the driver: the archive as the layers share it (fsh_source) and the
// dataset in ogrrl90fshdatasource.cpp, the layers in ogrrl90fshlayer.cpp
// (the base, waypoints, routes, route points) and ogrrl90fshtracklayer.cpp
// (tracks, track points), the driver (Identify, Open) in
// ogrrl90fshdriver.cpp.
#ifndef OGR_RL90FSH_H
#define OGR_RL90FSH_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fshfunc.h"
#include "fshunits.h"
#include "ogr_brine.h"
#include "ogrbrine_arrow.h"
#include "ogrbrinelayer.h"

namespace brine_fsh {

// How the layers read the archive: FLOB by FLOB through GDAL's virtual
// file layer, never the whole file. At open one pass over the FLOBs counts
// each layer's records per FLOB (the index that turns a FID into its FLOB)
// and indexes the segment blocks by GUID; a second pass over the FLOBs that
// hold track metas sums each meta's points from its named segments' written
// points. Features are then cut from the FLOBs they lie in as they are
// asked for, through a small cache of FLOBs, so that memory does not grow
// with the file (but for the segment index: segments are found by GUID
// anywhere in the archive, 16 bytes per segment block that has points).
// A segment that a meta names is read on its own, its block's bytes where
// the index says they lie, not through the FLOB cache: a meta's segments
// may lie in any FLOBs in any order, and a FLOB read and cut for each of
// them would cost its 64 KiB for a segment of a few points. The index is
// bounded: an archive of more than SEG_INDEX_MAX segment blocks (64 MiB of
// entries; a card of real tracks holds a few thousand) is refused at open.

enum { L_WPT, L_RTE, L_RPT, L_TRK, L_TPT, L_KINDS };
extern const char* const layer_names[L_KINDS];
// Where the reader's log goes: GDAL's debug messages under CPL_DEBUG,
// nowhere otherwise.
const fsh_log_t* reader_log();

// One FLOB's blocks, read and cut by the reader as the programs read
// them; the list owns their data (one allocation for the FLOB, and a
// zero-filled copy of its own for a block cut short by the end of the
// file).
struct flob_t {
    fsh_block_list_t list{nullptr, 0, 0, false, nullptr};
    flob_t() = default;
    flob_t(const flob_t&) = delete;
    flob_t& operator=(const flob_t&) = delete;
    ~flob_t() { fsh_block_list_drop(&list); }
    const fsh_block_t* blk() const { return list.a; }  // ends with FSH_BLK_ILL
};
using flob_ref = std::shared_ptr<const flob_t>;

// One segment block read on its own: its entry as a FLOB's block list
// would hold it, its data zero-filled where the file ends, as the FLOB's
// cut fills it.
struct seg_block_t {
    vsi_l_offset at = 0;  // where its header lies in the file
    std::vector<uint8_t> data;
    fsh_block_t blk{};
};
using seg_ref = std::shared_ptr<const seg_block_t>;

// The segment index is the reader's (fsh_seg_index_t): an entry of a
// segment block with written points gives its FLOB and the place of its
// header after the FLOB header as its `at`, its written points, and marks
// whether a track meta names it.
inline uint32_t seg_at(int flob, size_t pos) { return static_cast<uint32_t>(flob) << 16 | static_cast<uint32_t>(pos); }
inline int seg_flob(const fsh_seg_entry_t& e) { return static_cast<int>(e.at >> 16); }
inline uint32_t seg_pos(const fsh_seg_entry_t& e) { return e.at & 0xffff; }
// Where the entry's block header lies in the file.
inline vsi_l_offset seg_offset(const fsh_seg_entry_t& e)
{
    return static_cast<vsi_l_offset>(fsh_flob_offset(seg_flob(e))) + FSH_FLOB_HEADER_SIZE + seg_pos(e);
}
// The most segment blocks indexed: 64 MiB of entries. Every segment block
// is held while the index is built (a later block of a GUID replaces an
// earlier one, and one without points replaces it too), those without
// written points dropped after.
constexpr size_t SEG_INDEX_MAX = (size_t{64} << 20) / sizeof(fsh_seg_entry_t);

// The raw extremes of a set of positions (the reader's box, which
// fsh_tseg_written fills), converted once.
struct raw_box : fsh_raw_box_t {
    void add(int32_t n, int32_t e) { fsh_raw_box_add(this, n, e); }
    // Two different positions at least: what a line needs to be one.
    // GEOS (OGR_G_IsValid, Shapely, QGIS drawing with a spatial filter,
    // ogr2ogr -spat) refuses a line of one point, or of one point
    // repeated, and the drivers leave such a part out of a line.
    bool spread() const { return any && (n0 != n1 || e0 != e1); }
    void add(const raw_box& b)
    {
        if (b.any) {
            add(b.n0, b.e0);
            add(b.n1, b.e1);
        }
    }
    bool envelope(const ellipsoid_t* el, OGREnvelope* env) const
    {
        if (!any)
            return false;
        const fsh_raw_pos raw[2] = {{n0, e0}, {n1, e1}};
        coord c[2];
        fsh_positions(el, raw, c, 2);
        env->MinX = c[0].lon;
        env->MaxX = c[1].lon;
        env->MinY = c[0].lat;
        env->MaxY = c[1].lat;
        return true;
    }
};

// The archive as the layers of one dataset share it.
class fsh_source
{
  public:
    std::string path;
    VSILFILE* fp = nullptr;
    int flob_cnt = 0;                                    // FLOBs read
    std::vector<std::array<uint64_t, L_KINDS>> start;   // records before each FLOB, flob_cnt + 1
    // By GUID, the last block of each.
    fsh_seg_index_t segs{nullptr, 0};
    raw_box box[L_KINDS];                               // waypoints, routes (and points), tracks
    // The boxes of the parts that lines are drawn through: routes and
    // segments with two positions at least.
    raw_box route_lines, track_lines;
    bool track_box_known = false;
    const ellipsoid_t el = wgs84();
    bool depth_z = true;  // the DEPTH_AS_Z open option

    fsh_source() = default;
    fsh_source(const fsh_source&) = delete;
    fsh_source& operator=(const fsh_source&) = delete;
    ~fsh_source()
    {
        if (fp)
            VSIFCloseL(fp);
        fsh_seg_index_free(&segs);
    }

    enum flob_state { FLOB_WHOLE, FLOB_CUT, FLOB_NOT_A_FLOB, FLOB_MISSING };

    // The file as the reader's byte source (GDAL's virtual file).
    fsh_source_t bytes();

    // FLOB k read from the file: its header checked, its blocks cut.
    // Throws std::bad_alloc when memory runs out.
    flob_state read_flob(int k, std::shared_ptr<flob_t>* out, size_t* have);
    // FLOB k (below flob_cnt) through the cache; null when the file no
    // longer holds it.
    flob_ref flob(int k);

    // The segment block of a GUID, when it has written points.
    const fsh_seg_entry_t* find_seg(uint64_t guid) const { return fsh_seg_find(&segs, guid); }
    // The block of an index entry read from the file (a header and its
    // data: the bytes the entry says); null when the file no longer holds
    // that segment block there.
    std::shared_ptr<seg_block_t> read_seg(const fsh_seg_entry_t& e);
    // Its points: `*holder` keeps the block they lie in. Null when the
    // GUID names no segment with written points; else its index entry.
    // The blocks read last are kept: a meta may name one segment again
    // and again.
    const fsh_seg_entry_t* segment(uint64_t guid, seg_ref* holder, track_segment_t* seg);
    // A meta's points: the sum of its named segments' written points.
    uint64_t meta_points(const fsh_track_meta_t& m) const
    {
        uint64_t n = 0;
        for (int i = 0; i < m.guid_cnt; i++)
            if (const fsh_seg_entry_t* e = find_seg(fsh_guid_at(m.guid, i)))
                n += e->written;
        return n;
    }

    uint64_t count(int kind) const { return start[static_cast<size_t>(flob_cnt)][kind]; }
    uint64_t count_in(int k, int kind) const { return start[k + 1u][kind] - start[static_cast<size_t>(k)][kind]; }
    // The FLOB that holds record `fid` of a kind.
    int flob_of(int kind, uint64_t fid) const
    {
        auto it = std::upper_bound(start.begin(), start.end(), fid,
                                   [kind](uint64_t v, const std::array<uint64_t, L_KINDS>& s) { return v < s[kind]; });
        return static_cast<int>(it - start.begin()) - 1;
    }

    // The box of the points of every named segment, read when first asked
    // for where the open could not know it.
    const raw_box& track_box();

    // Reads the file's counts and index; false, with a CPLError, when it
    // cannot, or as soon as a layer's count or the points pass a bound.
    bool open(const char* name, std::string* warning, const brine_gdal::bounds& cap);

  private:
    // The track points of the FLOBs read so far, while the segment index
    // is being built: what the metas of those FLOBs name in the segment
    // blocks of those FLOBs (the last block of each GUID so far).
    uint64_t track_points_so_far(const std::vector<bool>& has_metas);
    static constexpr size_t CACHE_FLOBS = 8;
    std::vector<std::pair<int, std::shared_ptr<flob_t>>> m_cache;
    static constexpr size_t CACHE_SEGMENTS = 8;
    // A FLOB or segment block that the file no longer holds as the open
    // found it: a CPLError, the first time.
    void changed(int k);
    bool m_changed = false;
    std::vector<seg_ref> m_seg_cache;
};

// The cursor of a layer's sequential reading: the FLOB, the next block in
// it. A random read copies it and puts the copy back after.
struct fsh_cursor {
    int k = 0;
    flob_ref f;
    const fsh_block_t* b = nullptr;
};

// The waypoint fields of the waypoint and route point layers.
struct wpt_fields {
    int name, cmt, time, depth, tempr, sym, guid;
};

class OGRFshLayer : public OGRBrineLayer
{
  protected:
    std::shared_ptr<fsh_source> m_a;
    const int m_kind;
    fsh_cursor m_c;

    // A point layer's points carry their depths as Z (DEPTH_AS_Z).
    OGRFshLayer(std::shared_ptr<fsh_source> a, int kind, const char* name, OGRwkbGeometryType type);
    // The next record of the `kinds` from the cursor on (the reader's walk,
    // fsh_next_record), moving on to the next FLOB that holds records of
    // the layer's kind; its block, or null at the end.
    const fsh_block_t* NextRecord(unsigned kinds, fsh_record_t* rec);
    // Puts the cursor at the start of the FLOB that holds record `fid`;
    // returns the records of the kind before `fid` in that FLOB.
    uint64_t Seek(GIntBig fid);
    void Rewind();
    wpt_fields AddWptFields();
    // Fills the waypoint fields `fl`, and the point, into a feature or an
    // Arrow batch (brine_arrow).
    template <class Sink>
    void SetWptFields(Sink& s, const wpt_fields& fl, const fsh_wpt_data_t* w, uint64_t guid)
    {
        brine_arrow::set_stored_text(s, fl.name, w->txt_data, w->name_len);
        brine_arrow::set_stored_text(s, fl.cmt, fsh_wpt_cmt(w), w->cmt_len);
        // Day 0 at 00:00:00 is what the unit stores for "no time".
        if (w->ts.date != 0 || w->ts.timeofday != 0)
            s.set_time(fl.time, static_cast<int64_t>(w->ts.date) * 86400 + w->ts.timeofday);
        if (w->depth != FSH_NO_DEPTH)
            s.set_real(fl.depth, fsh_depth_m(w->depth));
        if (w->tempr != FSH_NO_TEMPR)
            s.set_real(fl.tempr, fsh_celsius(w->tempr));
        s.set_int(fl.sym, w->sym);
        s.set_text(fl.guid, guid_to_string(guid));
        SetPoint(s, w->north, w->east, w->depth);
    }
    // The point, with the depth as its Z: the elevation that the card's
    // GPX writes, below the surface negative. A point without a depth has
    // Z 0 and the field ele null: a layer's points are all 3D (FlatGeobuf
    // refuses a 2D point in a 3D layer), and no writer is given a NaN.
    // GDAL's GPX writer writes a point's <ele> from its field `ele` (and
    // its GPX reader gives both), so the elevation is that field too.
    template <class Sink>
    void SetPoint(Sink& s, int32_t north, int32_t east, int32_t depth)
    {
        SetPointAt(s, fsh_position(&m_a->el, north, east), depth);
    }
    template <class Sink>
    void SetPointAt(Sink& s, coord c, int32_t depth)
    {
        if (!m_a->depth_z) {
            s.set_point(c.lon, c.lat);
        } else if (depth != FSH_NO_DEPTH) {
            s.set_real(m_ele, fsh_elevation(depth));
            s.set_point(c.lon, c.lat, fsh_elevation(depth));
        } else {
            s.set_point(c.lon, c.lat, 0.0);
        }
    }
    // The last field of a point layer, with DEPTH_AS_Z.
    int m_ele = -1;
    void AddEleField();
    // Moves the cursor on to the next record, and makes its feature in
    // `*out` (not when out is null: a record skipped); false at the end.
    virtual bool Next(OGRFeature** out) = 0;
    // Every feature is built through a sink: a layer's Fill() gives the
    // values of the record the cursor is at, after Advance() moved it, to
    // a feature (NextPoint, NextFeature) or to an Arrow batch (FillBatch).
    template <class Layer>
    static OGRFeature* NewFeature(Layer* l, GIntBig fid)
    {
        auto f = std::make_unique<OGRFeature>(l->m_poFeatureDefn);
        brine_arrow::feature_sink s{f.get()};
        l->Fill(s);
        f->SetFID(fid);
        return f.release();
    }
    template <class Layer>
    static bool NextPoint(Layer* l, OGRFeature** out)
    {
        if (!l->Advance())
            return false;
        if (out)
            *out = NewFeature(l, l->m_iNext - 1);
        return true;
    }
    template <class Layer>
    static bool FillBatch(Layer* l, brine_arrow::batch_sink& b, int64_t max)
    {
        while (b.rows() < max && b.bytes() < brine_arrow::BATCH_BYTES && l->m_iNext < l->m_nFeatures) {
            if (!l->Advance())
                return false;  // fewer records than the open counted
            b.begin(l->m_iNext - 1);
            l->Fill(b);
            b.end();
        }
        return true;
    }

  public:
    void ResetReading() override { Rewind(); }
    OGRFeature* GetNextRawFeature()
    {
        OGRFeature* f = nullptr;
        try {
            return m_iNext < m_nFeatures && Next(&f) ? f : nullptr;
        } catch (const std::bad_alloc&) {
            return OutOfMemory();
        }
    }
    OGRFeature* GetFeature(GIntBig fid) override;
    // Seeks to `fid` and takes the feature there.
    virtual OGRFeature* Find(GIntBig fid);
};

// ---------------------------------------------------------------------
class OGRFshWaypointLayer final : public OGRFshLayer,
                                  public OGRGetNextFeatureThroughRaw<OGRFshWaypointLayer>,
                                  brine_arrow::source
{
    DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(OGRFshWaypointLayer)
    friend class OGRFshLayer;
    wpt_fields m_fl;
    // The record at the cursor (its texts in the cursor's FLOB).
    uint64_t m_guid = 0;
    fsh_wpt_data_t m_w{};

    bool Advance();
    template <class Sink>
    void Fill(Sink& s);
    bool Next(OGRFeature** out) override;
    brine_arrow::source* ArrowSource() override { return this; }
    bool ArrowFill(brine_arrow::batch_sink& b, int64_t max) override;

  public:
    explicit OGRFshWaypointLayer(std::shared_ptr<fsh_source> a);
};

// ---------------------------------------------------------------------
class OGRFshRouteLayer final : public OGRFshLayer,
                               public OGRGetNextFeatureThroughRaw<OGRFshRouteLayer>,
                               brine_arrow::source
{
    DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(OGRFshRouteLayer)
    friend class OGRFshLayer;
    struct {
        int name, cmt, guid, points, guid_count;
    } m_fl;
    route21_t m_rt{};  // the route at the cursor (its block in the cursor's FLOB)

    bool Advance();
    template <class Sink>
    void Fill(Sink& s);
    bool Next(OGRFeature** out) override;
    brine_arrow::source* ArrowSource() override { return this; }
    bool ArrowFill(brine_arrow::batch_sink& b, int64_t max) override;

  public:
    explicit OGRFshRouteLayer(std::shared_ptr<fsh_source> a);
};

// ---------------------------------------------------------------------
class OGRFshRoutePointLayer final : public OGRFshLayer,
                                    public OGRGetNextFeatureThroughRaw<OGRFshRoutePointLayer>,
                                    brine_arrow::source
{
    DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(OGRFshRoutePointLayer)
    friend class OGRFshLayer;
    struct {
        int route_fid, route_point_id, route_name;
        wpt_fields wpt;
    } m_fl;

    // The route of the cursor (its block in the cursor's FLOB) and its
    // waypoint walk; its fid counts the routes of its FLOB on from the
    // routes before that FLOB. A copy walks its own route.
    struct route_cursor {
        route21_t rt{};
        fsh_rwpt_iter it{};
        bool have = false;
        int route_k = -1;
        GIntBig route = 0;
        int seq = 0;
        route_cursor() = default;
        route_cursor(const route_cursor& o) { *this = o; }
        route_cursor& operator=(const route_cursor& o)
        {
            rt = o.rt;
            it = o.it;
            it.rte = &rt;
            have = o.have;
            route_k = o.route_k;
            route = o.route;
            seq = o.seq;
            return *this;
        }
    } m_r;

    // The point at the cursor: its index in the route.
    uint64_t m_guid = 0;
    fsh_wpt_data_t m_w{};
    int m_point = 0;

    bool Advance();
    template <class Sink>
    void Fill(Sink& s);
    bool Next(OGRFeature** out) override;
    brine_arrow::source* ArrowSource() override { return this; }
    bool ArrowFill(brine_arrow::batch_sink& b, int64_t max) override;

  public:
    explicit OGRFshRoutePointLayer(std::shared_ptr<fsh_source> a);
    void ResetReading() override;
    OGRFeature* Find(GIntBig fid) override;
};

// ---------------------------------------------------------------------
class OGRFshTrackLayer final : public OGRFshLayer,
                               public OGRGetNextFeatureThroughRaw<OGRFshTrackLayer>,
                               brine_arrow::source
{
    DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(OGRFshTrackLayer)
    friend class OGRFshLayer;
    struct {
        int name, guid, length_m, points, segments;
    } m_fl;
    // The meta at the cursor (its block in the cursor's FLOB).
    const fsh_block_t* m_b = nullptr;
    fsh_track_meta_t m_m{};
    // The positions of the segment converted last (its index entry).
    const fsh_seg_entry_t* m_conv_seg = nullptr;
    // Whether each indexed segment is a line (by its place in the
    // index): 0 not walked yet, 1 one place, 2 spread. A segment's
    // points are walked once for the layer, however many metas name it
    // and however often (255 times a meta): its count of written points
    // is its index entry's.
    std::vector<uint8_t> m_seg_shape;
    std::vector<coord> m_conv;

    bool Advance();
    template <class Sink>
    void Fill(Sink& s);
    bool Next(OGRFeature** out) override;
    brine_arrow::source* ArrowSource() override { return this; }
    bool ArrowFill(brine_arrow::batch_sink& b, int64_t max) override;
    void PrepareExtent() override;

  public:
    explicit OGRFshTrackLayer(std::shared_ptr<fsh_source> a);
};

// ---------------------------------------------------------------------
class OGRFshTrackPointLayer final : public OGRFshLayer,
                                    public OGRGetNextFeatureThroughRaw<OGRFshTrackPointLayer>,
                                    brine_arrow::source
{
    DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(OGRFshTrackPointLayer)
    friend class OGRFshLayer;
    struct {
        int track_fid, track_seg_id, track_seg_point_id, track_name, depth_m, water_temp_c;
    } m_fl;
    // The cursor within the FLOB: the meta (its block stays in the
    // cursor's FLOB), the segment it names next, the next stored point.
    struct meta_cursor {
        fsh_track_meta_t m{};
        bool in_meta = false;
        int track_k = -1;    // the FLOB whose metas `track` counts
        GIntBig track = 0;   // the meta's fid
        std::string name;
        int g = 0;
        seg_ref sf;  // the block of the segment
        track_segment_t seg{};
        int pt = 0;
    } m_t;

    // The point at the cursor: its index in the segment block as stored.
    int m_i = 0;
    fsh_track_point_t m_p{};

    template <class Sink>
    void Fill(Sink& s);
    // The positions of the segment's written points from the cursor's on,
    // converted as one run (fsh_positions) when the cursor's point is not
    // the next one held; an entry is taken only where its stored position
    // is the cursor point's, of which the degrees are a function alone.
    int m_ahead_n = 0, m_ahead_at = 0;
    int m_ahead_i[FSH_POS_RUN];
    fsh_raw_pos m_ahead_raw[FSH_POS_RUN];
    coord m_ahead[FSH_POS_RUN];
    coord Position();
    bool Next(OGRFeature** out) override;
    brine_arrow::source* ArrowSource() override { return this; }
    bool ArrowFill(brine_arrow::batch_sink& b, int64_t max) override;
    // The next meta of the cursor's FLOBs; false at the end.
    bool NextMeta();
    bool Advance();

  public:
    explicit OGRFshTrackPointLayer(std::shared_ptr<fsh_source> a);
    void PrepareExtent() override;
    void ResetReading() override;
    // Whole metas and whole segments are skipped by their sums.
    OGRFeature* Find(GIntBig fid) override;
};

// ---------------------------------------------------------------------
class OGRFshDataSource final : public GDALDataset
{
    std::vector<std::unique_ptr<OGRLayer>> m_layers;

  public:
    bool Open(GDALOpenInfo* oi, const char* path);
    int GetLayerCount() override { return static_cast<int>(m_layers.size()); }
    OGRLayer* GetLayer(int i) override
    {
        return i >= 0 && i < GetLayerCount() ? m_layers[static_cast<size_t>(i)].get() : nullptr;
    }
    int TestCapability(const char* cap) override { return brine_gdal::dataset_capability(this, cap); }
};

}  // namespace brine_fsh

#endif
