// SPDX-License-Identifier: MIT
// The base layer of the two drivers (OGRBrineLayer in ogrbrinelayer.h): its
// definition and fields, the feature count and extent known at open, and
// the Arrow stream, native where a layer gives its records
// (ogrbrine_arrow.h), else GDAL's generic one.
#include "ogrbrinelayer.h"

#include "ogr_brine.h"
#include "ogrbrine_arrow.h"

OGRBrineLayer::OGRBrineLayer(const char* name, OGRwkbGeometryType type)
    : m_poFeatureDefn(new OGRFeatureDefn(name))
{
    SetDescription(name);
    m_poFeatureDefn->Reference();
    m_poFeatureDefn->SetGeomType(type);
    if (m_poFeatureDefn->GetGeomFieldCount() > 0)
        m_poFeatureDefn->GetGeomFieldDefn(0)->SetSpatialRef(brine_gdal::wgs84_srs());
}

OGRBrineLayer::~OGRBrineLayer() { m_poFeatureDefn->Release(); }

int OGRBrineLayer::AddField(const char* name, OGRFieldType type)
{
    OGRFieldDefn f(name, type);
    m_poFeatureDefn->AddFieldDefn(&f);
    return m_poFeatureDefn->GetFieldCount() - 1;
}

int OGRBrineLayer::TestCapability(const char* cap)
{
    if (EQUAL(cap, OLCFastFeatureCount))
        return m_poFilterGeom == nullptr && m_poAttrQuery == nullptr;
    if (EQUAL(cap, OLCFastGetExtent))
        return TRUE;
    // The point layers' Z is the depth; 2D layers (the lines, the points
    // with DEPTH_AS_Z=NO) have none.
    if (EQUAL(cap, OLCZGeometries))
        return wkbHasZ(m_poFeatureDefn->GetGeomType());
    if (EQUAL(cap, OLCFastGetArrowStream))
        return ArrowSource() != nullptr && m_poFilterGeom == nullptr && m_poAttrQuery == nullptr;
    return EQUAL(cap, OLCRandomRead) || EQUAL(cap, OLCStringsAsUTF8);
}

GIntBig OGRBrineLayer::GetFeatureCount(int bForce)
{
    if (m_poFilterGeom == nullptr && m_poAttrQuery == nullptr)
        return m_nFeatures;
    return OGRLayer::GetFeatureCount(bForce);
}

#if GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 11, 0)
OGRErr OGRBrineLayer::IGetExtent(int /*iGeomField*/, OGREnvelope* psExtent, bool /*bForce*/)
{
    return KnownExtent(psExtent);
}
#endif

OGRErr OGRBrineLayer::KnownExtent(OGREnvelope* psExtent)
{
    PrepareExtent();
    if (!m_bHaveExtent)
        return OGRERR_FAILURE;
    *psExtent = m_sExtent;
    return OGRERR_NONE;
}

struct OGRBrineLayer::filtered_source final : brine_arrow::source {
    OGRBrineLayer* layer;
    explicit filtered_source(OGRBrineLayer* l) : layer(l) {}
    bool ArrowFill(brine_arrow::batch_sink& b, int64_t max) override { return layer->FilteredFill(b, max); }
};

OGRFeature* OGRBrineLayer::OutOfMemory()
{
    m_bOutOfMemory = true;
    CPLError(CE_Failure, CPLE_OutOfMemory, "%s: out of memory for a feature", GetName());
    return nullptr;
}

bool OGRBrineLayer::FilteredFill(brine_arrow::batch_sink& b, int64_t max)
{
    while (b.rows() < max && b.bytes() < brine_arrow::BATCH_BYTES) {
        m_bOutOfMemory = false;
        std::unique_ptr<OGRFeature> f(GetNextFeature());
        if (!f && m_bOutOfMemory)
            throw std::bad_alloc();  // the stream's own report
        if (!f)
            return m_iNext >= m_nFeatures;  // else the file no longer holds them all
        b.begin(f->GetFID());
        b.set_feature(f.get());
        b.end();
    }
    return true;
}

bool OGRBrineLayer::GetArrowStream(ArrowArrayStream* out_stream, CSLConstList papszOptions)
{
    // The layer's own stream: its records straight into batches, or under
    // a filter the features that pass it (GDAL's generic stream would
    // build batches of 65,536 features, whatever their size). Options
    // that it does not give (another geometry encoding, a time zone) are
    // GDAL's.
    brine_arrow::source* src = ArrowSource();
    if (m_poFilterGeom != nullptr || m_poAttrQuery != nullptr) {
        if (!m_filtered)
            m_filtered = std::make_unique<filtered_source>(this);
        src = m_filtered.get();
    }
    if (src && brine_arrow::make_stream(this, src, papszOptions, out_stream))
        return true;
    return OGRLayer::GetArrowStream(out_stream, papszOptions);
}
