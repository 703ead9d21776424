// SPDX-License-Identifier: MIT
// ADMTrack: the dataset, its metadata from the header, and the report of
// what a file cut short leaves out.
#include "ogr_admtrack.h"

namespace brine_adm {

// What a file cut short leaves out, one warning for each part, as
// keelread reports it.
void OGRAdmDataSource::ReportLeftOut(const char* path, const adm_view_t& v)
{
    const adm_left_out_t l = adm_left_out(&v);
    for (const adm_left_out_t::table_t& t : l.tables) {
        // A table with nothing cut has `out` at 0 and gives no warning, so a whole file passes
        // through here silently.
        if (t.out)
            CPLError(CE_Warning, CPLE_AppDefined,
                     "%s: %s: %llu of %lu entries lie beyond the end of the file and are left out", path, t.what,
                     static_cast<unsigned long long>(t.out), static_cast<unsigned long>(t.entries));
        // The test is by address, so `t` must stay a reference into `l.tables`: a copy would never
        // match. It stands apart from `t.out`, because the first table can have all its entries
        // and still lack fields.
        if (&t == &l.tables[0] && l.fields_out)
            CPLError(CE_Warning, CPLE_AppDefined,
                     "%s: %s: %lu of its name, point count and point offset fields lie beyond the end of the "
                     "file and are not used",
                     path, t.what, static_cast<unsigned long>(l.fields_out));
    }
    // At most one of these two warnings is given: without an offset no point is read, so a count
    // of those past the end is not reported as well.
    if (l.no_offset)
        CPLError(CE_Warning, CPLE_AppDefined,
                 "%s: %lu track points announced without the offset of the first one; none read", path,
                 static_cast<unsigned long>(l.points));
    else if (l.points_out)
        CPLError(CE_Warning, CPLE_AppDefined,
                 "%s: %lu of %lu track points lie beyond the end of the file and are left out", path,
                 static_cast<unsigned long>(l.points_out), static_cast<unsigned long>(l.points));
}

// Returns false as soon as a step fails, and `AdmOpen` then drops the dataset; the metadata and
// the layer are made only after the header and the limits have passed.
bool OGRAdmDataSource::Open(GDALOpenInfo* oi)
{
    const char* path = oi->pszFilename;
    auto f = std::make_shared<adm_file>();
    // The handle goes straight into the shared `adm_file`, and no return below closes it here. The
    // layer later shares that object, so it can read points after this method ends.
    if (!(f->fp = VSIFOpenL(path, "rb"))) {
        CPLError(CE_Failure, CPLE_OpenFailed, "Cannot open %s", path);
        return false;
    }
    // The position after seeking to the end is the size in bytes; a failed seek counts as 0. It is
    // set before `f->open()`, and `f->v` is used only once that succeeds.
    f->size = VSIFSeekL(f->fp, 0, SEEK_END) == 0 ? VSIFTellL(f->fp) : 0;
    if (!f->open()) {
        CPLError(CE_Failure, CPLE_AppDefined, "%s: the file has %llu bytes, too few for the %d-byte ADM header",
                 path, static_cast<unsigned long long>(f->size), ADM_HEADER_SIZE);
        return false;
    }
    // The file's points are its one layer's features.
    brine_gdal::bounds cap;
    // `open_bounds` must come first, since it fills `cap` for the two checks after it. All three
    // precede the layer, whose constructor reads through the points, so a count over a limit is
    // turned down before that work.
    if (!brine_gdal::open_bounds(oi, path, &cap) ||
        !brine_gdal::within_max_features(path, "track_points", f->v.pt_cnt, cap.features) ||
        !brine_gdal::within_max_points(path, f->v.pt_cnt, cap.points))
        return false;
    const adm_view_t& v = f->v;
    SetMetadataItem("TRACK_NAME", brine_gdal::utf8_text(reinterpret_cast<const char*>(v.name), v.name ? v.namelen : 0).c_str());
    // This is `numtp`, whereas the limits above and the layer's feature count use `pt_cnt`.
    SetMetadataItem("TRACK_POINTS", CPLSPrintf("%u", v.numtp));
    SetMetadataItem("HEADER_DESCRIPTOR_TABLE",
                    CPLSPrintf("%u entries at offset 0x%x", v.th.hdr_tbl_entries, v.th.start_hdr_tbl));
    SetMetadataItem("DATA_DESCRIPTOR_TABLE",
                    CPLSPrintf("%u entries at offset 0x%x", v.th.data_desc_tbl_entries, v.th.start_data_desc_tbl));
    SetMetadataItem("HEADER", CPLSPrintf("0x%x", v.th.start_hdr));
    ReportLeftOut(path, v);
    // The constructor goes through the points once for the extent and counts those off the globe,
    // so `m_off_globe` is ready for the test below.
    m_layer.reset(new OGRAdmTrackPointLayer(f, brine_gdal::depth_as_z(oi)));
    // Such points remain features with their attributes: with 100 points read and 3 off the globe,
    // the layer counts 100 features and its extent covers 97.
    if (m_layer->m_off_globe)
        CPLError(CE_Warning, CPLE_AppDefined,
                 "%s: track_points: %lu of %lu track points lie off the globe (latitude beyond 90 degrees or "
                 "longitude beyond 180 degrees); they have no geometry",
                 path, static_cast<unsigned long>(m_layer->m_off_globe), static_cast<unsigned long>(f->v.pt_cnt));
    return true;
}

}  // namespace brine_adm
