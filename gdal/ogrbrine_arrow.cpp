// SPDX-License-Identifier: MIT
// The point layers' native Arrow stream: record batches, their schema and
// the stream that hands them out (Arrow C data and stream interfaces).
#include "ogrbrine_arrow.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "cpl_time.h"
#include "ogr_brine.h"

namespace brine_arrow {

void feature_sink::set_time(int k, int64_t t) { brine_gdal::set_utc_field(f, k, t); }

void feature_sink::set_point(double lon, double lat)
{
    auto* p = new OGRPoint(lon, lat);
    p->assignSpatialReference(brine_gdal::wgs84_srs());
    f->SetGeometryDirectly(p);
}

void feature_sink::set_point(double lon, double lat, double z)
{
    auto* p = new OGRPoint(lon, lat, z);
    p->assignSpatialReference(brine_gdal::wgs84_srs());
    f->SetGeometryDirectly(p);
}

namespace {

char kind_of(const OGRFieldDefn* fd)
{
    switch (fd->GetType()) {
    case OFTInteger:
        return 'i';
    case OFTInteger64:
        return 'l';
    case OFTReal:
        return 'g';
    case OFTDateTime:
        return 't';
    default:
        return 'u';
    }
}

size_t width_of(char kind)
{
    switch (kind) {
    case 'i':
        return 4;
    case 'l':
    case 'g':
    case 't':
        return 8;
    default:
        return 0;  // variable: offsets and bytes
    }
}

const char* format_of(char kind)
{
    switch (kind) {
    case 'i':
        return "i";
    case 'l':
        return "l";
    case 'g':
        return "g";
    case 't':
        return "tsm:";  // milliseconds, as GDAL gives a DateTime field
    case 'z':
        return "z";
    default:
        return "u";
    }
}

}  // namespace

batch_sink::batch_sink(OGRFeatureDefn* defn, bool with_fid, int64_t capacity, std::shared_ptr<buffer_pool> pool)
    : m_fid(with_fid), m_pool(std::move(pool))
{
    m_cols.push_back(column('l'));
    for (int k = 0; k < defn->GetFieldCount(); k++)
        m_cols.push_back(column(kind_of(defn->GetFieldDefn(k))));
    m_cols.push_back(column('z'));
    // A released batch's buffers of the same kind, emptied: their bytes
    // are all written again before they are read.
    if (m_pool) {
        std::lock_guard<std::mutex> hold(m_pool->lock);
        for (column& c : m_cols)
            for (size_t k = m_pool->spare.size(); k-- > 0;)
                if (m_pool->spare[k].kind == c.kind) {
                    c = std::move(m_pool->spare[k]);
                    m_pool->spare.erase(m_pool->spare.begin() + static_cast<std::ptrdiff_t>(k));
                    c.rows = c.nulls = 0;
                    c.valid.clear();
                    c.offsets.clear();
                    break;
                }
    }
    // Room for a batch of GDAL's default size at once; a larger one grows.
    size_t room = static_cast<size_t>(std::min<int64_t>(capacity, 65536));
    for (column& c : m_cols) {
        size_t w = width_of(c.kind);
        c.values.resize(std::max(c.values.size(), room * (w ? w : c.kind == 'z' ? 29 : 16)));
        if (!w) {
            c.offsets.reserve(room + 1);
            c.offsets.push_back(0);
        }
    }
}

void batch_sink::null(column& c, size_t width)
{
    // The bitmap is made at the first null, all valid: room for a batch of
    // GDAL's default size, grown as needed.
    size_t r = static_cast<size_t>(c.rows);
    if (c.valid.empty())
        c.valid.assign(r / 8 + 8193, 0xff);
    if (c.valid.size() <= r / 8)
        c.valid.resize(2 * (r / 8 + 1), 0xff);
    c.valid[r / 8] &= static_cast<uint8_t>(~(1u << (r % 8)));
    c.nulls++;
    if (width) {
        size_t at = r * width;
        if (c.values.size() < at + width)
            c.values.resize(2 * (at + width));
        std::memset(c.values.data() + at, 0, width);
        c.rows++;
    } else {
        c.offsets.push_back(c.offsets.back());
        c.rows++;
    }
}

void batch_sink::begin(int64_t fid)
{
    if (m_fid)
        put(m_cols[0], &fid, sizeof fid);
}

void batch_sink::set_time(int k, int64_t t)
{
    // Null where the feature's field is null: a time gmtime cannot break
    // down.
    time_t tt = static_cast<time_t>(t);
    struct tm tm;
    if (!gmtime_r(&tt, &tm))
        return;
    int64_t ms = t * 1000;
    put(m_cols[static_cast<size_t>(k) + 1], &ms, sizeof ms);
}

void batch_sink::set_point(double lon, double lat)
{
    // WKB of a 2D point, little-endian: order byte, type 1, X, Y.
    uint8_t wkb[21] = {1, 1, 0, 0, 0};
    std::memcpy(wkb + 5, &lon, 8);
    std::memcpy(wkb + 13, &lat, 8);
    put_var(m_cols.back(), wkb, sizeof wkb);
}

void batch_sink::set_point(double lon, double lat, double z)
{
    // ISO WKB of a point with Z, as GDAL's generic stream writes it:
    // order byte, type 1001, X, Y, Z.
    uint8_t wkb[29] = {1, 0xe9, 0x03, 0, 0};
    std::memcpy(wkb + 5, &lon, 8);
    std::memcpy(wkb + 13, &lat, 8);
    std::memcpy(wkb + 21, &z, 8);
    put_var(m_cols.back(), wkb, sizeof wkb);
}

void batch_sink::set_geometry(OGRGeometry* g)
{
    // ISO WKB, as GDAL's generic stream writes a geometry.
    std::unique_ptr<OGRGeometry> held(g);
    const size_t n = g->WkbSize();
    column& c = m_cols.back();
    const size_t at = static_cast<size_t>(c.offsets.back());
    if (n > static_cast<size_t>(INT32_MAX) - at)
        throw std::bad_alloc();  // past what 32-bit offsets address
    if (c.values.size() < at + n)
        c.values.resize(2 * (at + n));
    g->exportToWkb(wkbNDR, c.values.data() + at, wkbVariantIso);
    c.offsets.push_back(static_cast<int32_t>(at + n));
    c.rows++;
    m_bytes += n + sizeof(int32_t);
}

void batch_sink::set_feature(OGRFeature* f)
{
    OGRFeatureDefn* defn = f->GetDefnRef();
    for (int k = 0; k < defn->GetFieldCount(); k++) {
        if (!f->IsFieldSetAndNotNull(k))
            continue;
        switch (defn->GetFieldDefn(k)->GetType()) {
        case OFTInteger:
            set_int(k, f->GetFieldAsInteger(k));
            break;
        case OFTInteger64:
            set_int64(k, f->GetFieldAsInteger64(k));
            break;
        case OFTReal:
            set_real(k, f->GetFieldAsDouble(k));
            break;
        case OFTDateTime: {
            int y, mo, d, h, mi, tz;
            float s;
            f->GetFieldAsDateTime(k, &y, &mo, &d, &h, &mi, &s, &tz);
            struct tm tm {};
            tm.tm_year = y - 1900;
            tm.tm_mon = mo - 1;
            tm.tm_mday = d;
            tm.tm_hour = h;
            tm.tm_min = mi;
            tm.tm_sec = static_cast<int>(s);
            set_time(k, CPLYMDHMSToUnixTime(&tm));
            break;
        }
        default:
            set_text(k, f->GetFieldAsString(k));
        }
    }
    if (OGRGeometry* g = f->StealGeometry())
        set_geometry(g);
}

void batch_sink::end()
{
    for (size_t k = 1; k < m_cols.size(); k++)
        if (m_cols[k].rows == m_rows)
            null(m_cols[k], width_of(m_cols[k].kind));
    m_rows++;
}

namespace {

struct child_data {
    child_data(column&& c, std::shared_ptr<buffer_pool> p) : col(std::move(c)), pool(std::move(p)) {}
    column col;
    std::shared_ptr<buffer_pool> pool;
    const void* buffers[3] = {nullptr, nullptr, nullptr};
};

void release_child(ArrowArray* a)
{
    auto* d = static_cast<child_data*>(a->private_data);
    if (d->pool) {
        // Kept for the stream's next batch: a column of each kind, a few
        // batches' worth at most.
        std::lock_guard<std::mutex> hold(d->pool->lock);
        if (d->pool->spare.size() < 24)
            d->pool->spare.push_back(std::move(d->col));
    }
    delete d;
    a->release = nullptr;
}

// The struct array's own part; its children, unless a consumer took and
// released one already.
struct parent_data {
    std::vector<ArrowArray*> children;
    const void* buffers[1] = {nullptr};
    ~parent_data()
    {
        for (ArrowArray* c : children) {
            if (c->release)
                c->release(c);
            delete c;
        }
    }
};

void release_parent(ArrowArray* a)
{
    delete static_cast<parent_data*>(a->private_data);
    a->release = nullptr;
}

}  // namespace

void batch_sink::release_into(ArrowArray* out)
{
    auto d = std::make_unique<parent_data>();
    d->children.reserve(m_cols.size());  // no allocation between a child and its place
    for (size_t k = m_fid ? 0 : 1; k < m_cols.size(); k++) {
        auto cd = std::make_unique<child_data>(std::move(m_cols[k]), m_pool);
        column& c = cd->col;
        auto* a = new ArrowArray{};
        a->length = c.rows;
        a->null_count = c.nulls;
        a->buffers = cd->buffers;
        cd->buffers[0] = c.nulls ? c.valid.data() : nullptr;
        if (width_of(c.kind)) {
            a->n_buffers = 2;
            cd->buffers[1] = c.values.data();
        } else {
            a->n_buffers = 3;
            cd->buffers[1] = c.offsets.data();
            cd->buffers[2] = c.values.data();
        }
        a->release = release_child;
        a->private_data = cd.release();
        d->children.push_back(a);
    }
    *out = ArrowArray{};
    out->length = m_rows;
    out->n_buffers = 1;
    out->buffers = d->buffers;
    out->n_children = static_cast<int64_t>(d->children.size());
    out->children = d->children.data();
    out->release = release_parent;
    out->private_data = d.release();
    m_cols.clear();
    m_rows = 0;
}

namespace {

struct schema_data {
    std::string name;
    std::vector<ArrowSchema*> children;
    std::string metadata;
};

// Arrow's metadata encoding of one key and value: the count of pairs, then
// each string's 32-bit length and bytes.
std::string metadata_of(const char* key, const char* value)
{
    std::string m;
    auto add = [&m](int32_t n) { m.append(reinterpret_cast<const char*>(&n), 4); };
    add(1);
    add(static_cast<int32_t>(std::strlen(key)));
    m += key;
    add(static_cast<int32_t>(std::strlen(value)));
    m += value;
    return m;
}

void release_schema(ArrowSchema* s)
{
    auto* d = static_cast<schema_data*>(s->private_data);
    for (ArrowSchema* c : d->children) {
        if (c->release)
            c->release(c);
        delete c;
    }
    delete d;
    s->release = nullptr;
}

ArrowSchema* child_schema(const char* name, const char* format, bool nullable, std::string metadata = {})
{
    auto* d = new schema_data{name, {}, std::move(metadata)};
    auto* s = new ArrowSchema{};
    s->format = format;
    s->name = d->name.c_str();
    s->metadata = d->metadata.empty() ? nullptr : d->metadata.data();
    s->flags = nullable ? ARROW_FLAG_NULLABLE : 0;
    s->release = release_schema;
    s->private_data = d;
    return s;
}

}  // namespace

void layer_schema(OGRFeatureDefn* defn, bool with_fid, ArrowSchema* out)
{
    auto* d = new schema_data{};
    if (with_fid)
        d->children.push_back(child_schema("OGC_FID", "l", false));
    for (int k = 0; k < defn->GetFieldCount(); k++)
        d->children.push_back(
            child_schema(defn->GetFieldDefn(k)->GetNameRef(), format_of(kind_of(defn->GetFieldDefn(k))), true));
    d->children.push_back(child_schema("wkb_geometry", "z", true, metadata_of("ARROW:extension:name", "ogc.wkb")));
    *out = ArrowSchema{};
    out->format = "+s";
    out->name = "";
    out->n_children = static_cast<int64_t>(d->children.size());
    out->children = d->children.data();
    out->release = release_schema;
    out->private_data = d;
}

namespace {

struct stream_data {
    OGRLayer* layer;
    source* src;
    bool fid;
    int64_t batch;
    std::string error;
    bool failed = false;  // a failure ends the stream: every later call fails too
    std::shared_ptr<buffer_pool> pool = std::make_shared<buffer_pool>();
};

int stream_schema(ArrowArrayStream* s, ArrowSchema* out)
{
    auto* d = static_cast<stream_data*>(s->private_data);
    try {
        layer_schema(d->layer->GetLayerDefn(), d->fid, out);
        return 0;
    } catch (const std::bad_alloc&) {
        d->error = "out of memory";
        return ENOMEM;
    }
}

int stream_next(ArrowArrayStream* s, ArrowArray* out)
{
    auto* d = static_cast<stream_data*>(s->private_data);
    if (d->failed)
        return d->error == "out of memory" ? ENOMEM : EIO;
    try {
        batch_sink b(d->layer->GetLayerDefn(), d->fid, d->batch, d->pool);
        if (!d->src->ArrowFill(b, d->batch)) {
            // Never a short stream that passes for the whole layer.
            d->failed = true;
            d->error = std::string(d->layer->GetName()) + ": the file no longer holds all the records it held when "
                       "it was opened; the stream ends with an error";
            CPLError(CE_Failure, CPLE_FileIO, "%s", d->error.c_str());
            return EIO;
        }
        if (b.rows() == 0) {
            *out = ArrowArray{};  // the end: no release
            return 0;
        }
        b.release_into(out);
        return 0;
    } catch (const std::bad_alloc&) {
        d->failed = true;
        d->error = "out of memory";
        CPLError(CE_Failure, CPLE_OutOfMemory, "%s: out of memory in the Arrow stream", d->layer->GetName());
        return ENOMEM;
    }
}

const char* stream_error(ArrowArrayStream* s)
{
    auto* d = static_cast<stream_data*>(s->private_data);
    return d->error.empty() ? nullptr : d->error.c_str();
}

void stream_release(ArrowArrayStream* s)
{
    delete static_cast<stream_data*>(s->private_data);
    s->release = nullptr;
}

}  // namespace

bool make_stream(OGRLayer* layer, source* src, CSLConstList options, ArrowArrayStream* out)
{
    // GDAL's generic options: the FID column and the batch size, and the
    // one of GDAL's Python (masked arrays), which the stream passes on. Any
    // other (a geometry encoding but WKB, a time zone) is left to GDAL.
    bool fid = true;
    int64_t batch = 65536;
    for (CSLConstList o = options; o && *o; o++) {
        char* key = nullptr;
        const char* value = CPLParseNameValue(*o, &key);
        std::string k = key ? key : "";
        CPLFree(key);
        if (!value)
            return false;
        if (EQUAL(k.c_str(), "INCLUDE_FID"))
            fid = CPLTestBool(value);
        else if (EQUAL(k.c_str(), "MAX_FEATURES_IN_BATCH"))
            // At most 2 Mi records: a text column's 32-bit offsets hold
            // 2 Mi texts of 255 stored bytes, each up to 3 bytes in UTF-8.
            batch = std::max<int64_t>(1, std::min<int64_t>(CPLAtoGIntBig(value), int64_t{1} << 21));
        else if (!(EQUAL(k.c_str(), "GEOMETRY_ENCODING") && EQUAL(value, "WKB")) &&
                 !EQUAL(k.c_str(), "USE_MASKED_ARRAYS"))
            return false;
    }
    layer->ResetReading();
    *out = ArrowArrayStream{};
    out->get_schema = stream_schema;
    out->get_next = stream_next;
    out->get_last_error = stream_error;
    out->release = stream_release;
    out->private_data = new stream_data{layer, src, fid, batch, {}};
    return true;
}

}  // namespace brine_arrow
