// SPDX-License-Identifier: MIT
// ADMTrack: the track point layer, its points read in runs (adm_file).
#include <cmath>

#include "ogr_admtrack.h"

namespace brine_adm {

OGRAdmTrackPointLayer::OGRAdmTrackPointLayer(std::shared_ptr<adm_file> f, bool depth_z)
    : OGRBrineLayer("track_points", depth_z ? wkbPoint25D : wkbPoint), m_f(std::move(f)), m_depth_z(depth_z)
{
    // GDAL's GPX driver's names: the file holds one track of one
    // segment.
    m_fl.track_fid = AddField("track_fid", OFTInteger);
    m_fl.track_seg_id = AddField("track_seg_id", OFTInteger);
    m_fl.track_seg_point_id = AddField("track_seg_point_id", OFTInteger);
    m_fl.track_name = AddField("track_name", OFTString);
    m_fl.time = AddField("time", OFTDateTime);
    m_fl.depth_m = AddField("depth_m", OFTReal);
    m_fl.water_temp_c = AddField("water_temp_c", OFTReal);
    if (m_depth_z)
        m_fl.ele = AddField("ele", OFTReal);
    const adm_view_t& v = m_f->v;
    if (v.name)
        m_name = brine_gdal::utf8_text(reinterpret_cast<const char*>(v.name), v.namelen);
    m_nFeatures = m_f->v.pt_cnt;
    adm_track_point_t tp;
    for (uint32_t i = 0; i < m_f->v.pt_cnt && m_f->point(i, &tp); i++) {
        if (brine_gdal::on_globe(adm_point_lon(&tp), adm_point_lat(&tp)))
            brine_gdal::envelope_add(&m_sExtent, &m_bHaveExtent, adm_point_lon(&tp), adm_point_lat(&tp));
        else
            m_off_globe++;
    }
}

// A point's values into a feature or an Arrow batch (brine_arrow).
template <class Sink>
void OGRAdmTrackPointLayer::Fill(Sink& s, GIntBig fid, const adm_track_point_t& tp)
{
    s.set_int(m_fl.track_fid, 0);
    s.set_int(m_fl.track_seg_id, 0);
    s.set_int(m_fl.track_seg_point_id, static_cast<int>(fid));
    if (!m_name.empty())
        s.set_text(m_fl.track_name, m_name);
    s.set_time(m_fl.time, static_cast<int64_t>(tp.timestamp) + ADM_EPOCH);
    double depth = adm_point_depth(&tp), tempr = adm_point_tempr(&tp);
    // The stored integers' own decimals (2.4, not 2.39999981249249),
    // as keelread writes them.
    double depth_m = std::isnan(depth) ? depth : adm_shortest_depth_m(depth / 100);
    if (!std::isnan(depth))
        s.set_real(m_fl.depth_m, depth_m);
    if (!std::isnan(tempr))
        s.set_real(m_fl.water_temp_c, adm_shortest_tempr(tempr));
    // The depth as Z and as the field ele, negative below the surface,
    // as a GPX elevation; a point without one has Z 0 and ele null, as
    // in the archive driver. A point off the globe has no geometry.
    if (!brine_gdal::on_globe(adm_point_lon(&tp), adm_point_lat(&tp))) {
        if (m_depth_z && !std::isnan(depth))
            s.set_real(m_fl.ele, -depth_m);
    } else if (!m_depth_z) {
        s.set_point(adm_point_lon(&tp), adm_point_lat(&tp));
    } else if (!std::isnan(depth)) {
        s.set_real(m_fl.ele, -depth_m);
        s.set_point(adm_point_lon(&tp), adm_point_lat(&tp), -depth_m);
    } else {
        s.set_point(adm_point_lon(&tp), adm_point_lat(&tp), 0.0);
    }
}

OGRFeature* OGRAdmTrackPointLayer::Build(GIntBig fid)
{
    try {
        adm_track_point_t tp;
        if (!m_f->point(static_cast<uint32_t>(fid), &tp))
            return nullptr;  // the file no longer holds it
        auto f = std::make_unique<OGRFeature>(m_poFeatureDefn);
        brine_arrow::feature_sink s{f.get()};
        Fill(s, fid, tp);
        f->SetFID(fid);
        return f.release();
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
}

bool OGRAdmTrackPointLayer::ArrowFill(brine_arrow::batch_sink& b, int64_t max)
{
    adm_track_point_t tp;
    for (; b.rows() < max && b.bytes() < brine_arrow::BATCH_BYTES && m_iNext < m_nFeatures; m_iNext++) {
        if (!m_f->point(static_cast<uint32_t>(m_iNext), &tp))
            return false;  // the file no longer holds it
        b.begin(m_iNext);
        Fill(b, m_iNext, tp);
        b.end();
    }
    return true;
}

}  // namespace brine_adm
