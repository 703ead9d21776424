// SPDX-License-Identifier: MIT
// Reader of Garmin ADM track files: the records of the file and the
// decoded view of a file's bytes in memory that keelread's writers print.
// All fields are little-endian and packed; they are loaded one by one from
// the bytes, never by casting the buffer to these structures.
//
// Offsets, counts and sizes in the file are untrusted: the view holds what
// lies in the file, and says what was left out and why. Nothing outside
// the file's bytes is ever read.
#ifndef ADMFUNC_H
#define ADMFUNC_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int ADM_HEADER_SIZE = 45;
constexpr int ADM_DESCRIPTOR_SIZE = 4;
constexpr int ADM_TRACK_POINT_SIZE = 21;

// Header descriptor field types that are interpreted.
constexpr uint8_t ADM_FIELD_NAME = 0x2c;        // track name, `size` bytes of text
constexpr uint8_t ADM_FIELD_POINT_COUNT = 0x2d; // number of track points
constexpr uint8_t ADM_FIELD_POINT_START = 0x30; // file offset of the first point

// Seconds from 1970-01-01 to the ADM epoch 1989-12-31T00:00:00Z.
constexpr int64_t ADM_EPOCH = 631065600;
// Stored depth and temperature that mean "no value".
constexpr int32_t ADM_NO_VALUE = 0x69045951;
// Raw units of a degree of latitude or longitude (2^31 / 180).
constexpr double ADM_DEG = 11930463.0783;

// File header at offset 0 (45 bytes).
struct adm_trk_header_t {
  uint16_t hl;                     //  0
  uint32_t len;                    //  2
  int32_t a;                       //  6
  uint8_t b;                       // 10
  int32_t c;                       // 11
  int16_t d;                       // 15
  uint32_t len1;                   // 17
  uint32_t start_hdr_tbl;          // 21: offset of the header descriptor table
  uint32_t hdr_tbl_entries;        // 25
  uint32_t start_data_desc_tbl;    // 29: offset of the data descriptor table
  uint32_t data_desc_tbl_entries;  // 33
  uint32_t start_hdr;              // 37: offset of the header data area
  uint32_t e;                      // 41
};

// Descriptor table entry (4 bytes).
struct adm_descriptor_t {
  uint8_t type;
  uint8_t a;
  uint16_t size;  // bytes of the field in the header data area
};

// Track point (21 bytes), stored back to back from the first one.
struct adm_track_point_t {
  int32_t lat;        //  0: degrees = lat / 11930463.0783
  int32_t lon;        //  4: degrees = lon / 11930463.0783
  int32_t timestamp;  //  8: seconds since 1989-12-31T00:00:00Z
  int32_t depth;      // 12: raw depth, 0x69045951 = none
  uint8_t d;          // 16
  int32_t tempr;      // 17: raw temperature, 0x69045951 = none
};

// A descriptor table as the header gives it, and how much of it is there.
struct adm_table_t {
  uint32_t start;    // file offset
  uint32_t entries;  // entries announced
  uint32_t in_file;  // entries that lie wholly in the file, from the first on
};

// A table of `entries` descriptors at `start` in a file of `size` bytes.
adm_table_t adm_table(uint32_t start, uint32_t entries, uint64_t size);

// What an ADM file holds, decoded without printing anything.
struct adm_view_t {
  const uint8_t* p;  // the file's bytes
  uint64_t size;
  adm_trk_header_t th;
  adm_table_t hdr_tbl, data_tbl;
  // The interpreted fields of the header descriptor table (a later
  // descriptor of a type replaces an earlier one).
  uint64_t hlen;         // bytes of the header data area that its descriptors cover
  uint32_t fields_out;   // name, count or offset fields beyond the end of the file
  const uint8_t* name;   // track name field, namelen bytes (null: none)
  size_t namelen;
  uint32_t numtp;        // track points announced
  bool have_dstart;      // a first-point offset was given
  uint32_t dstart;       // file offset of the first point
  // The points that are read: none without an offset, else those that lie
  // wholly in the file.
  uint32_t pt_cnt;
};

// The `size` bytes at `ptr` as an unsigned little-endian number (only the
// first 8 bytes of a longer field count).
int64_t decode_int(const uint8_t* ptr, int size);

// Decodes the file's `size` bytes at `p`. False when the file is too
// short for its 45-byte header, the one thing it cannot do without.
bool adm_read(const uint8_t* p, uint64_t size, adm_view_t* v);

// Where an interpreted field of the header data area lies in the file.
struct adm_field_at_t {
  bool have;
  uint64_t at;  // file offset
  uint16_t size;
};
// The interpreted fields of the header descriptor table: the k-th field
// starts after the sizes of all earlier descriptors, a field counts where
// it lies wholly in a file of v->size bytes, and a later descriptor of a
// type replaces an earlier one.
struct adm_fields_t {
  uint64_t hlen;  // bytes of the header data area that the descriptors cover
  uint32_t out;   // name, count or offset fields beyond the end of the file
  adm_field_at_t name, count, start;
};
// The fields of a view whose header and header table are decoded (a host
// that holds only the first bytes of a file gives the whole file's size
// in v->size, and reads the fields itself).
adm_fields_t adm_find_fields(const adm_view_t* v);
// The points that are read, from numtp, have_dstart, dstart and size:
// none without an offset, else those that lie wholly in the file.
uint32_t adm_points_read(const adm_view_t* v);

// What a file cut short leaves out, and why: the one account that
// keelread's report and the GDAL driver's warnings are written from.
struct adm_left_out_t {
  struct table_t {
    const char* what;  // "header descriptor table", "data descriptor table"
    uint32_t out;      // entries beyond the end of the file
    uint32_t entries;  // entries announced
  } tables[2];          // the header table, then the data table
  uint32_t fields_out;  // the header table's name, count and offset fields beyond the end
  uint32_t points;      // track points announced
  bool no_offset;       // points announced without the offset of the first: none read
  uint32_t points_out;  // points beyond the end of the file (an offset given)
};
adm_left_out_t adm_left_out(const adm_view_t* v);
// That account as a program's report on `f`: one line for each part, each
// begun "PROGRAM: "; `none` ends the line of points announced without an
// offset ("none read", "none written"). Nothing for a whole file.
void adm_report_left_out_as(FILE* f, const adm_view_t* v, const char* program, const char* none);
// Descriptor k of a table; k below the table's in_file.
adm_descriptor_t adm_descriptor(const adm_view_t* v, const adm_table_t* t, uint32_t k);
// Track point i; i below pt_cnt.
adm_track_point_t adm_point(const adm_view_t* v, uint32_t i);

// The interpreted values of a track point. The time text is empty when the
// time cannot be broken down; depth (in centimetres) and temperature (in
// degrees Celsius) are NaN for the no-value marker.
void adm_point_time(const adm_track_point_t* tp, char* buf, size_t len);
double adm_point_depth(const adm_track_point_t* tp);
double adm_point_tempr(const adm_track_point_t* tp);
// Depth and temperature are stored on fine linear scales (about 0.45 um
// and 0.08 u-degrees a step): the value a stored integer stands for is
// the shortest decimal within half a step of its plain decoding, 2.4 where
// the decoding gives 2.39999981249249, as the unit that wrote it meant.
// `v` in metres (depth) or degrees Celsius (temperature), not NaN.
double adm_shortest_depth_m(double v);
double adm_shortest_tempr(double v);
// Latitude and longitude of a track point in degrees.
inline double adm_point_lat(const adm_track_point_t* tp) { return tp->lat / ADM_DEG; }
inline double adm_point_lon(const adm_track_point_t* tp) { return tp->lon / ADM_DEG; }

#endif
