// SPDX-License-Identifier: MIT
// RL90FSH: the track and track point layers. A track's segments are found
// by GUID through the archive's segment index (fsh_source::segment).
#include <memory>
#include <vector>

#include "ogr_rl90fsh.h"

namespace brine_fsh {

using brine_arrow::set_stored_text;

OGRFshTrackLayer::OGRFshTrackLayer(std::shared_ptr<fsh_source> a)
    : OGRFshLayer(std::move(a), L_TRK, "tracks", wkbMultiLineString)
{
    m_fl.name = AddField("name", OFTString);
    m_fl.guid = AddField("guid", OFTString);
    m_fl.length_m = AddField("length_m", OFTInteger);
    m_fl.points = AddField("points", OFTInteger);
    m_fl.segments = AddField("segments", OFTInteger);
    if (m_a->track_box_known)
        m_bHaveExtent = m_a->track_lines.envelope(&m_a->el, &m_sExtent);
}

bool OGRFshTrackLayer::Advance()
{
    fsh_record_t rec;
    if (!(m_b = NextRecord(FSH_REC_TMETA, &rec)))
        return false;
    m_m = rec.mta;
    m_iNext++;
    return true;
}

template <class Sink>
void OGRFshTrackLayer::Fill(Sink& s)
{
    set_stored_text(s, m_fl.name, m_m.name, sizeof m_m.name);
    s.set_text(m_fl.guid, guid_to_string(m_b->hdr.guid));
    s.set_int(m_fl.length_m, m_m.length);
    auto ml = std::make_unique<OGRMultiLineString>();
    int points = 0;
    for (int k = 0; k < m_m.guid_cnt; k++) {
        seg_ref holder;
        track_segment_t seg;
        const fsh_seg_entry_t* e = m_a->segment(fsh_guid_at(m_m.guid, k), &holder, &seg);
        if (!e)
            continue;
        // A segment of one written point (or of one place) is no part
        // of the line; its points stay in track_points. A track of
        // such segments only has a null geometry (as a route of one
        // place). Its points are not converted: a meta may name such a
        // segment 255 times.
        if (m_seg_shape.size() != m_a->segs.cnt)
            m_seg_shape.assign(m_a->segs.cnt, 0);
        uint8_t& shape = m_seg_shape[static_cast<size_t>(e - m_a->segs.e)];
        if (shape == 0) {
            raw_box sb;
            points += fsh_tseg_written(&seg, &sb);
            shape = sb.spread() ? 2 : 1;
        } else {
            points += e->written;
        }
        if (shape != 2)
            continue;
        // The points are known from the index: the line is allocated
        // once, not grown a point at a time (GDAL 3.6 reallocates the
        // array for every point added). A segment that the meta names
        // again (up to 255 times) is converted once.
        auto line = std::make_unique<OGRLineString>();
        if (e != m_conv_seg) {
            std::vector<fsh_raw_pos> raw;
            raw.reserve(e->written);
            for (int i = 0; i < seg.pt_cnt && static_cast<int>(raw.size()) < e->written; i++) {
                fsh_track_point_t p = fsh_track_point(&seg, i);
                if (fsh_point_written(&p))
                    raw.push_back({p.north, p.east});
            }
            m_conv.resize(raw.size());
            fsh_positions(&m_a->el, raw.data(), m_conv.data(), static_cast<int>(raw.size()));
            m_conv_seg = e;
        }
        const std::vector<coord>& c = m_conv;
        line->setNumPoints(static_cast<int>(c.size()), FALSE);
        if (line->getNumPoints() != static_cast<int>(c.size()))
            throw std::bad_alloc();  // GDAL could not allocate them (it said so)
        for (size_t n = 0; n < c.size(); n++)
            line->setPoint(static_cast<int>(n), c[n].lon, c[n].lat);
        if (line->getNumPoints() > 1)
            ml->addGeometryDirectly(line.release());
    }
    s.set_int(m_fl.points, points);
    s.set_int(m_fl.segments, m_m.guid_cnt);
    if (ml->IsEmpty())
        return;
    ml->assignSpatialReference(brine_gdal::wgs84_srs());
    s.set_geometry(ml.release());
}

bool OGRFshTrackLayer::Next(OGRFeature** out) { return NextPoint(this, out); }
bool OGRFshTrackLayer::ArrowFill(brine_arrow::batch_sink& b, int64_t max) { return FillBatch(this, b, max); }

void OGRFshTrackLayer::PrepareExtent()
{
    if (!m_bHaveExtent && m_nFeatures > 0) {
        m_a->track_box();
        m_bHaveExtent = m_a->track_lines.envelope(&m_a->el, &m_sExtent);
    }
}

// ---------------------------------------------------------------------
OGRFshTrackPointLayer::OGRFshTrackPointLayer(std::shared_ptr<fsh_source> a)
    : OGRFshLayer(std::move(a), L_TPT, "track_points", wkbPoint)
{
    // GDAL's GPX driver's names: its writer makes one trk of each run
    // of points with the same track_fid, one trkseg of each run with
    // the same track_seg_id. track_seg_point_id is the point's index in
    // its segment block as stored (the CSV listing's NR), so a point
    // that the card does not write leaves a gap.
    m_fl.track_fid = AddField("track_fid", OFTInteger);
    m_fl.track_seg_id = AddField("track_seg_id", OFTInteger);
    m_fl.track_seg_point_id = AddField("track_seg_point_id", OFTInteger);
    m_fl.track_name = AddField("track_name", OFTString);
    m_fl.depth_m = AddField("depth_m", OFTReal);
    m_fl.water_temp_c = AddField("water_temp_c", OFTReal);
    AddEleField();
    if (m_a->track_box_known)
        m_bHaveExtent = m_a->box[L_TRK].envelope(&m_a->el, &m_sExtent);
}

template <class Sink>
void OGRFshTrackPointLayer::Fill(Sink& s)
{
    s.set_int(m_fl.track_fid, static_cast<int>(m_t.track));
    s.set_int(m_fl.track_seg_id, m_t.g);
    s.set_int(m_fl.track_seg_point_id, m_i);
    if (!m_t.name.empty())
        s.set_text(m_fl.track_name, m_t.name);
    if (m_p.depth != FSH_NO_DEPTH)
        s.set_real(m_fl.depth_m, fsh_depth_m(m_p.depth));
    if (m_p.tempr != FSH_NO_TEMPR)
        s.set_real(m_fl.water_temp_c, fsh_celsius(m_p.tempr));
    SetPointAt(s, Position(), m_p.depth);
}

coord OGRFshTrackPointLayer::Position()
{
    auto held = [&] {
        return m_ahead_at < m_ahead_n && m_ahead_i[m_ahead_at] == m_i && m_ahead_raw[m_ahead_at].north == m_p.north &&
               m_ahead_raw[m_ahead_at].east == m_p.east;
    };
    if (!held()) {
        m_ahead_n = m_ahead_at = 0;
        for (int i = m_i; i < m_t.seg.pt_cnt && m_ahead_n < FSH_POS_RUN; i++) {
            fsh_track_point_t p = i == m_i ? m_p : fsh_track_point(&m_t.seg, i);
            if (!fsh_point_written(&p))
                continue;
            m_ahead_i[m_ahead_n] = i;
            m_ahead_raw[m_ahead_n++] = {p.north, p.east};
        }
        fsh_positions(&m_a->el, m_ahead_raw, m_ahead, m_ahead_n);
        if (!held())  // not a point of m_t.seg: on its own
            return fsh_position(&m_a->el, m_p.north, m_p.east);
    }
    return m_ahead[m_ahead_at++];
}

bool OGRFshTrackPointLayer::Next(OGRFeature** out) { return NextPoint(this, out); }
bool OGRFshTrackPointLayer::ArrowFill(brine_arrow::batch_sink& b, int64_t max) { return FillBatch(this, b, max); }

bool OGRFshTrackPointLayer::NextMeta()
{
    m_t.in_meta = false;
    m_t.sf.reset();
    fsh_record_t rec;
    if (!NextRecord(FSH_REC_TMETA, &rec))
        return false;
    m_t.m = rec.mta;
    if (m_t.track_k != m_c.k) {
        m_t.track_k = m_c.k;
        m_t.track = static_cast<GIntBig>(m_a->start[static_cast<size_t>(m_c.k)][L_TRK]);
    } else {
        m_t.track++;
    }
    m_t.name = brine_gdal::utf8_text(m_t.m.name, sizeof m_t.m.name);
    m_t.in_meta = true;
    m_t.g = -1;
    m_t.seg = {};
    m_t.pt = 0;
    return true;
}

bool OGRFshTrackPointLayer::Advance()
{
    for (;;) {
        if (m_t.in_meta) {
            while (m_t.pt < m_t.seg.pt_cnt) {
                m_i = m_t.pt++;
                m_p = fsh_track_point(&m_t.seg, m_i);
                if (!fsh_point_written(&m_p))
                    continue;
                m_iNext++;
                return true;
            }
            // The next named segment with points.
            m_t.pt = 0;
            m_t.seg = {};
            m_t.sf.reset();
            while (++m_t.g < m_t.m.guid_cnt && !m_a->segment(fsh_guid_at(m_t.m.guid, m_t.g), &m_t.sf, &m_t.seg))
                ;
            if (m_t.g < m_t.m.guid_cnt)
                continue;
            m_t.in_meta = false;
        }
        if (!NextMeta())
            return false;
    }
}

void OGRFshTrackPointLayer::PrepareExtent()
{
    if (!m_bHaveExtent && m_nFeatures > 0)
        m_bHaveExtent = m_a->track_box().envelope(&m_a->el, &m_sExtent);
}

void OGRFshTrackPointLayer::ResetReading()
{
    Rewind();
    m_t.in_meta = false;
    m_t.track_k = -1;
    m_t.sf.reset();
}

OGRFeature* OGRFshTrackPointLayer::Find(GIntBig fid)
{
    const meta_cursor saved = m_t;
    uint64_t skip = Seek(fid);
    m_t.in_meta = false;
    m_t.track_k = -1;
    OGRFeature* feat = nullptr;
    while (NextMeta()) {
        uint64_t n = m_a->meta_points(m_t.m);
        if (skip >= n) {
            skip -= n;
            m_iNext += static_cast<GIntBig>(n);
            continue;
        }
        for (m_t.g = 0; m_t.g < m_t.m.guid_cnt; m_t.g++) {
            const fsh_seg_entry_t* e = m_a->find_seg(fsh_guid_at(m_t.m.guid, m_t.g));
            if (!e)
                continue;
            if (skip >= e->written) {
                skip -= e->written;
                m_iNext += e->written;
                continue;
            }
            if (!m_a->segment(e->guid, &m_t.sf, &m_t.seg))
                break;
            for (int i = 0; i < m_t.seg.pt_cnt; i++) {
                fsh_track_point_t p = fsh_track_point(&m_t.seg, i);
                if (fsh_point_written(&p) && skip-- == 0) {
                    m_i = i;
                    m_p = p;
                    feat = NewFeature(this, fid);
                    break;
                }
            }
            break;
        }
        break;
    }
    m_t = saved;
    return feat;
}

}  // namespace brine_fsh
