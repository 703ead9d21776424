// SPDX-License-Identifier: MIT
// RL90FSH: an ARCHIVE.FSH flash archive as five layers (waypoints, routes,
// route_points, tracks, track_points), read and decoded by the project's
// reader, positions converted as brinecast converts them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "fshfunc.h"
#include "fshunits.h"
#include "ogr_brine.h"
#include "ogrbrine_arrow.h"
#include "version.h"

using brine_arrow::set_stored_text;

namespace {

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
const char* const layer_names[L_KINDS] = {"waypoints", "routes", "route_points", "tracks", "track_points"};

// One FLOB's blocks, cut from its bytes as the programs cut them. The
// entries' data points into `bytes`; a block cut short by the end of the
// file has a zero-filled copy of its own, which the list owns.
struct flob_t {
    std::vector<uint8_t> bytes;
    fsh_block_list_t list{nullptr, 0, 0};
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

// A segment block that has written points: where it lies and how many.
struct seg_entry {
    uint64_t guid;
    uint16_t flob, pos;       // FLOB, and its block's header after the FLOB header
    uint16_t len;             // the block's length field
    uint16_t written : 15;    // points the documents write (a block holds at most 4,679)
    uint16_t named : 1;       // a track meta names it
};
static_assert(sizeof(seg_entry) == 16, "a segment index entry is 16 bytes");
// The most segment blocks indexed: 64 MiB of entries. Every segment block
// is held while the index is built (a later block of a GUID replaces an
// earlier one, and one without points replaces it too), those without
// written points dropped after.
constexpr size_t SEG_INDEX_MAX = (size_t{64} << 20) / sizeof(seg_entry);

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

// The written points of a segment block, and their box.
int segment_points(const track_segment_t* s, raw_box* box)
{
    int n = 0;
    for (int i = 0; i < s->pt_cnt; i++) {
        fsh_track_point_t p = fsh_track_point(s, i);
        if (fsh_point_written(&p)) {
            n++;
            if (box)
                box->add(p.north, p.east);
        }
    }
    return n;
}

// The archive as the layers of one dataset share it.
class fsh_source
{
  public:
    std::string path;
    VSILFILE* fp = nullptr;
    int flob_cnt = 0;                                    // FLOBs read
    std::vector<std::array<uint64_t, L_KINDS>> start;   // records before each FLOB, flob_cnt + 1
    // By GUID, the last block of each. A deque: it grows without copying,
    // so that building it never holds it twice.
    std::deque<seg_entry> segs;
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
    }

    enum flob_state { FLOB_WHOLE, FLOB_CUT, FLOB_NOT_A_FLOB, FLOB_MISSING };

    // FLOB k read from the file: its header checked, its blocks cut.
    // Throws std::bad_alloc when memory runs out.
    flob_state read_flob(int k, std::shared_ptr<flob_t>* out, size_t* have)
    {
        auto f = std::make_shared<flob_t>();
        const vsi_l_offset at = FSH_FILE_HEADER_SIZE + static_cast<vsi_l_offset>(k) * FSH_FLOB_SIZE;
        uint8_t h[FSH_FLOB_HEADER_SIZE];
        size_t n = VSIFSeekL(fp, at, SEEK_SET) == 0 ? VSIFReadL(h, 1, sizeof h, fp) : 0;
        *have = n;
        if (n < sizeof h)
            return FLOB_MISSING;
        if (std::memcmp(h, "RAYFLOB1", 8) != 0)
            return FLOB_NOT_A_FLOB;
        f->bytes.resize(FSH_FLOB_SIZE - FSH_FLOB_HEADER_SIZE);
        n = VSIFReadL(f->bytes.data(), 1, f->bytes.size(), fp);
        *have += n;
        const bool cut = n < f->bytes.size();
        struct more_ctx {
            fsh_source* s;
            flob_t* f;
            vsi_l_offset body;
            bool ended;
        } ctx{this, f.get(), at + FSH_FLOB_HEADER_SIZE, cut};
        // A block whose data runs past the FLOB reads on into the bytes
        // that follow, as far as the file goes.
        auto more = [](fsh_flob_bytes_t* b, size_t need, fsh_failure_t*) {
            auto* c = static_cast<more_ctx*>(b->ctx);
            if (c->ended)
                return true;
            c->f->bytes.resize(need);
            size_t got = VSIFSeekL(c->s->fp, c->body + b->have, SEEK_SET) == 0
                             ? VSIFReadL(c->f->bytes.data() + b->have, 1, need - b->have, c->s->fp)
                             : 0;
            c->ended = b->have + got < need;
            b->p = c->f->bytes.data();
            b->have += got;
            return true;
        };
        fsh_flob_bytes_t b{f->bytes.data(), n, static_cast<int64_t>(ctx.body), more, &ctx};
        fsh_failure_t fail;
        if (!fsh_flob_cut(&f->list, &b, &fail))
            throw std::bad_alloc();
        *out = std::move(f);
        return cut ? FLOB_CUT : FLOB_WHOLE;
    }

    // FLOB k (below flob_cnt) through the cache; null when the file no
    // longer holds it.
    flob_ref flob(int k)
    {
        for (size_t i = 0; i < m_cache.size(); i++)
            if (m_cache[i].first == k) {
                std::rotate(m_cache.begin(), m_cache.begin() + static_cast<long>(i),
                            m_cache.begin() + static_cast<long>(i) + 1);
                return m_cache.front().second;
            }
        std::shared_ptr<flob_t> f;
        size_t have;
        flob_state st = read_flob(k, &f, &have);
        if (st != FLOB_WHOLE && st != FLOB_CUT)
            return nullptr;
        if (m_cache.size() == CACHE_FLOBS)
            m_cache.pop_back();
        m_cache.insert(m_cache.begin(), {k, f});
        return f;
    }

    // The segment block of a GUID, when it has written points.
    const seg_entry* find_seg(uint64_t guid) const
    {
        auto it = std::lower_bound(segs.begin(), segs.end(), guid,
                                   [](const seg_entry& e, uint64_t g) { return e.guid < g; });
        return it != segs.end() && it->guid == guid ? &*it : nullptr;
    }
    // The block of an index entry read from the file (a header and its
    // data: the bytes the entry says); null when the file no longer holds
    // that segment block there.
    std::shared_ptr<seg_block_t> read_seg(const seg_entry& e)
    {
        auto sb = std::make_shared<seg_block_t>();
        sb->at = FSH_FILE_HEADER_SIZE + static_cast<vsi_l_offset>(e.flob) * FSH_FLOB_SIZE + FSH_FLOB_HEADER_SIZE + e.pos;
        const size_t data = (e.len + 1u) & ~1u;
        sb->data.resize(FSH_BLOCK_HEADER_SIZE + data);
        const size_t got = VSIFSeekL(fp, sb->at, SEEK_SET) == 0 ? VSIFReadL(sb->data.data(), 1, sb->data.size(), fp) : 0;
        if (got < FSH_BLOCK_HEADER_SIZE)
            return nullptr;
        std::fill(sb->data.begin() + static_cast<long>(got), sb->data.end(), 0);
        const uint8_t* h = sb->data.data();
        sb->blk.hdr = {le_u64(h + 2), le_u16(h), le_u16(h + 10), le_u16(h + 12), 0};
        if (sb->blk.hdr.type != FSH_BLK_TSEG || sb->blk.hdr.guid != e.guid || sb->blk.hdr.len != e.len)
            return nullptr;  // the file changed since it was opened
        sb->blk.data = sb->data.data() + FSH_BLOCK_HEADER_SIZE;
        return sb;
    }
    // Its points: `*holder` keeps the block they lie in. Null when the
    // GUID names no segment with written points; else its index entry.
    // The blocks read last are kept: a meta may name one segment again
    // and again.
    const seg_entry* segment(uint64_t guid, seg_ref* holder, track_segment_t* seg)
    {
        const seg_entry* e = find_seg(guid);
        if (!e)
            return nullptr;
        const vsi_l_offset at =
            FSH_FILE_HEADER_SIZE + static_cast<vsi_l_offset>(e->flob) * FSH_FLOB_SIZE + FSH_FLOB_HEADER_SIZE + e->pos;
        auto hit = std::find_if(m_seg_cache.begin(), m_seg_cache.end(), [at](const seg_ref& r) { return r->at == at; });
        if (hit != m_seg_cache.end()) {
            std::rotate(m_seg_cache.begin(), hit, hit + 1);
        } else {
            seg_ref r = read_seg(*e);
            if (!r)
                return nullptr;
            if (m_seg_cache.size() == CACHE_SEGMENTS)
                m_seg_cache.pop_back();
            m_seg_cache.insert(m_seg_cache.begin(), std::move(r));
        }
        *holder = m_seg_cache.front();
        const fsh_block_t* b = &(*holder)->blk;
        *seg = {&b->hdr, std::max(fsh_tseg_points(b), 0)};
        return e;
    }
    // A meta's points: the sum of its named segments' written points.
    uint64_t meta_points(const fsh_track_meta_t& m) const
    {
        uint64_t n = 0;
        for (int i = 0; i < m.guid_cnt; i++)
            if (const seg_entry* e = find_seg(fsh_guid_at(m.guid, i)))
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
    const raw_box& track_box()
    {
        if (!track_box_known) {
            // Each named segment's block read once, in the file's order
            // (4 bytes an entry while they are sorted).
            std::vector<uint32_t> where;
            for (size_t i = 0; i < segs.size(); i++)
                if (segs[i].named)
                    where.push_back(static_cast<uint32_t>(i));
            std::sort(where.begin(), where.end(), [this](uint32_t a, uint32_t b) {
                return segs[a].flob != segs[b].flob ? segs[a].flob < segs[b].flob : segs[a].pos < segs[b].pos;
            });
            raw_box b, lines;
            for (uint32_t i : where)
                if (auto sb = read_seg(segs[i])) {
                    track_segment_t s{&sb->blk.hdr, std::max(fsh_tseg_points(&sb->blk), 0)};
                    raw_box pb;
                    segment_points(&s, &pb);
                    b.add(pb);
                    if (pb.spread())
                        lines.add(pb);
                }
            box[L_TRK] = b;
            track_lines = lines;
            track_box_known = true;
        }
        return box[L_TRK];
    }

    // Reads the file's counts and index; false, with a CPLError, when it
    // cannot, or as soon as a layer's count passes `max_features`.
    bool open(const char* name, std::string* warning, uint64_t max_features);

  private:
    static constexpr size_t CACHE_FLOBS = 8;
    std::vector<std::pair<int, std::shared_ptr<flob_t>>> m_cache;
    static constexpr size_t CACHE_SEGMENTS = 8;
    std::vector<seg_ref> m_seg_cache;
};

// "FLOB 3" or "FLOBs 3 to 9".
std::string flob_range(int from, int to)
{
    return from == to ? CPLSPrintf("FLOB %d", from) : CPLSPrintf("FLOBs %d to %d", from, to);
}

bool fsh_source::open(const char* name, std::string* warning, uint64_t max_features)
{
    path = name;
    fp = VSIFOpenL(name, "rb");
    if (!fp) {
        CPLError(CE_Failure, CPLE_OpenFailed, "Cannot open %s", name);
        return false;
    }
    uint8_t h[FSH_FILE_HEADER_SIZE];
    size_t n = VSIFReadL(h, 1, sizeof h, fp);
    if (n < sizeof h) {
        CPLError(CE_Failure, CPLE_AppDefined, "%s: file header truncated, read %d of %d", name, static_cast<int>(n),
                 FSH_FILE_HEADER_SIZE);
        return false;
    }
    if (std::memcmp(h, "RL90 FLASH FILE", 15) != 0) {
        CPLError(CE_Failure, CPLE_AppDefined, "%s: no RL90 header", name);
        return false;
    }
    const int announced = le_i16(h + 16);

    // First pass: the records of every FLOB, as the programs' FLOB loop
    // reads them (the first FLOB whatever the count, up to the header's
    // count or a FLOB header with another magic), but a file that ends
    // before the count is reached keeps what it holds.
    std::vector<bool> has_metas;
    start.push_back({});
    raw_box seg_box, seg_lines;
    for (int k = 0;; k++) {
        std::shared_ptr<flob_t> f;
        size_t have;
        flob_state st = read_flob(k, &f, &have);
        if (st == FLOB_NOT_A_FLOB)
            break;
        const int last = std::max(announced, 1) - 1;
        if (st == FLOB_MISSING) {
            *warning = flob_range(k, last) +
                       (announced > 0 ? " of the " + std::to_string(announced) + " that the header announces" : "") +
                       (k < last ? " are" : " is") + " missing";
            break;
        }
        std::array<uint64_t, L_KINDS> sum = start.back();
        bool metas = false;
        // Where each block's header lies after the FLOB header: the blocks
        // lie back to back, their data taking the length rounded up to even.
        size_t pos = 0;
        for (const fsh_block_t* b = f->blk(); b->hdr.type != FSH_BLK_ILL;
             pos += FSH_BLOCK_HEADER_SIZE + ((b->hdr.len + 1u) & ~1u), b++) {
            uint64_t guid;
            fsh_wpt_data_t w;
            if (b->hdr.type == FSH_BLK_WPT && fsh_wpt01_get(b, &guid, &w)) {
                sum[L_WPT]++;
                box[L_WPT].add(w.north, w.east);
            } else if (b->hdr.type == FSH_BLK_ROUTE) {
                route21_t r;
                if (!fsh_route_load(b, &r))
                    continue;
                sum[L_RTE]++;
                raw_box rb;
                for (fsh_rwpt_iter it = fsh_route_wpts(&r); fsh_route_wpt_next(&it, &guid, &w);) {
                    sum[L_RPT]++;
                    rb.add(w.north, w.east);
                }
                box[L_RTE].add(rb);
                if (rb.spread())
                    route_lines.add(rb);
            } else if (b->hdr.type == FSH_BLK_TMETA) {
                fsh_track_meta_t m;
                if (fsh_track_meta_load(b, &m)) {
                    sum[L_TRK]++;
                    metas = true;
                }
            } else if (b->hdr.type == FSH_BLK_TSEG) {
                int pts = fsh_tseg_points(b);
                if (pts < 0)
                    continue;
                if (segs.size() == SEG_INDEX_MAX) {
                    CPLError(CE_Failure, CPLE_AppDefined,
                             "%s: more than %zu track segment blocks (in FLOBs 0 to %d), the most the drivers index "
                             "(64 MiB); not opened", name, SEG_INDEX_MAX, k);
                    return false;
                }
                track_segment_t s{&b->hdr, pts};
                raw_box sb;
                int written = segment_points(&s, &sb);
                seg_box.add(sb);
                if (sb.spread())
                    seg_lines.add(sb);
                segs.push_back({b->hdr.guid, static_cast<uint16_t>(k), static_cast<uint16_t>(pos), b->hdr.len,
                                static_cast<uint16_t>(written), 0});
            }
        }
        start.push_back(sum);
        has_metas.push_back(metas);
        flob_cnt = k + 1;
        // An upload over the bound is refused as soon as its count passes
        // it (the track points are counted in the second pass).
        const bool end = k >= last || st == FLOB_CUT;
        for (int kind = 0; kind < L_TPT; kind++)
            if (!brine_gdal::within_max_features(name, layer_names[kind], sum[kind], max_features, end ? 0 : flob_cnt))
                return false;
        if (st == FLOB_CUT && k < last) {
            *warning = CPLSPrintf("FLOB %d ends after %zu of its %d bytes and ", k, have, FSH_FLOB_SIZE) +
                       flob_range(k + 1, last) + " of the " + std::to_string(announced) +
                       " that the header announces " + (k + 1 < last ? "are" : "is") + " missing";
            break;
        }
        if (k >= last)
            break;
    }

    // The segment index: the last block of each GUID (which replaces any
    // earlier one, as in the programs), only those with written points.
    // Sorted in place by GUID and then by place in the file.
    std::sort(segs.begin(), segs.end(), [](const seg_entry& a, const seg_entry& b) {
        return a.guid != b.guid ? a.guid < b.guid : (a.flob != b.flob ? a.flob < b.flob : a.pos < b.pos);
    });
    size_t kept = 0;
    bool replaced = false;
    for (size_t i = 0; i < segs.size(); i++) {
        if (i + 1 < segs.size() && segs[i + 1].guid == segs[i].guid) {
            replaced = true;
            continue;
        }
        if (segs[i].written)
            segs[kept++] = segs[i];
    }
    segs.resize(kept);
    segs.shrink_to_fit();

    // Second pass, over the FLOBs with track metas: a meta's points are
    // the sums of its named segments' written points.
    uint64_t before = 0;
    const int last_metas = static_cast<int>(std::find(has_metas.rbegin(), has_metas.rend(), true).base() - has_metas.begin()) - 1;
    for (int k = 0; k < flob_cnt; k++) {
        uint64_t pts = 0;
        if (has_metas[static_cast<size_t>(k)]) {
            flob_ref f = flob(k);
            for (const fsh_block_t* b = f ? f->blk() : nullptr; b && b->hdr.type != FSH_BLK_ILL; b++) {
                fsh_track_meta_t m;
                if (b->hdr.type != FSH_BLK_TMETA || !fsh_track_meta_load(b, &m))
                    continue;
                for (int g = 0; g < m.guid_cnt; g++)
                    if (seg_entry* e = const_cast<seg_entry*>(find_seg(fsh_guid_at(m.guid, g)))) {
                        pts += e->written;
                        e->named = 1;
                    }
            }
        }
        start[static_cast<size_t>(k)][L_TPT] = before;
        before += pts;
        if (!brine_gdal::within_max_features(name, layer_names[L_TPT], before, max_features,
                                             k < last_metas ? k + 1 : 0))
            return false;
    }
    start[static_cast<size_t>(flob_cnt)][L_TPT] = before;
    // Where every segment with points is named and no GUID has two blocks,
    // the box of all segments is the box of the track points.
    if (!replaced && std::all_of(segs.begin(), segs.end(), [](const seg_entry& e) { return e.named != 0; })) {
        box[L_TRK] = seg_box;
        track_lines = seg_lines;
        track_box_known = true;
    }
    return true;
}

class OGRFshLayer : public OGRBrineLayer
{
  protected:
    std::shared_ptr<fsh_source> m_a;
    const int m_kind;
    // The cursor of sequential reading: the FLOB, the next block in it.
    int m_k = 0;
    flob_ref m_f;
    const fsh_block_t* m_b = nullptr;

    // A point layer's points carry their depths as Z (DEPTH_AS_Z).
    OGRFshLayer(std::shared_ptr<fsh_source> a, int kind, const char* name, OGRwkbGeometryType type)
        : OGRBrineLayer(name, type == wkbPoint && a->depth_z ? wkbPoint25D : type), m_a(std::move(a)), m_kind(kind)
    {
        m_nFeatures = static_cast<GIntBig>(m_a->count(kind));
    }
    // The next block of the cursor's FLOB, moving on to the next FLOB that
    // holds records of the layer's kind; null at the end.
    const fsh_block_t* NextBlock()
    {
        for (;;) {
            if (m_b && m_b->hdr.type != FSH_BLK_ILL)
                return m_b++;
            if (m_f) {
                m_f.reset();
                m_b = nullptr;
                m_k++;
            }
            while (m_k < m_a->flob_cnt && m_a->count_in(m_k, m_kind) == 0)
                m_k++;
            if (m_k >= m_a->flob_cnt)
                return nullptr;
            if (!(m_f = m_a->flob(m_k))) {
                m_k = m_a->flob_cnt;
                return nullptr;
            }
            m_b = m_f->blk();
        }
    }
    // Puts the cursor at the start of the FLOB that holds record `fid`;
    // returns the records of the kind before `fid` in that FLOB.
    uint64_t Seek(GIntBig fid)
    {
        m_k = m_a->flob_of(m_kind, static_cast<uint64_t>(fid));
        m_f = m_a->flob(m_k);
        m_b = m_f ? m_f->blk() : nullptr;
        if (!m_f)
            m_k = m_a->flob_cnt;
        m_iNext = static_cast<GIntBig>(m_a->start[static_cast<size_t>(m_k < m_a->flob_cnt ? m_k : 0)][m_kind]);
        return static_cast<uint64_t>(fid) - static_cast<uint64_t>(m_iNext);
    }
    void Rewind()
    {
        m_iNext = 0;
        m_k = 0;
        m_f.reset();
        m_b = nullptr;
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
    void AddEleField()
    {
        if (m_a->depth_z) {
            m_ele = m_poFeatureDefn->GetFieldCount();
            AddField("ele", OFTReal);
        }
    }
    // Moves the cursor on to the next record, and makes its feature in
    // `*out` (not when out is null: a record skipped); false at the end.
    virtual bool Next(OGRFeature** out) = 0;
    // For the point layers: a feature, or an Arrow batch's records, of the
    // record the cursor is at (a layer's Fill()), after Advance() moved it.
    template <class Layer>
    static bool NextPoint(Layer* l, OGRFeature** out)
    {
        if (!l->Advance())
            return false;
        if (out) {
            auto* f = new OGRFeature(l->m_poFeatureDefn);
            brine_arrow::feature_sink s{f};
            l->Fill(s);
            f->SetFID(l->m_iNext - 1);
            *out = f;
        }
        return true;
    }
    template <class Layer>
    static void FillBatch(Layer* l, brine_arrow::batch_sink& b, int64_t max)
    {
        while (b.rows() < max && l->m_iNext < l->m_nFeatures && l->Advance()) {
            b.begin(l->m_iNext - 1);
            l->Fill(b);
            b.end();
        }
    }

  public:
    void ResetReading() override { Rewind(); }
    OGRFeature* GetNextRawFeature()
    {
        OGRFeature* f = nullptr;
        return m_iNext < m_nFeatures && Next(&f) ? f : nullptr;
    }
    OGRFeature* GetFeature(GIntBig fid) override
    {
        if (fid < 0 || fid >= m_nFeatures)
            return nullptr;
        // Random reads keep a cursor of their own: sequential reading goes
        // on where it was.
        const int k = m_k;
        flob_ref f = m_f;
        const fsh_block_t* b = m_b;
        const GIntBig next = m_iNext;
        OGRFeature* feat = Find(fid);
        m_k = k;
        m_f = std::move(f);
        m_b = b;
        m_iNext = next;
        return feat;
    }
    // Seeks to `fid` and takes the feature there.
    virtual OGRFeature* Find(GIntBig fid)
    {
        OGRFeature* f = nullptr;
        for (uint64_t skip = Seek(fid); skip > 0; skip--)
            if (!Next(nullptr))
                return nullptr;
        return Next(&f) ? f : nullptr;
    }
};

// ---------------------------------------------------------------------
class OGRFshWaypointLayer final : public OGRFshLayer,
                                  public OGRGetNextFeatureThroughRaw<OGRFshWaypointLayer>,
                                  brine_arrow::source
{
    DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(OGRFshWaypointLayer)
    friend class OGRFshLayer;
    // The record at the cursor (its texts in the cursor's FLOB).
    uint64_t m_guid = 0;
    fsh_wpt_data_t m_w{};

    bool Advance()
    {
        for (const fsh_block_t* b; (b = NextBlock());)
            if (b->hdr.type == FSH_BLK_WPT && fsh_wpt01_get(b, &m_guid, &m_w)) {
                m_iNext++;
                return true;
            }
        return false;
    }
    template <class Sink>
    void Fill(Sink& s)
    {
        SetWptFields(s, 0, &m_w, m_guid);
    }
    bool Next(OGRFeature** out) override { return NextPoint(this, out); }
    brine_arrow::source* ArrowSource() override { return this; }
    void ArrowFill(brine_arrow::batch_sink& b, int64_t max) override { FillBatch(this, b, max); }

  public:
    explicit OGRFshWaypointLayer(std::shared_ptr<fsh_source> a)
        : OGRFshLayer(std::move(a), L_WPT, "waypoints", wkbPoint)
    {
        AddWptFields();
        AddEleField();
        m_bHaveExtent = m_a->box[L_WPT].envelope(&m_a->el, &m_sExtent);
    }
};

// ---------------------------------------------------------------------
class OGRFshRouteLayer final : public OGRFshLayer, public OGRGetNextFeatureThroughRaw<OGRFshRouteLayer>
{
    DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(OGRFshRouteLayer)

    bool Next(OGRFeature** out) override
    {
        route21_t rt;
        const route21_t* r = &rt;
        for (const fsh_block_t* b; (b = NextBlock());) {
            if (b->hdr.type != FSH_BLK_ROUTE || !fsh_route_load(b, &rt))
                continue;
            if (!out) {
                m_iNext++;
                return true;
            }
            auto* f = new OGRFeature(m_poFeatureDefn);
            brine_arrow::feature_sink s{f};
            set_stored_text(s, 0, fsh_route_name(r), r->hdr.name_len);
            set_stored_text(s, 1, fsh_route_cmt(r), r->hdr.cmt_len);
            f->SetField(2, guid_to_string(r->bhdr->guid));
            auto* line = new OGRLineString();
            uint64_t guid;
            fsh_wpt_data_t w;
            raw_box rb;
            std::vector<fsh_raw_pos> raw;
            for (fsh_rwpt_iter it = fsh_route_wpts(r); fsh_route_wpt_next(&it, &guid, &w);) {
                raw.push_back({w.north, w.east});
                rb.add(w.north, w.east);
            }
            std::vector<coord> c(raw.size());
            fsh_positions(&m_a->el, raw.data(), c.data(), static_cast<int>(raw.size()));
            for (const coord& p : c)
                line->addPoint(p.lon, p.lat);
            f->SetField(3, line->getNumPoints());
            // A route of one waypoint (or of one place) has no line: an
            // empty one, as GDAL's GPX driver gives a route without points.
            if (!rb.spread())
                line->empty();
            f->SetField(4, r->hdr.guid_cnt);
            line->assignSpatialReference(brine_gdal::wgs84_srs());
            f->SetGeometryDirectly(line);
            f->SetFID(m_iNext++);
            *out = f;
            return true;
        }
        return false;
    }

  public:
    explicit OGRFshRouteLayer(std::shared_ptr<fsh_source> a)
        : OGRFshLayer(std::move(a), L_RTE, "routes", wkbLineString)
    {
        AddField("name", OFTString);
        AddField("cmt", OFTString);
        AddField("guid", OFTString);
        AddField("points", OFTInteger);
        AddField("guid_count", OFTInteger);
        m_bHaveExtent = m_a->route_lines.envelope(&m_a->el, &m_sExtent);
    }
};

// ---------------------------------------------------------------------
class OGRFshRoutePointLayer final : public OGRFshLayer,
                                    public OGRGetNextFeatureThroughRaw<OGRFshRoutePointLayer>,
                                    brine_arrow::source
{
    DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(OGRFshRoutePointLayer)
    friend class OGRFshLayer;

    // The route of the cursor (its block in the cursor's FLOB) and its
    // waypoint walk; its fid counts the routes of its FLOB on from the
    // routes before that FLOB.
    route21_t m_rt{};
    fsh_rwpt_iter m_it{};
    bool m_have = false;
    int m_route_k = -1;
    GIntBig m_route = 0;
    int m_seq = 0;

    // The point at the cursor: its index in the route.
    uint64_t m_guid = 0;
    fsh_wpt_data_t m_w{};
    int m_point = 0;

    bool Advance()
    {
        for (;;) {
            if (m_have && fsh_route_wpt_next(&m_it, &m_guid, &m_w)) {
                m_point = m_seq++;
                m_iNext++;
                return true;
            }
            m_have = false;
            const fsh_block_t* b = NextBlock();
            if (!b)
                return false;
            if (b->hdr.type != FSH_BLK_ROUTE || !fsh_route_load(b, &m_rt))
                continue;
            if (m_route_k != m_k) {
                m_route_k = m_k;
                m_route = static_cast<GIntBig>(m_a->start[static_cast<size_t>(m_k)][L_RTE]);
            } else {
                m_route++;
            }
            m_it = fsh_route_wpts(&m_rt);
            m_have = true;
            m_seq = 0;
        }
    }
    template <class Sink>
    void Fill(Sink& s)
    {
        s.set_int(0, static_cast<int>(m_route));
        s.set_int(1, m_point);
        set_stored_text(s, 2, fsh_route_name(&m_rt), m_rt.hdr.name_len);
        SetWptFields(s, 3, &m_w, m_guid);
    }
    bool Next(OGRFeature** out) override { return NextPoint(this, out); }
    brine_arrow::source* ArrowSource() override { return this; }
    void ArrowFill(brine_arrow::batch_sink& b, int64_t max) override { FillBatch(this, b, max); }

  public:
    explicit OGRFshRoutePointLayer(std::shared_ptr<fsh_source> a)
        : OGRFshLayer(std::move(a), L_RPT, "route_points", wkbPoint)
    {
        // GDAL's GPX driver's names: its writer makes one rte of each run
        // of points with the same route_fid.
        AddField("route_fid", OFTInteger);
        AddField("route_point_id", OFTInteger);
        AddField("route_name", OFTString);
        AddWptFields();
        AddEleField();
        m_bHaveExtent = m_a->box[L_RTE].envelope(&m_a->el, &m_sExtent);
    }
    void ResetReading() override
    {
        Rewind();
        m_have = false;
        m_route_k = -1;
    }
    OGRFeature* Find(GIntBig fid) override
    {
        auto saved = std::make_tuple(m_rt, m_it, m_have, m_route_k, m_route, m_seq);
        m_have = false;
        m_route_k = -1;
        OGRFeature* f = OGRFshLayer::Find(fid);
        std::tie(m_rt, m_it, m_have, m_route_k, m_route, m_seq) = saved;
        m_it.rte = &m_rt;
        return f;
    }
};

// ---------------------------------------------------------------------
class OGRFshTrackLayer final : public OGRFshLayer, public OGRGetNextFeatureThroughRaw<OGRFshTrackLayer>
{
    DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(OGRFshTrackLayer)

    bool Next(OGRFeature** out) override
    {
        fsh_track_meta_t m;
        const fsh_block_t* b;
        while ((b = NextBlock()) && (b->hdr.type != FSH_BLK_TMETA || !fsh_track_meta_load(b, &m)))
            ;
        if (!b)
            return false;
        if (!out) {
            m_iNext++;
            return true;
        }
        auto* f = new OGRFeature(m_poFeatureDefn);
        brine_arrow::feature_sink s{f};
        set_stored_text(s, 0, m.name, sizeof m.name);
        f->SetField(1, guid_to_string(b->hdr.guid));
        f->SetField(2, m.length);
        auto* ml = new OGRMultiLineString();
        int points = 0;
        for (int k = 0; k < m.guid_cnt; k++) {
            seg_ref holder;
            track_segment_t seg;
            const seg_entry* e = m_a->segment(fsh_guid_at(m.guid, k), &holder, &seg);
            if (!e)
                continue;
            // A segment of one written point (or of one place) is no part
            // of the line; its points stay in track_points. A track of
            // such segments only has an empty geometry. Its points are
            // not converted: a meta may name such a segment 255 times.
            raw_box sb;
            points += segment_points(&seg, &sb);
            if (!sb.spread())
                continue;
            // The points are known from the index: the line is allocated
            // once, not grown a point at a time (GDAL 3.6 reallocates the
            // array for every point added).
            auto* line = new OGRLineString();
            std::vector<fsh_raw_pos> raw;
            raw.reserve(e->written);
            for (int i = 0; i < seg.pt_cnt && static_cast<int>(raw.size()) < e->written; i++) {
                fsh_track_point_t p = fsh_track_point(&seg, i);
                if (fsh_point_written(&p))
                    raw.push_back({p.north, p.east});
            }
            std::vector<coord> c(raw.size());
            fsh_positions(&m_a->el, raw.data(), c.data(), static_cast<int>(raw.size()));
            line->setNumPoints(static_cast<int>(c.size()), FALSE);
            for (size_t n = 0; n < c.size(); n++)
                line->setPoint(static_cast<int>(n), c[n].lon, c[n].lat);
            if (line->getNumPoints() > 1)
                ml->addGeometryDirectly(line);
            else
                delete line;
        }
        f->SetField(3, points);
        f->SetField(4, m.guid_cnt);
        ml->assignSpatialReference(brine_gdal::wgs84_srs());
        f->SetGeometryDirectly(ml);
        f->SetFID(m_iNext++);
        *out = f;
        return true;
    }
    void PrepareExtent() override
    {
        if (!m_bHaveExtent && m_nFeatures > 0) {
            m_a->track_box();
            m_bHaveExtent = m_a->track_lines.envelope(&m_a->el, &m_sExtent);
        }
    }

  public:
    explicit OGRFshTrackLayer(std::shared_ptr<fsh_source> a)
        : OGRFshLayer(std::move(a), L_TRK, "tracks", wkbMultiLineString)
    {
        AddField("name", OFTString);
        AddField("guid", OFTString);
        AddField("length_m", OFTInteger);
        AddField("points", OFTInteger);
        AddField("segments", OFTInteger);
        if (m_a->track_box_known)
            m_bHaveExtent = m_a->track_lines.envelope(&m_a->el, &m_sExtent);
    }
};

class OGRFshTrackPointLayer final : public OGRFshLayer,
                                    public OGRGetNextFeatureThroughRaw<OGRFshTrackPointLayer>,
                                    brine_arrow::source
{
    DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(OGRFshTrackPointLayer)
    friend class OGRFshLayer;
    // The cursor within the FLOB: the meta (its block stays in the
    // cursor's FLOB), the segment it names next, the next stored point.
    fsh_track_meta_t m_m{};
    bool m_in_meta = false;
    int m_track_k = -1;    // the FLOB whose metas m_track counts
    GIntBig m_track = 0;   // the meta's fid
    std::string m_name;
    int m_g = 0;
    seg_ref m_sf;  // the block of the segment
    track_segment_t m_seg{};
    int m_pt = 0;

    // The point at the cursor: its index in the segment block as stored.
    int m_i = 0;
    fsh_track_point_t m_p{};

    template <class Sink>
    void Fill(Sink& s)
    {
        s.set_int(0, static_cast<int>(m_track));
        s.set_int(1, m_g);
        s.set_int(2, m_i);
        if (!m_name.empty())
            s.set_text(3, m_name);
        if (m_p.depth != FSH_NO_DEPTH)
            s.set_real(4, fsh_depth_m(m_p.depth));
        if (m_p.tempr != FSH_NO_TEMPR)
            s.set_real(5, fsh_celsius(m_p.tempr));
        SetPointAt(s, Position(), m_p.depth);
    }
    // The positions of the segment's written points from the cursor's on,
    // converted as one run (fsh_positions) when the cursor's point is not
    // the next one held; an entry is taken only where its stored position
    // is the cursor point's, of which the degrees are a function alone.
    int m_ahead_n = 0, m_ahead_at = 0;
    int m_ahead_i[FSH_POS_RUN];
    fsh_raw_pos m_ahead_raw[FSH_POS_RUN];
    coord m_ahead[FSH_POS_RUN];
    coord Position()
    {
        auto held = [&] {
            return m_ahead_at < m_ahead_n && m_ahead_i[m_ahead_at] == m_i && m_ahead_raw[m_ahead_at].north == m_p.north &&
                   m_ahead_raw[m_ahead_at].east == m_p.east;
        };
        if (!held()) {
            m_ahead_n = m_ahead_at = 0;
            for (int i = m_i; i < m_seg.pt_cnt && m_ahead_n < FSH_POS_RUN; i++) {
                fsh_track_point_t p = i == m_i ? m_p : fsh_track_point(&m_seg, i);
                if (!fsh_point_written(&p))
                    continue;
                m_ahead_i[m_ahead_n] = i;
                m_ahead_raw[m_ahead_n++] = {p.north, p.east};
            }
            fsh_positions(&m_a->el, m_ahead_raw, m_ahead, m_ahead_n);
            if (!held())  // not a point of m_seg: on its own
                return fsh_position(&m_a->el, m_p.north, m_p.east);
        }
        return m_ahead[m_ahead_at++];
    }
    bool Next(OGRFeature** out) override { return NextPoint(this, out); }
    brine_arrow::source* ArrowSource() override { return this; }
    void ArrowFill(brine_arrow::batch_sink& b, int64_t max) override { FillBatch(this, b, max); }

    // The next meta of the cursor's FLOBs; false at the end.
    bool NextMeta()
    {
        m_in_meta = false;
        m_sf.reset();
        const fsh_block_t* b;
        while ((b = NextBlock()) && (b->hdr.type != FSH_BLK_TMETA || !fsh_track_meta_load(b, &m_m)))
            ;
        if (!b)
            return false;
        if (m_track_k != m_k) {
            m_track_k = m_k;
            m_track = static_cast<GIntBig>(m_a->start[static_cast<size_t>(m_k)][L_TRK]);
        } else {
            m_track++;
        }
        m_name = brine_gdal::utf8_text(m_m.name, sizeof m_m.name);
        m_in_meta = true;
        m_g = -1;
        m_seg = {};
        m_pt = 0;
        return true;
    }

    bool Advance()
    {
        for (;;) {
            if (m_in_meta) {
                while (m_pt < m_seg.pt_cnt) {
                    m_i = m_pt++;
                    m_p = fsh_track_point(&m_seg, m_i);
                    if (!fsh_point_written(&m_p))
                        continue;
                    m_iNext++;
                    return true;
                }
                // The next named segment with points.
                m_pt = 0;
                m_seg = {};
                m_sf.reset();
                while (++m_g < m_m.guid_cnt && !m_a->segment(fsh_guid_at(m_m.guid, m_g), &m_sf, &m_seg))
                    ;
                if (m_g < m_m.guid_cnt)
                    continue;
                m_in_meta = false;
            }
            if (!NextMeta())
                return false;
        }
    }

  public:
    explicit OGRFshTrackPointLayer(std::shared_ptr<fsh_source> a)
        : OGRFshLayer(std::move(a), L_TPT, "track_points", wkbPoint)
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
        AddEleField();
        if (m_a->track_box_known)
            m_bHaveExtent = m_a->box[L_TRK].envelope(&m_a->el, &m_sExtent);
    }
    void PrepareExtent() override
    {
        if (!m_bHaveExtent && m_nFeatures > 0)
            m_bHaveExtent = m_a->track_box().envelope(&m_a->el, &m_sExtent);
    }
    void ResetReading() override
    {
        Rewind();
        m_in_meta = false;
        m_track_k = -1;
        m_sf.reset();
    }
    // Whole metas and whole segments are skipped by their sums.
    OGRFeature* Find(GIntBig fid) override
    {
        auto saved = std::make_tuple(m_m, m_in_meta, m_track_k, m_track, m_name, m_g, m_sf, m_seg, m_pt);
        uint64_t skip = Seek(fid);
        m_in_meta = false;
        m_track_k = -1;
        OGRFeature* feat = nullptr;
        while (NextMeta()) {
            uint64_t n = m_a->meta_points(m_m);
            if (skip >= n) {
                skip -= n;
                m_iNext += static_cast<GIntBig>(n);
                continue;
            }
            for (m_g = 0; m_g < m_m.guid_cnt; m_g++) {
                const seg_entry* e = m_a->find_seg(fsh_guid_at(m_m.guid, m_g));
                if (!e)
                    continue;
                if (skip >= e->written) {
                    skip -= e->written;
                    m_iNext += e->written;
                    continue;
                }
                if (!m_a->segment(e->guid, &m_sf, &m_seg))
                    break;
                for (int i = 0; i < m_seg.pt_cnt; i++) {
                    fsh_track_point_t p = fsh_track_point(&m_seg, i);
                    if (fsh_point_written(&p) && skip-- == 0) {
                        m_i = i;
                        m_p = p;
                        feat = new OGRFeature(m_poFeatureDefn);
                        brine_arrow::feature_sink s{feat};
                        Fill(s);
                        feat->SetFID(fid);
                        break;
                    }
                }
                break;
            }
            break;
        }
        std::tie(m_m, m_in_meta, m_track_k, m_track, m_name, m_g, m_sf, m_seg, m_pt) = saved;
        return feat;
    }
};

// ---------------------------------------------------------------------
class OGRFshDataSource final : public GDALDataset
{
    std::vector<std::unique_ptr<OGRLayer>> m_layers;

  public:
    bool Open(GDALOpenInfo* oi, const char* path)
    {
        auto a = std::make_shared<fsh_source>();
        a->depth_z = brine_gdal::depth_as_z(oi);
        std::string cut;
        uint64_t cap;
        if (!brine_gdal::max_features(oi, path, &cap) || !a->open(path, &cut, cap))
            return false;
        // A card copied in part: brinecast refuses it, but a GIS user
        // wants the records of every FLOB that is there.
        SetMetadataItem("FLOBS_READ", CPLSPrintf("%d", a->flob_cnt));
        if (!cut.empty())
            CPLError(CE_Warning, CPLE_AppDefined, "%s: the file is cut short: %s; the layers hold the records "
                     "that lie before the cut", path, cut.c_str());
        m_layers.emplace_back(new OGRFshWaypointLayer(a));
        m_layers.emplace_back(new OGRFshRouteLayer(a));
        m_layers.emplace_back(new OGRFshRoutePointLayer(a));
        m_layers.emplace_back(new OGRFshTrackLayer(a));
        m_layers.emplace_back(new OGRFshTrackPointLayer(a));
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
// first 1000 are looked at. Only a regular file is opened: opening a FIFO
// waits for a writer that may never come, and a device or socket is no
// card's archive.
std::string card_archive(const char* dir)
{
    std::string found;
    char** names = VSIReadDirEx(dir, 1000);
    int n = 0;
    for (char** p = names; p && *p; p++)
        if (EQUAL(*p, "ARCHIVE.FSH") && n++ == 0)
            found = CPLFormFilename(dir, *p, nullptr);
    CSLDestroy(names);
    if (n != 1) {
        CPLDebug("RL90FSH", "%s: not a card: the folder holds %d files named ARCHIVE.FSH", dir, n);
        return {};
    }
    VSIStatBufL st;
    if (VSIStatL(found.c_str(), &st) != 0 || !VSI_ISREG(st.st_mode)) {
        CPLDebug("RL90FSH", "%s: not a card: its ARCHIVE.FSH is not a regular file", dir);
        return {};
    }
    uint8_t head[FSH_FILE_HEADER_SIZE];
    VSILFILE* fp = VSIFOpenL(found.c_str(), "rb");
    if (!fp)
        return {};
    size_t got = VSIFReadL(head, 1, sizeof head, fp);
    VSIFCloseL(fp);
    if (!fsh_magic(head, got)) {
        CPLDebug("RL90FSH", "%s: not a card: its first 15 bytes are not RL90 FLASH FILE", found.c_str());
        return {};
    }
    return found;
}

int FshIdentify(GDALOpenInfo* poOpenInfo)
{
    if (poOpenInfo->bIsDirectory)
        return !card_archive(poOpenInfo->pszFilename).empty();
    if (!poOpenInfo->pabyHeader)
        return FALSE;
    const size_t n = static_cast<size_t>(std::max(poOpenInfo->nHeaderBytes, 0));
    if (fsh_magic(poOpenInfo->pabyHeader, n))
        return TRUE;
    // GDAL reports only that no driver took the file: under CPL_DEBUG the
    // user sees why this one did not.
    if (n < FSH_FILE_HEADER_SIZE)
        CPLDebug("RL90FSH", "%s: not a card: its %zu bytes are fewer than the %d of the archive header",
                 poOpenInfo->pszFilename, n, FSH_FILE_HEADER_SIZE);
    else
        CPLDebug("RL90FSH", "%s: not a card: its first 15 bytes are not RL90 FLASH FILE", poOpenInfo->pszFilename);
    return FALSE;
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
    d->SetMetadataItem(GDAL_DMD_OPENOPTIONLIST, brine_gdal::open_option_list);
    d->SetMetadataItem("DMD_BRINE_VERSION", BRINE_VERSION);
    d->pfnIdentify = FshIdentify;
    d->pfnOpen = FshOpen;
    GetGDALDriverManager()->RegisterDriver(d);
}
