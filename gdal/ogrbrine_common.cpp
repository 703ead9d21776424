// SPDX-License-Identifier: MIT
// What the two drivers share: the bound on features, text and time
// fields, and the spatial reference. The base layer is in
// ogrbrinelayer.cpp, the plugin's entry in ogrbrine_register.cpp.
#include "ogr_brine.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

#include "cpl_vsi.h"
#include "xmltext.h"

namespace brine_gdal {

std::string utf8_text(const char* src, size_t n)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
    std::string t;
    uint32_t cp;
    for (size_t i = 0, k; i < n && (k = static_cast<size_t>(text_mend(s + i, n - i, &cp))) != 0; i += k) {
        if (cp) {
            char u[4];
            t.append(u, static_cast<size_t>(put_mended_utf8(u, cp) - u));
        } else {
            t.append(src + i, k);
        }
    }
    return t;
}

void set_utc_field(OGRFeature* f, int field, int64_t t)
{
    time_t tt = static_cast<time_t>(t);
    struct tm tm;
    if (!gmtime_r(&tt, &tm))
        return;  // stays null
    f->SetField(field, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                static_cast<float>(tm.tm_sec), 100);
}

const char* help_topic()
{
    // Where `cmake --install` put it, else where Debian's package puts it,
    // else (a plugin in a build tree) the source's.
    static const char* topic = [] {
        VSIStatBufL st;
        for (const char* path : {BRINE_GDAL_DOC, "/usr/share/doc/brinecast/GDAL.md", BRINE_GDAL_SOURCE_DOC})
            if (VSIStatL(path, &st) == 0)
                return path;
        return BRINE_GDAL_DOC;
    }();
    return topic;
}

const char* const open_option_list =
    "<OpenOptionList>"
    "<Option name='MAX_FEATURES' type='integer' description='Refuse a file that would give more features than "
    "this in one of its layers (a bound for servers that open uploads); default: the BRINE_MAX_FEATURES "
    "configuration option, else no bound'/>"
    "<Option name='MAX_POINTS' type='integer' description='Refuse a file whose waypoints, route points and track "
    "points (what the geometries of every layer are made of) are more than this in all (a bound for servers that open "
    "uploads); default: the BRINE_MAX_POINTS configuration option, else no bound'/>"
    "<Option name='DEPTH_AS_Z' type='boolean' default='YES' description='The point layers carry the depth as "
    "the Z of the points, negative below the surface (the GPX elevation); NO: 2D points'/>"
    "</OpenOptionList>";

bool depth_as_z(GDALOpenInfo* oi)
{
    return CPLFetchBool(oi->papszOpenOptions, "DEPTH_AS_Z", true);
}

namespace {

// One bound: the open option when it is given, even empty; else the
// configuration option, where empty is not set, as in a shell.
bool bound_option(GDALOpenInfo* oi, const char* path, const char* option, const char* config, const char* what,
                  uint64_t* cap)
{
    const char* v = CSLFetchNameValue(oi->papszOpenOptions, option);
    *cap = UINT64_MAX;
    if (!v) {
        option = config;
        v = CPLGetConfigOption(option, nullptr);
        if (!v || !*v)
            return true;
    }
    // Decimal digits only: strtoull would take "abc" for 0 (every file
    // refused), "-1" for no bound and "1e9" for 1, none of which the
    // server meant.
    uint64_t n = 0;
    bool whole = *v != '\0';
    for (const char* p = v; whole && *p; p++) {
        const unsigned d = static_cast<unsigned char>(*p) - '0';
        whole = d <= 9 && n <= (UINT64_MAX - d) / 10;
        n = n * 10 + d;
    }
    if (!whole) {
        CPLError(CE_Failure, CPLE_IllegalArg,
                 "%s: %s=%s is not a whole number of %s (decimal digits, at most %llu); not opened", path, option, v,
                 what, static_cast<unsigned long long>(UINT64_MAX));
        return false;
    }
    *cap = n;
    return true;
}

std::string in_flobs(int flobs)
{
    return flobs == 0 ? "" : flobs == 1 ? " in its first FLOB" : CPLSPrintf(" in its first %d FLOBs", flobs);
}

}  // namespace

bool open_bounds(GDALOpenInfo* oi, const char* path, bounds* b)
{
    return bound_option(oi, path, "MAX_FEATURES", "BRINE_MAX_FEATURES", "features", &b->features) &&
           bound_option(oi, path, "MAX_POINTS", "BRINE_MAX_POINTS", "points", &b->points);
}

bool within_max_features(const char* path, const char* layer, uint64_t count, uint64_t cap, int flobs)
{
    if (count <= cap)
        return true;
    CPLError(CE_Failure, CPLE_AppDefined, "%s: layer %s has %llu features%s, more than MAX_FEATURES=%llu allows; not opened",
             path, layer, static_cast<unsigned long long>(count), in_flobs(flobs).c_str(),
             static_cast<unsigned long long>(cap));
    return false;
}

bool within_max_points(const char* path, uint64_t count, uint64_t cap, int flobs)
{
    if (count <= cap)
        return true;
    CPLError(CE_Failure, CPLE_AppDefined, "%s: %llu points%s, more than MAX_POINTS=%llu allows; not opened", path,
             static_cast<unsigned long long>(count), in_flobs(flobs).c_str(), static_cast<unsigned long long>(cap));
    return false;
}

void debug_reason(const char* driver, const char* fmt, ...)
{
    // CPLDebug prints nothing without CPL_DEBUG (ON, or a category): a
    // reason not printed is not remembered either.
    const char* debug = CPLGetConfigOption("CPL_DEBUG", nullptr);
    if (!debug || EQUAL(debug, "OFF") || EQUAL(debug, "NO") || EQUAL(debug, "FALSE") || EQUAL(debug, "0"))
        return;
    va_list ap;
    va_start(ap, fmt);
    std::string line = CPLString().vPrintf(fmt, ap);
    va_end(ap);
    static std::mutex m;
    static std::map<std::string, std::string> last;
    {
        std::lock_guard<std::mutex> lock(m);
        std::string& was = last[driver];
        if (was == line)
            return;
        was = line;
    }
    CPLDebug(driver, "%s", line.c_str());
}

int dataset_capability(GDALDataset* ds, const char* cap)
{
    if (!EQUAL(cap, ODsCZGeometries))
        return FALSE;
    for (int i = 0; i < ds->GetLayerCount(); i++)
        if (ds->GetLayer(i)->TestCapability(OLCZGeometries))
            return TRUE;
    return FALSE;
}

OGRSpatialReference* wgs84_srs()
{
    static OGRSpatialReference* srs = [] {
        auto* s = new OGRSpatialReference();
        s->SetWellKnownGeogCS("WGS84");
        s->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        return s;
    }();
    return srs;
}

}  // namespace brine_gdal
