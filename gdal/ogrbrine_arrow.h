// SPDX-License-Identifier: MIT
// The point layers' native Arrow stream (GDAL's OGR_L_GetArrowStream, what
// pyogrio reads with use_arrow=True): record batches built straight from
// the decoded records, column by column, instead of GDAL's generic path,
// which builds an OGRFeature per record first.
//
// A layer fills each record through a sink, and the same code fills its
// OGRFeature through the feature sink: the columns hold the features'
// values by construction. The columns and their order are GDAL's generic
// ones: the FID (int64, "OGC_FID"), one per field (int32, int64, double,
// UTF-8, timestamp in milliseconds), the geometry as WKB ("wkb_geometry").
#ifndef OGRBRINE_ARROW_H
#define OGRBRINE_ARROW_H

#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ogr_brine.h"
#include "ogr_recordbatch.h"

namespace brine_arrow {

// A feature's values into an OGRFeature. Each setter's field is left null
// by not calling it.
struct feature_sink {
    OGRFeature* f;
    void set_int(int k, int v) { f->SetField(k, v); }
    void set_real(int k, double v) { f->SetField(k, v); }
    void set_text(int k, const std::string& s) { f->SetField(k, s.c_str()); }
    void set_text(int k, const char* s) { f->SetField(k, s); }
    void set_time(int k, int64_t t);  // seconds since 1970-01-01T00:00:00Z
    void set_point(double lon, double lat);
    void set_point(double lon, double lat, double z);  // a point with its Z
    void set_geometry(OGRGeometry* g) { f->SetGeometryDirectly(g); }  // a line: the feature takes it
};

// One column of a record batch being built.
struct column {
    explicit column(char k) : kind(k) {}
    char kind;  // 'i' int32, 'l' int64, 'g' double, 'u' UTF-8, 't' time, 'z' WKB
    int64_t rows = 0;
    int64_t nulls = 0;
    std::vector<uint8_t> valid;     // validity bitmap, made at the first null
    std::vector<uint8_t> values;    // fixed-width values, or the bytes of 'u' and 'z'
    std::vector<int32_t> offsets;   // 'u' and 'z': rows + 1
};

// The buffers of released batches, for the next batches of a stream: a
// reader that releases each batch before it asks for the next (as GDAL's
// Python and pyarrow do) reuses warm memory instead of fresh pages.
struct buffer_pool {
    std::mutex lock;
    std::vector<column> spare;
};

// The values of one batch's records into Arrow columns; the same setters
// as feature_sink, with the record's FID and the end of each record.
class batch_sink
{
  public:
    batch_sink(OGRFeatureDefn* defn, bool with_fid, int64_t capacity, std::shared_ptr<buffer_pool> pool);
    void begin(int64_t fid);
    void set_int(int k, int v) { put(m_cols[k + 1], &v, sizeof v); }
    void set_int64(int k, int64_t v) { put(m_cols[k + 1], &v, sizeof v); }
    void set_real(int k, double v) { put(m_cols[k + 1], &v, sizeof v); }
    void set_text(int k, const std::string& s) { put_var(m_cols[k + 1], s.data(), s.size()); }
    void set_text(int k, const char* s) { put_var(m_cols[k + 1], s, std::strlen(s)); }
    void set_time(int k, int64_t t);
    // A feature's values, as they are: the stream of a filtered layer.
    void set_feature(OGRFeature* f);
    void set_point(double lon, double lat);
    void set_point(double lon, double lat, double z);
    // A line: its WKB, and the sink deletes it.
    void set_geometry(OGRGeometry* g);
    void end();  // fields not set in the record are null
    int64_t rows() const { return m_rows; }
    // The bytes of the batch's values so far.
    size_t bytes() const { return m_bytes; }
    // The batch as a struct array; the sink is empty after.
    void release_into(ArrowArray* out);

  private:
    std::vector<column> m_cols;  // FID, the fields, the geometry
    bool m_fid;
    std::shared_ptr<buffer_pool> m_pool;
    int64_t m_rows = 0;
    size_t m_bytes = 0;
    // A value of n bytes; a value of a variable column. Called for every
    // field of every record: kept inline.
    void put(column& c, const void* v, size_t n)
    {
        size_t at = static_cast<size_t>(c.rows) * n;
        if (c.values.size() < at + n)
            c.values.resize(2 * (at + n));
        std::memcpy(c.values.data() + at, v, n);
        c.rows++;
        m_bytes += n;
    }
    void put_var(column& c, const void* v, size_t n)
    {
        size_t at = static_cast<size_t>(c.offsets.back());
        if (c.values.size() < at + n)
            c.values.resize(2 * (at + n));
        if (n)
            std::memcpy(c.values.data() + at, v, n);
        c.offsets.push_back(static_cast<int32_t>(at + n));
        c.rows++;
        m_bytes += n + sizeof(int32_t);
    }
    void null(column& c, size_t width);
};

// A stored text (ending at its first zero byte) as UTF-8 into a sink; an
// empty text leaves the field null, as GDAL's GPX driver gives an empty
// element.
template <class Sink>
void set_stored_text(Sink& s, int k, const char* p, size_t n)
{
    if (n && p[0])
        s.set_text(k, brine_gdal::utf8_text(p, n));
}

// The schema of the stream of a layer: GDAL's generic one.
void layer_schema(OGRFeatureDefn* defn, bool with_fid, ArrowSchema* out);

// A batch is cut once its values pass this many bytes (or at the batch
// size the consumer asks for, 65,536 records by default): a track's line
// holds up to 1.2 million points, 19 MB of WKB, and a batch of 65,536 such
// tracks would not fit any memory. A batch holds at least one record.
constexpr size_t BATCH_BYTES = size_t{32} << 20;

// What a layer with a native stream provides: its records, from its own
// sequential cursor (reset when the stream starts, as GDAL's generic
// stream resets it), into a batch.
class source
{
  public:
    virtual ~source() = default;
    // Adds up to `max` records to the batch, fewer only at the end or when
    // the batch's bytes pass BATCH_BYTES. False when the records end
    // before the count the open found: the file no longer holds them.
    virtual bool ArrowFill(batch_sink& b, int64_t max) = 0;
};

// The stream of `layer`'s records from `src`, or false when the options
// ask for what the native stream does not give (then GDAL's generic one is
// to be used).
bool make_stream(OGRLayer* layer, source* src, CSLConstList options, ArrowArrayStream* out);

}  // namespace brine_arrow

#endif
