// SPDX-License-Identifier: MIT
// RL90FSH: what its layers share (the cursor over the FLOBs, the waypoint
// fields, random reads), and the waypoint, route and route point layers.
#include <vector>

#include "ogr_rl90fsh.h"

namespace brine_fsh {

using brine_arrow::set_stored_text;

// The base class is built before m_a is moved from, so a->depth_z can still be read in the first
// initializer. Only point layers turn 25D; the route lines stay 2D whatever depth_z says.
OGRFshLayer::OGRFshLayer(std::shared_ptr<fsh_source> a, int kind, const char* name, OGRwkbGeometryType type)
    : OGRBrineLayer(name, type == wkbPoint && a->depth_z ? wkbPoint25D : type), m_a(std::move(a)), m_kind(kind)
{
    m_nFeatures = static_cast<GIntBig>(m_a->count(kind));
}

// The cursor holds the FLOB number k, the FLOB f and the next block to look at, b. A returned
// block lies in the FLOB that m_c.f keeps alive, so it and what points into it hold only until the
// cursor moves to another FLOB.
const fsh_block_t* OGRFshLayer::NextRecord(unsigned kinds, fsh_record_t* rec)
{
    for (;;) {
        if (m_c.b)
            if (const fsh_block_t* b = fsh_next_record(m_c.b, kinds, rec, reader_log())) {
                m_c.b = b + 1;
                return b;
            }
        // No record is left in this FLOB. A fresh cursor has no f and so stays at k = 0.
        if (m_c.f) {
            m_c.f.reset();
            m_c.b = nullptr;
            m_c.k++;
        }
        // The count is of m_kind, not of `kinds`: the route point layer asks for routes but passes
        // over a FLOB whose routes have no points. Skipped FLOBs are not read.
        while (m_c.k < m_a->flob_cnt && m_a->count_in(m_c.k, m_kind) == 0)
            m_c.k++;
        if (m_c.k >= m_a->flob_cnt)
            return nullptr;
        if (!(m_c.f = m_a->flob(m_c.k))) {
            // Parks the cursor at the end, so that later calls return null without trying the FLOB
            // again.
            m_c.k = m_a->flob_cnt;
            return nullptr;
        }
        m_c.b = m_c.f->blk();
    }
}

// Moves to the start of the FLOB that holds fid and returns how many features to step over there.
// With start values 0, 2, 2, 5, fid 3 lies in FLOB 2, m_iNext becomes 2 and one feature is
// skipped. The caller must have checked the range of fid.
uint64_t OGRFshLayer::Seek(GIntBig fid)
{
    m_c.k = m_a->flob_of(m_kind, static_cast<uint64_t>(fid));
    m_c.f = m_a->flob(m_c.k);
    m_c.b = m_c.f ? m_c.f->blk() : nullptr;
    // An unreadable FLOB leaves the cursor at the end, so the Next that follows in Find fails and
    // no wrong feature is returned.
    if (!m_c.f)
        m_c.k = m_a->flob_cnt;
    m_iNext = static_cast<GIntBig>(m_a->start[static_cast<size_t>(m_c.k < m_a->flob_cnt ? m_c.k : 0)][m_kind]);
    return static_cast<uint64_t>(fid) - static_cast<uint64_t>(m_iNext);
}

void OGRFshLayer::Rewind()
{
    m_iNext = 0;
    m_c = fsh_cursor{};
}

wpt_fields OGRFshLayer::AddWptFields()
{
    wpt_fields fl;
    fl.name = AddField("name", OFTString);
    fl.cmt = AddField("cmt", OFTString);
    fl.time = AddField("time", OFTDateTime);
    fl.depth = AddField("depth_m", OFTReal);
    fl.tempr = AddField("water_temp_c", OFTReal);
    fl.sym = AddField("sym", OFTInteger);
    fl.guid = AddField("guid", OFTString);
    return fl;
}

void OGRFshLayer::AddEleField()
{
    if (m_a->depth_z)
        m_ele = AddField("ele", OFTReal);
}

OGRFeature* OGRFshLayer::GetFeature(GIntBig fid)
{
    if (fid < 0 || fid >= m_nFeatures)
        return nullptr;
    // Random reads keep a cursor of their own: sequential reading goes
    // on where it was.
    const fsh_cursor c = m_c;
    const GIntBig next = m_iNext;
    OGRFeature* feat;
    try {
        feat = Find(fid);
    } catch (const std::bad_alloc&) {
        feat = OutOfMemory();
    }
    // The saved copy also held a reference to its FLOB, so its block pointer is still valid here
    // even if the cache has dropped that FLOB.
    m_c = c;
    m_iNext = next;
    return feat;
}

OGRFeature* OGRFshLayer::Find(GIntBig fid)
{
    OGRFeature* f = nullptr;
    for (uint64_t skip = Seek(fid); skip > 0; skip--)
        if (!Next(nullptr))
            return nullptr;
    return Next(&f) ? f : nullptr;
}

// ---------------------------------------------------------------------
OGRFshWaypointLayer::OGRFshWaypointLayer(std::shared_ptr<fsh_source> a)
    : OGRFshLayer(std::move(a), L_WPT, "waypoints", wkbPoint)
{
    m_fl = AddWptFields();
    AddEleField();
    m_bHaveExtent = m_a->box[L_WPT].envelope(&m_a->el, &m_sExtent);
}

bool OGRFshWaypointLayer::Advance()
{
    fsh_record_t rec;
    if (!NextRecord(FSH_REC_WPT, &rec))
        return false;
    m_guid = rec.guid;
    m_w = rec.wpt;
    m_iNext++;
    return true;
}

template <class Sink>
void OGRFshWaypointLayer::Fill(Sink& s)
{
    SetWptFields(s, m_fl, &m_w, m_guid);
}

bool OGRFshWaypointLayer::Next(OGRFeature** out) { return NextPoint(this, out); }
bool OGRFshWaypointLayer::ArrowFill(brine_arrow::batch_sink& b, int64_t max) { return FillBatch(this, b, max); }

// ---------------------------------------------------------------------
OGRFshRouteLayer::OGRFshRouteLayer(std::shared_ptr<fsh_source> a)
    : OGRFshLayer(std::move(a), L_RTE, "routes", wkbLineString)
{
    m_fl.name = AddField("name", OFTString);
    m_fl.cmt = AddField("cmt", OFTString);
    m_fl.guid = AddField("guid", OFTString);
    m_fl.points = AddField("points", OFTInteger);
    m_fl.guid_count = AddField("guid_count", OFTInteger);
    // Only routes with a spread count here, as Fill gives the others a null geometry.
    m_bHaveExtent = m_a->route_lines.envelope(&m_a->el, &m_sExtent);
}

bool OGRFshRouteLayer::Advance()
{
    fsh_record_t rec;
    if (!NextRecord(FSH_REC_ROUTE, &rec))
        return false;
    m_rt = rec.rte;
    m_iNext++;
    return true;
}

template <class Sink>
void OGRFshRouteLayer::Fill(Sink& s)
{
    const route21_t* r = &m_rt;
    set_stored_text(s, m_fl.name, fsh_route_name(r), r->hdr.name_len);
    set_stored_text(s, m_fl.cmt, fsh_route_cmt(r), r->hdr.cmt_len);
    s.set_text(m_fl.guid, guid_to_string(r->bhdr->guid));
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
    // Points found, against the GUIDs the route's header counts: the two can differ. Both are set
    // before the return below, so a route without a line still carries them.
    s.set_int(m_fl.points, line->getNumPoints());
    s.set_int(m_fl.guid_count, r->hdr.guid_cnt);
    // A route of one waypoint (or of one place) has no line: a null
    // geometry, which every writer keeps, where an empty line stops
    // LIBKML ("a linestring should have at least 2 points").
    if (!rb.spread()) {
        // The sink was not given the line, so it is freed here.
        delete line;
        return;
    }
    line->assignSpatialReference(brine_gdal::wgs84_srs());
    s.set_geometry(line);
}

bool OGRFshRouteLayer::Next(OGRFeature** out) { return NextPoint(this, out); }
bool OGRFshRouteLayer::ArrowFill(brine_arrow::batch_sink& b, int64_t max) { return FillBatch(this, b, max); }

// ---------------------------------------------------------------------
OGRFshRoutePointLayer::OGRFshRoutePointLayer(std::shared_ptr<fsh_source> a)
    : OGRFshLayer(std::move(a), L_RPT, "route_points", wkbPoint)
{
    // GDAL's GPX driver's names: its writer makes one rte of each run
    // of points with the same route_fid.
    m_fl.route_fid = AddField("route_fid", OFTInteger);
    m_fl.route_point_id = AddField("route_point_id", OFTInteger);
    m_fl.route_name = AddField("route_name", OFTString);
    m_fl.wpt = AddWptFields();
    AddEleField();
    // Taken from all route points, including those of one-place routes, which the routes layer's
    // extent leaves out.
    m_bHaveExtent = m_a->box[L_RTE].envelope(&m_a->el, &m_sExtent);
}

// Hands out the current route's points first and fetches the next route when they run out; a route
// without points just goes round the loop again.
bool OGRFshRoutePointLayer::Advance()
{
    for (;;) {
        if (m_r.have && fsh_route_wpt_next(&m_r.it, &m_guid, &m_w)) {
            m_point = m_r.seq++;
            m_iNext++;
            return true;
        }
        m_r.have = false;
        fsh_record_t rec;
        if (!NextRecord(FSH_REC_ROUTE, &rec))
            return false;
        m_r.rt = rec.rte;
        // The route's number must equal its fid in the routes layer. It restarts from the table at
        // each new FLOB, since NextRecord may have skipped FLOBs with routes; if FLOB 1 starts at
        // 3, its second route is 4.
        if (m_r.route_k != m_c.k) {
            m_r.route_k = m_c.k;
            m_r.route = static_cast<GIntBig>(m_a->start[static_cast<size_t>(m_c.k)][L_RTE]);
        } else {
            m_r.route++;
        }
        // Made from the member copy, not from rec, which is gone when the next point is asked for.
        m_r.it = fsh_route_wpts(&m_r.rt);
        m_r.have = true;
        m_r.seq = 0;
    }
}

template <class Sink>
void OGRFshRoutePointLayer::Fill(Sink& s)
{
    s.set_int(m_fl.route_fid, static_cast<int>(m_r.route));
    s.set_int(m_fl.route_point_id, m_point);
    set_stored_text(s, m_fl.route_name, fsh_route_name(&m_r.rt), m_r.rt.hdr.name_len);
    SetWptFields(s, m_fl.wpt, &m_w, m_guid);
}

bool OGRFshRoutePointLayer::Next(OGRFeature** out) { return NextPoint(this, out); }
bool OGRFshRoutePointLayer::ArrowFill(brine_arrow::batch_sink& b, int64_t max) { return FillBatch(this, b, max); }

void OGRFshRoutePointLayer::ResetReading()
{
    Rewind();
    m_r.have = false;
    // No FLOB has number -1, so the next route takes its number from the table. Otherwise, after
    // three routes in FLOB 0, rereading it would go on at 3 instead of 0.
    m_r.route_k = -1;
}

OGRFeature* OGRFshRoutePointLayer::Find(GIntBig fid)
{
    const route_cursor saved = m_r;
    // Seek starts at a FLOB's first route; points left over from the sequential route would be
    // counted among those to skip.
    m_r.have = false;
    m_r.route_k = -1;
    OGRFeature* f = OGRFshLayer::Find(fid);
    m_r = saved;
    return f;
}

}  // namespace brine_fsh
