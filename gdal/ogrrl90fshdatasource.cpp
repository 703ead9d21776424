// SPDX-License-Identifier: MIT
// RL90FSH: the archive as the layers of a dataset share it (fsh_source:
// its FLOBs, their counts, the segment index) and the dataset.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "identify.h"
#include "ogr_rl90fsh.h"

namespace brine_fsh {

const char* const layer_names[L_KINDS] = {"waypoints", "routes", "route_points", "tracks", "track_points"};

namespace {

// One line of the reader's log as a GDAL debug message.
void debug_line(void*, const char* fmt, va_list ap)
{
    char line[512];
    std::vsnprintf(line, sizeof line, fmt, ap);
    size_t len = strlen(line);
    if (len && line[len - 1] == '\n')
        line[len - 1] = '\0';
    CPLDebug("RL90FSH", "%s", line);
}

const fsh_log_t debug_log = {debug_line, nullptr, nullptr};

}  // namespace

const fsh_log_t* reader_log()
{
    // Asked once: a card logs several lines per block, and without
    // CPL_DEBUG nothing is formatted.
    static const bool debug = CPLTestBool(CPLGetConfigOption("CPL_DEBUG", "NO"));
    return debug ? &debug_log : nullptr;
}

namespace {

// The file as the reader's byte source: GDAL's virtual file, read and
// sought. A read that fails is a file that ends there, as VSIFReadL says.
int64_t vsi_read(void* ctx, void* buf, size_t n)
{
    return static_cast<int64_t>(VSIFReadL(buf, 1, n, static_cast<VSILFILE*>(ctx)));
}
int64_t vsi_tell(void* ctx) { return static_cast<int64_t>(VSIFTellL(static_cast<VSILFILE*>(ctx))); }
bool vsi_seek(void* ctx, int64_t at)
{
    return VSIFSeekL(static_cast<VSILFILE*>(ctx), static_cast<vsi_l_offset>(at), SEEK_SET) == 0;
}

}  // namespace

fsh_source_t fsh_source::bytes()
{
    return {vsi_read, vsi_tell, vsi_seek, fp, nullptr, 0};
}

fsh_source::flob_state fsh_source::read_flob(int k, std::shared_ptr<flob_t>* out, size_t* have)
{
    auto f = std::make_shared<flob_t>();
    fsh_source_t src = bytes();
    fsh_flob_t fl;
    fsh_failure_t fail;
    *have = 0;
    if (!fsh_flob_seek(&src, k, &fail) || !fsh_flob_read(&src, k, &f->list, &fl, &fail, reader_log())) {
        if (fail.kind == FSH_FAIL_MEMORY)
            throw std::bad_alloc();
        *have = fail.kind == FSH_FAIL_FLOB_HEADER ? static_cast<size_t>(fail.got) : 0;
        return FLOB_MISSING;
    }
    *have = fl.have;
    if (fl.end == FSH_FLOB_OTHER)
        return FLOB_NOT_A_FLOB;
    *out = std::move(f);
    return fl.end == FSH_FLOB_CUT ? FLOB_CUT : FLOB_WHOLE;
}

flob_ref fsh_source::flob(int k)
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
    if (st != FLOB_WHOLE && st != FLOB_CUT) {
        changed(k);
        return nullptr;
    }
    if (m_cache.size() == CACHE_FLOBS)
        m_cache.pop_back();
    m_cache.insert(m_cache.begin(), {k, f});
    return f;
}

std::shared_ptr<seg_block_t> fsh_source::read_seg(const fsh_seg_entry_t& e)
{
    auto sb = std::make_shared<seg_block_t>();
    sb->at = seg_offset(e);
    const size_t data = static_cast<size_t>(fsh_block_stored_len(e.len));
    sb->data.resize(FSH_BLOCK_HEADER_SIZE + data);
    const size_t got = VSIFSeekL(fp, sb->at, SEEK_SET) == 0 ? VSIFReadL(sb->data.data(), 1, sb->data.size(), fp) : 0;
    if (got < FSH_BLOCK_HEADER_SIZE)
        return nullptr;
    std::fill(sb->data.begin() + static_cast<long>(got), sb->data.end(), 0);
    sb->blk.hdr = fsh_block_header_load(sb->data.data());
    if (sb->blk.hdr.type != FSH_BLK_TSEG || sb->blk.hdr.guid != e.guid || sb->blk.hdr.len != e.len)
        return nullptr;  // the file changed since it was opened
    sb->blk.data = sb->data.data() + FSH_BLOCK_HEADER_SIZE;
    return sb;
}

const fsh_seg_entry_t* fsh_source::segment(uint64_t guid, seg_ref* holder, track_segment_t* seg)
{
    const fsh_seg_entry_t* e = find_seg(guid);
    if (!e)
        return nullptr;
    const vsi_l_offset at = seg_offset(*e);
    auto hit = std::find_if(m_seg_cache.begin(), m_seg_cache.end(), [at](const seg_ref& r) { return r->at == at; });
    if (hit != m_seg_cache.end()) {
        std::rotate(m_seg_cache.begin(), hit, hit + 1);
    } else {
        seg_ref r = read_seg(*e);
        if (!r) {
            changed(seg_flob(*e));
            return nullptr;
        }
        if (m_seg_cache.size() == CACHE_SEGMENTS)
            m_seg_cache.pop_back();
        m_seg_cache.insert(m_seg_cache.begin(), std::move(r));
    }
    *holder = m_seg_cache.front();
    const fsh_block_t* b = &(*holder)->blk;
    *seg = {&b->hdr, std::max(fsh_tseg_points(b, reader_log()), 0)};
    return e;
}

void fsh_source::changed(int k)
{
    // Once a dataset: a layer read on asks again for every record.
    if (m_changed)
        return;
    m_changed = true;
    CPLError(CE_Failure, CPLE_FileIO,
             "%s: FLOB %d no longer holds what it held when the file was opened (the file was cut or changed "
             "since); the layers end short of their counts", path.c_str(), k);
}

const raw_box& fsh_source::track_box()
{
    if (!track_box_known) {
        // Each named segment's block read once, in the file's order
        // (4 bytes an entry while they are sorted).
        std::vector<uint32_t> where;
        for (size_t i = 0; i < segs.cnt; i++)
            if (segs.e[i].named)
                where.push_back(static_cast<uint32_t>(i));
        std::sort(where.begin(), where.end(), [this](uint32_t a, uint32_t b) { return segs.e[a].at < segs.e[b].at; });
        raw_box b, lines;
        for (uint32_t i : where)
            if (auto sb = read_seg(segs.e[i])) {
                track_segment_t s{&sb->blk.hdr, std::max(fsh_tseg_points(&sb->blk, reader_log()), 0)};
                raw_box pb;
                fsh_tseg_written(&s, &pb);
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

namespace {

// "FLOB 3" or "FLOBs 3 to 9".
std::string flob_range(int from, int to)
{
    return from == to ? CPLSPrintf("FLOB %d", from) : CPLSPrintf("FLOBs %d to %d", from, to);
}

}  // namespace

namespace {

// The order of the segment index: by GUID, then by place, so that the last
// entry of a GUID's run is its last block (fsh_seg_index_done's order).
bool seg_order(const fsh_seg_entry_t& a, const fsh_seg_entry_t& b)
{
    return a.guid != b.guid ? a.guid < b.guid : a.at < b.at;
}

}  // namespace

uint64_t fsh_source::track_points_so_far(const std::vector<bool>& has_metas)
{
    // The index sorted as it will be when whole (it is sorted again then,
    // with the blocks that follow), each GUID's last block so far found at
    // the end of its run.
    std::sort(segs.e, segs.e + segs.cnt, seg_order);
    const fsh_seg_entry_t* const first = segs.e;
    const fsh_seg_entry_t* const end = segs.e + segs.cnt;
    uint64_t n = 0;
    for (int k = 0; k < flob_cnt; k++) {
        if (!has_metas[static_cast<size_t>(k)])
            continue;
        flob_ref f = flob(k);
        fsh_record_t rec;
        for (const fsh_block_t* b = f ? f->blk() : nullptr; (b = fsh_next_record(b, FSH_REC_TMETA, &rec, reader_log()));
             b++) {
            const fsh_track_meta_t& m = rec.mta;
            for (int g = 0; g < m.guid_cnt; g++) {
                const uint64_t guid = fsh_guid_at(m.guid, g);
                const fsh_seg_entry_t* it = std::upper_bound(
                    first, end, guid, [](uint64_t v, const fsh_seg_entry_t& e) { return v < e.guid; });
                if (it != first && it[-1].guid == guid)
                    n += it[-1].written;
            }
        }
    }
    return n;
}

bool fsh_source::open(const char* name, std::string* warning, const brine_gdal::bounds& cap)
{
    path = name;
    fp = VSIFOpenL(name, "rb");
    if (!fp) {
        CPLError(CE_Failure, CPLE_OpenFailed, "Cannot open %s", name);
        return false;
    }
    // The header checks and the FLOB walk are the programs'; what the
    // walk returns is worded here as GDAL errors.
    fsh_source_t src = bytes();
    fsh_walk_t walk;
    fsh_failure_t fail;
    if (!fsh_walk_begin(&walk, &src, reader_log(), false, &fail)) {
        if (fail.kind == FSH_FAIL_MAGIC)
            CPLError(CE_Failure, CPLE_AppDefined, "%s: no RL90 header", name);
        else
            CPLError(CE_Failure, CPLE_AppDefined, "%s: file header truncated, read %d of %d", name, fail.got,
                     FSH_FILE_HEADER_SIZE);
        return false;
    }
    const int announced = walk.fhdr.flobs;

    // First pass: the records of every FLOB, as the programs' FLOB loop
    // reads them (the first FLOB whatever the count, up to the header's
    // count or a FLOB header with another magic), but a file that ends
    // before the count is reached keeps what it holds.
    std::vector<bool> has_metas;
    bool any_metas = false;
    start.push_back({});
    raw_box seg_box, seg_lines;
    for (int k = 0;; k++) {
        auto f = std::make_shared<flob_t>();
        fsh_flob_t fl;
        const int r = fsh_walk_next(&walk, &f->list, &fl, &fail);
        if (r == 0)
            break;
        const int last = std::max(announced, 1) - 1;
        if (r < 0) {
            if (fail.kind == FSH_FAIL_MEMORY)
                throw std::bad_alloc();
            *warning = flob_range(k, last) +
                       (announced > 0 ? " of the " + std::to_string(announced) + " that the header announces" : "") +
                       (k < last ? " are" : " is") + " missing";
            break;
        }
        const flob_state st = fl.end == FSH_FLOB_CUT ? FLOB_CUT : FLOB_WHOLE;
        const size_t have = fl.have;
        std::array<uint64_t, L_KINDS> sum = start.back();
        bool metas = false;
        // Where each block's header lies after the FLOB header: the blocks
        // lie back to back, their data taking the length rounded up to even.
        size_t pos = 0;
        const fsh_block_t* at = f->blk();
        fsh_record_t rec;
        for (const fsh_block_t* b = f->blk(); (b = fsh_next_record(b, FSH_REC_ALL, &rec, reader_log())); b++) {
            for (; at < b; at++)
                pos += FSH_BLOCK_HEADER_SIZE + static_cast<size_t>(fsh_block_stored_len(at->hdr.len));
            if (rec.kind == FSH_REC_WPT) {
                sum[L_WPT]++;
                box[L_WPT].add(rec.wpt.north, rec.wpt.east);
            } else if (rec.kind == FSH_REC_ROUTE) {
                sum[L_RTE]++;
                raw_box rb;
                uint64_t guid;
                fsh_wpt_data_t w;
                for (fsh_rwpt_iter it = fsh_route_wpts(&rec.rte); fsh_route_wpt_next(&it, &guid, &w);) {
                    sum[L_RPT]++;
                    rb.add(w.north, w.east);
                }
                box[L_RTE].add(rb);
                if (rb.spread())
                    route_lines.add(rb);
            } else if (rec.kind == FSH_REC_TMETA) {
                sum[L_TRK]++;
                metas = true;
            } else {
                if (segs.cnt == SEG_INDEX_MAX) {
                    CPLError(CE_Failure, CPLE_AppDefined,
                             "%s: more than %zu track segment blocks (in FLOBs 0 to %d), the most the drivers index "
                             "(64 MiB); not opened", name, SEG_INDEX_MAX, k);
                    return false;
                }
                track_segment_t s{&b->hdr, rec.tseg_pts};
                raw_box sb;
                int written = fsh_tseg_written(&s, &sb);
                seg_box.add(sb);
                if (sb.spread())
                    seg_lines.add(sb);
                if (!fsh_seg_index_add(&segs, {b->hdr.guid, seg_at(k, pos), b->hdr.len,
                                               static_cast<uint16_t>(written), 0}))
                    throw std::bad_alloc();
            }
        }
        start.push_back(sum);
        has_metas.push_back(metas);
        flob_cnt = k + 1;
        // An upload over a bound is refused as soon as its count passes
        // it. The track points are known only when the index is whole
        // (the second pass), but a card whose first FLOBs already make
        // too many is refused when their FLOBs are read: each time the
        // FLOBs read have doubled, the metas read so far are counted
        // against the segment blocks read so far (which costs at most
        // twice the second pass, and only a server that sets a bound).
        // A later block of a GUID could still replace a segment by one of
        // fewer points; a card that makes too many points in its first
        // FLOBs is refused all the same.
        const bool end = k >= last || st == FLOB_CUT;
        const int flobs = end ? 0 : flob_cnt;
        for (int kind = 0; kind < L_TPT; kind++)
            if (!brine_gdal::within_max_features(name, layer_names[kind], sum[kind], cap.features, flobs))
                return false;
        any_metas = any_metas || metas;
        uint64_t tpts = 0;
        if (!end && cap.any() && any_metas && segs.cnt && (flob_cnt & (flob_cnt - 1)) == 0) {
            tpts = track_points_so_far(has_metas);
            if (!brine_gdal::within_max_features(name, layer_names[L_TPT], tpts, cap.features, flobs))
                return false;
        }
        if (!brine_gdal::within_max_points(name, sum[L_WPT] + sum[L_RPT] + tpts, cap.points, flobs))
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
    const bool replaced = fsh_seg_index_done(&segs, true) != 0;

    // Second pass, over the FLOBs with track metas: a meta's points are
    // the sums of its named segments' written points.
    uint64_t before = 0;
    const int last_metas = static_cast<int>(std::find(has_metas.rbegin(), has_metas.rend(), true).base() - has_metas.begin()) - 1;
    for (int k = 0; k < flob_cnt; k++) {
        uint64_t pts = 0;
        if (has_metas[static_cast<size_t>(k)]) {
            flob_ref f = flob(k);
            fsh_record_t rec;
            for (const fsh_block_t* b = f ? f->blk() : nullptr;
                 (b = fsh_next_record(b, FSH_REC_TMETA, &rec, reader_log())); b++) {
                const fsh_track_meta_t& m = rec.mta;
                for (int g = 0; g < m.guid_cnt; g++)
                    if (fsh_seg_entry_t* e = fsh_seg_find(&segs, fsh_guid_at(m.guid, g))) {
                        pts += e->written;
                        e->named = 1;
                    }
            }
        }
        start[static_cast<size_t>(k)][L_TPT] = before;
        before += pts;
        const int flobs = k < last_metas ? k + 1 : 0;
        const auto& upto = start[flobs ? k + 1u : static_cast<size_t>(flob_cnt)];
        if (!brine_gdal::within_max_features(name, layer_names[L_TPT], before, cap.features, flobs) ||
            !brine_gdal::within_max_points(name, upto[L_WPT] + upto[L_RPT] + before, cap.points, flobs))
            return false;
    }
    start[static_cast<size_t>(flob_cnt)][L_TPT] = before;
    // Where every segment with points is named and no GUID has two blocks,
    // the box of all segments is the box of the track points.
    if (!replaced && std::all_of(segs.e, segs.e + segs.cnt, [](const fsh_seg_entry_t& e) { return e.named != 0; })) {
        box[L_TRK] = seg_box;
        track_lines = seg_lines;
        track_box_known = true;
    }
    return true;
}

// ---------------------------------------------------------------------
bool OGRFshDataSource::Open(GDALOpenInfo* oi, const char* path)
{
    auto a = std::make_shared<fsh_source>();
    a->depth_z = brine_gdal::depth_as_z(oi);
    std::string cut;
    brine_gdal::bounds cap;
    if (!brine_gdal::open_bounds(oi, path, &cap) || !a->open(path, &cut, cap))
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

}  // namespace brine_fsh
