// SPDX-License-Identifier: MIT
// GDAL vector drivers for RL90 ARCHIVE.FSH flash archives (RL90FSH) and
// Garmin ADM track files (ADMTrack). They are thin adapters: the files are
// read and decoded by the project's own readers (fshfunc, admfunc), with
// the same conversions as brinecast and keelread, and turned into features
// here. Nothing here ends the process: every failure is a CPLError.
//
// This header: what the two drivers share (ogrbrine_common.cpp). Above it
// stand the layers' Arrow stream (ogrbrine_arrow.h), the base layer
// (ogrbrinelayer.h), the drivers (ogr_rl90fsh.h, ogr_admtrack.h) and the
// plugin's entry (ogrbrine_register.cpp), each using only those below it.
#ifndef OGR_BRINE_H
#define OGR_BRINE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gdal_priv.h"
#include "ogrsf_frmts.h"

namespace brine_gdal {

// A stored text as UTF-8, through the programs' text mend (text_mend in
// xmltext.h: it ends at a zero byte; valid UTF-8 kept, other bytes read as
// Latin-1, forbidden controls as U+FFFD), without their 64-byte limit.
std::string utf8_text(const char* s, size_t n);

// Seconds since 1970-01-01T00:00:00Z into a DateTime field (UTC).
void set_utc_field(OGRFeature* f, int field, int64_t t);

// The drivers' manual, docs/GDAL.md, where it is installed: the path that
// `gdalinfo --format RL90FSH` shows as the help topic.
const char* help_topic();

// The bounds a server sets on what one upload may make: the features of
// any one layer (the MAX_FEATURES open option, else the BRINE_MAX_FEATURES
// configuration option) and the points of the whole file (MAX_POINTS, else
// BRINE_MAX_POINTS): its waypoints, route points and track points, the
// points that every layer's geometries are made of. UINT64_MAX where none
// is set.
struct bounds {
    uint64_t features = UINT64_MAX;
    uint64_t points = UINT64_MAX;
    bool any() const { return features != UINT64_MAX || points != UINT64_MAX; }
};
// Both bounds of an open. False, with a CPLError naming `path` and the
// value, when a value is not a whole number: the file is not opened.
bool open_bounds(GDALOpenInfo* oi, const char* path, bounds* b);
// True when a layer's `count` features are within `cap`; else false, with
// a CPLError that names the layer, and the file is not opened. A scan that
// stops as soon as a count passes the bound gives the FLOBs it counted in
// `flobs` (0: the whole file was counted).
bool within_max_features(const char* path, const char* layer, uint64_t count, uint64_t cap, int flobs = 0);
// The same for the points of the whole file.
bool within_max_points(const char* path, uint64_t count, uint64_t cap, int flobs = 0);

// The DEPTH_AS_Z open option: the point layers' depths as their points'
// Z (the default), or 2D points.
bool depth_as_z(GDALOpenInfo* oi);

// The open options of both drivers.
extern const char* const open_option_list;

// Why a driver declines a file, under CPL_DEBUG: `driver` as the debug
// category, the text as printf makes it. A client that asks again for the
// same file (ogrinfo asks for update first, then read-only) is not told
// the same reason again: a driver's line is left out when it is its last.
void debug_reason(const char* driver, const char* fmt, ...) CPL_PRINT_FUNC_FORMAT(2, 3);

// A dataset's capabilities: ODsCZGeometries where one of its layers has
// points with Z (the depth, unless DEPTH_AS_Z=NO), as GDAL's harness
// expects of a layer whose features are 3D; nothing else (read-only).
int dataset_capability(GDALDataset* ds, const char* cap);

// WGS84 with longitude, latitude axis order, shared by every layer.
OGRSpatialReference* wgs84_srs();

// A position that lies on the globe: latitude within ±90°, longitude
// within ±180°. The files' raw values reach beyond (an ADM latitude of
// 114°, an archive's easting of -2^31 at -180.0000000838°), and GDAL's
// writers refuse such a position ("Latitude 114.208335 is invalid" from
// GPX and KML): a point off the globe has a null geometry, its fields
// kept, with one warning for its layer.
inline bool on_globe(double lon, double lat)
{
    return lat >= -90 && lat <= 90 && lon >= -180 && lon <= 180;
}

// Grows an envelope by a point.
inline void envelope_add(OGREnvelope* e, bool* any, double lon, double lat)
{
  if (!*any) {
    e->MinX = e->MaxX = lon;
    e->MinY = e->MaxY = lat;
    *any = true;
    return;
  }
  e->Merge(lon, lat);
}

}  // namespace brine_gdal

#endif
