// SPDX-License-Identifier: MIT
// The base layer of the two drivers (ogrbrinelayer.cpp).
#ifndef OGRBRINELAYER_H
#define OGRBRINELAYER_H

#include <cstdint>
#include <memory>

#include "ogr_brine.h"
#include "ogr_recordbatch.h"
#include "ogrbrine_arrow.h"
#include "ogrsf_frmts.h"

// What every layer of the two drivers shares: its definition, the feature
// count and extent known at open, and reading through GetNextRawFeature(),
// so that GDAL's generic spatial and attribute filters apply.
class OGRBrineLayer : public OGRLayer
{
  protected:
    OGRFeatureDefn* m_poFeatureDefn;
    GIntBig m_nFeatures = 0;
    OGREnvelope m_sExtent;
    bool m_bHaveExtent = false;
    GIntBig m_iNext = 0;

    OGRBrineLayer(const char* name, OGRwkbGeometryType type);
    // The index of the field added, which the layer keeps by its name.
    int AddField(const char* name, OGRFieldType type);
    // The native Arrow stream's records (point layers); null: GDAL's
    // generic stream, built on the features.
    virtual brine_arrow::source* ArrowSource() { return nullptr; }
    // Called before the extent is given: a layer whose extent the open
    // could not know finds it here.
    virtual void PrepareExtent() {}
    // A feature that memory does not hold (a track's line holds up to 1.2
    // million points) ends the reading with an error, never the host: no
    // exception leaves the driver.
    bool m_bOutOfMemory = false;
    OGRFeature* OutOfMemory();

  public:
    ~OGRBrineLayer() override;
    OGRFeatureDefn* GetLayerDefn() override { return m_poFeatureDefn; }
    int TestCapability(const char* cap) override;
    GIntBig GetFeatureCount(int bForce) override;
    bool GetArrowStream(ArrowArrayStream* out_stream, CSLConstList papszOptions) override;
    // The extent known at open, or found when first asked (PrepareExtent).
    // GDAL 3.11 (RFC 107) lets a driver override
    // IGetExtent only, called by GetExtent for a valid geometry field;
    // before, GetExtent itself, in two forms.
#if GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 11, 0)
    OGRErr IGetExtent(int iGeomField, OGREnvelope* psExtent, bool bForce) override;
#else
    OGRErr GetExtent(OGREnvelope* psExtent, int bForce) override { return GetExtent(0, psExtent, bForce); }
    OGRErr GetExtent(int iGeomField, OGREnvelope* psExtent, int bForce) override
    {
        return iGeomField == 0 ? KnownExtent(psExtent) : OGRLayer::GetExtent(iGeomField, psExtent, bForce);
    }
#endif

  private:
    OGRErr KnownExtent(OGREnvelope* psExtent);
    // The stream under a spatial or attribute filter: the features that
    // pass it, in batches cut as the native stream cuts them.
    struct filtered_source;
    friend struct filtered_source;
    std::unique_ptr<filtered_source> m_filtered;
    bool FilteredFill(brine_arrow::batch_sink& b, int64_t max);
};

#endif
