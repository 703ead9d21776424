// SPDX-License-Identifier: MIT
// ADMTrack: a Garmin ADM track file as one layer of track points, read by
// the project's ADM reader; the header summary is the dataset's metadata.
// The classes of the driver: the file as the layer reads it (adm_file) and
// the dataset in ogradmtrackdatasource.cpp, the layer in
// ogradmtracklayer.cpp, the driver (the header check, Identify, Open) in
// ogradmtrackdriver.cpp.
#ifndef OGR_ADMTRACK_H
#define OGR_ADMTRACK_H

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "admfunc.h"
#include "ogr_brine.h"
#include "ogrbrine_arrow.h"
#include "ogrbrinelayer.h"
#include "util.h"

namespace brine_adm {

// The file as the layer reads it: its header and tables held (the bytes
// before the end of the last of them: within the first 64 KiB), and the
// fields it reads (name, point count, first point's offset), not the whole
// header data area, which 4,096 descriptors of 65,535 bytes make 268 MB;
// the points read through GDAL's virtual file layer as they are asked
// for, a run of them at a time.
struct adm_file {
    VSILFILE* fp = nullptr;
    uint64_t size = 0;
    std::vector<uint8_t> head;
    std::vector<uint8_t> name;  // the name field's bytes
    adm_view_t v{};  // decoded from `head`, with the file's size and point count
    // The run of points read last.
    static constexpr uint32_t RUN = 4096;
    std::vector<uint8_t> run;
    uint32_t run_first = 0, run_cnt = 0;

    adm_file() = default;
    adm_file(const adm_file&) = delete;
    adm_file& operator=(const adm_file&) = delete;
    ~adm_file()
    {
        if (fp)
            VSIFCloseL(fp);
    }

    // The first `n` bytes of the file in `head` (fewer where it ends).
    void read_head(uint64_t n)
    {
        n = std::min(n, size);
        if (n <= head.size())
            return;
        const size_t had = head.size();
        head.resize(static_cast<size_t>(n));
        size_t got = VSIFSeekL(fp, had, SEEK_SET) == 0 ? VSIFReadL(head.data() + had, 1, head.size() - had, fp) : 0;
        head.resize(had + got);
    }

    // The `n` bytes at `at` (n at most 65535, within the file).
    std::vector<uint8_t> read_at(uint64_t at, size_t n)
    {
        std::vector<uint8_t> b(n);
        size_t got = n && VSIFSeekL(fp, at, SEEK_SET) == 0 ? VSIFReadL(b.data(), 1, n, fp) : 0;
        std::fill(b.begin() + static_cast<long>(got), b.end(), 0);  // the file was cut since its size was taken
        return b;
    }

    // Decodes the header part. The reader looks at the header, the header
    // table, and the fields the header table describes: the bytes up to
    // the end of that table (in the first 64 KiB, by the header check, or
    // to the end of the file) are all it needs for the first two, and it
    // finds in them what it would find in the whole file. The data
    // descriptor table, which nothing interprets and which may lie
    // anywhere in 4 GiB, is not read: only how many of its entries lie in
    // the file, for the report of what is left out. The fields are found
    // where adm_read finds them (adm_find_fields), against the whole
    // file's size, and only the one of each type that counts is read; the
    // points are counted as adm_read counts them (adm_points_read). False
    // when the file is too short for its header.
    bool open()
    {
        read_head(ADM_HEADER_SIZE);
        if (!adm_read(head.data(), head.size(), &v))
            return false;
        read_head(std::min<uint64_t>(v.th.start_hdr_tbl + uint64_t{ADM_DESCRIPTOR_SIZE} * v.th.hdr_tbl_entries, 65536));
        adm_read(head.data(), head.size(), &v);
        // The data table's entries that lie wholly in the file, as adm_read
        // counts them in the whole file (the view holds none of their
        // bytes: nothing here reads a data descriptor).
        const uint64_t dt = v.th.start_data_desc_tbl;
        v.data_tbl.in_file = static_cast<uint32_t>(
            std::min<uint64_t>(v.th.data_desc_tbl_entries, size > dt ? (size - dt) / ADM_DESCRIPTOR_SIZE : 0));
        // The fields where adm_read finds them, against the whole file.
        v.size = size;
        const adm_fields_t fl = adm_find_fields(&v);
        v.hlen = fl.hlen;
        v.fields_out = fl.out;
        v.name = nullptr;
        v.namelen = 0;
        if (fl.name.have) {
            name = read_at(fl.name.at, fl.name.size);
            name.push_back(0);  // a field of 0 bytes is a name too: empty
            v.name = name.data();
            v.namelen = fl.name.size;
        }
        v.numtp = 0;
        if (fl.count.have) {
            std::vector<uint8_t> b = read_at(fl.count.at, std::min<size_t>(fl.count.size, 8));
            v.numtp = static_cast<uint32_t>(decode_int(b.data(), static_cast<int>(b.size())));
        }
        v.have_dstart = fl.start.have;
        v.dstart = 0;
        if (fl.start.have) {
            std::vector<uint8_t> b = read_at(fl.start.at, std::min<size_t>(fl.start.size, 8));
            v.dstart = static_cast<uint32_t>(decode_int(b.data(), static_cast<int>(b.size())));
        }
        v.pt_cnt = adm_points_read(&v);
        return true;
    }

    // Point i (below v.pt_cnt); false when the file no longer holds it.
    bool point(uint32_t i, adm_track_point_t* tp)
    {
        if (i < run_first || i - run_first >= run_cnt) {
            run_first = i;
            run_cnt = std::min(RUN, v.pt_cnt - i);
            run.resize(size_t{run_cnt} * ADM_TRACK_POINT_SIZE);
            const uint64_t at = v.dstart + uint64_t{ADM_TRACK_POINT_SIZE} * i;
            size_t got = VSIFSeekL(fp, at, SEEK_SET) == 0 ? VSIFReadL(run.data(), 1, run.size(), fp) : 0;
            run_cnt = static_cast<uint32_t>(got / ADM_TRACK_POINT_SIZE);
            if (i - run_first >= run_cnt)
                return false;
        }
        // The run as a view of its own, its first point at offset 0.
        adm_view_t r = v;
        r.p = run.data();
        r.dstart = 0;
        *tp = adm_point(&r, i - run_first);
        return true;
    }
};

class OGRAdmTrackPointLayer final : public OGRBrineLayer,
                                    public OGRGetNextFeatureThroughRaw<OGRAdmTrackPointLayer>,
                                    brine_arrow::source
{
    DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(OGRAdmTrackPointLayer)
    std::shared_ptr<adm_file> m_f;
    std::string m_name;  // the header's track name
    bool m_depth_z;      // the DEPTH_AS_Z open option
    struct {
        int track_fid, track_seg_id, track_seg_point_id, track_name, time, depth_m, water_temp_c;
        int ele = -1;  // with DEPTH_AS_Z
    } m_fl;

    // A point's values into a feature or an Arrow batch (brine_arrow).
    template <class Sink>
    void Fill(Sink& s, GIntBig fid, const adm_track_point_t& tp);
    OGRFeature* Build(GIntBig fid);

    brine_arrow::source* ArrowSource() override { return this; }
    bool ArrowFill(brine_arrow::batch_sink& b, int64_t max) override;

  public:
    OGRAdmTrackPointLayer(std::shared_ptr<adm_file> f, bool depth_z);
    // The points whose position lies off the globe (null geometries).
    uint32_t m_off_globe = 0;
    void ResetReading() override { m_iNext = 0; }
    // A point that the file no longer holds ends the reading short of the
    // count (which the Arrow stream reports as an error).
    OGRFeature* GetNextRawFeature()
    {
        OGRFeature* f = m_iNext < m_nFeatures ? Build(m_iNext) : nullptr;
        if (f)
            m_iNext++;
        return f;
    }
    OGRFeature* GetFeature(GIntBig fid) override { return fid >= 0 && fid < m_nFeatures ? Build(fid) : nullptr; }
};

class OGRAdmDataSource final : public GDALDataset
{
    std::unique_ptr<OGRAdmTrackPointLayer> m_layer;

    // What a file cut short leaves out, one warning for each part, as
    // keelread reports it.
    static void ReportLeftOut(const char* path, const adm_view_t& v);

  public:
    bool Open(GDALOpenInfo* oi);
    int GetLayerCount() override { return 1; }
    OGRLayer* GetLayer(int i) override { return i == 0 ? m_layer.get() : nullptr; }
    int TestCapability(const char* cap) override { return brine_gdal::dataset_capability(this, cap); }
};

}  // namespace brine_adm

#endif
