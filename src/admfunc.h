// Records of a Garmin ADM track file. All fields are little-endian and
// packed; they are loaded one by one from the mapped file, never by casting
// the mapping to these structures.
#ifndef ADMFUNC_H
#define ADMFUNC_H

#include <cstdint>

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

#endif
