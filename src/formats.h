// SPDX-License-Identifier: MIT
// brinecast's documents, from the one table of formats (formats.def).
#ifndef BRINECAST_FORMATS_H
#define BRINECAST_FORMATS_H

#include "brinecast_writers.h"

struct brinecast_format {
  const char* name;        // what -f takes, and the file's extension
  const char* media_type;  // as a browser saves the document
  void (*write)(out_t* out, const fsh_archive_t* a, const ellipsoid_t* el);
};

// The formats in the table's order (gpx, osm, csv).
#define BRINE_FORMAT(program, name, media_type, writer) BRINE_FORMAT_##program(name, media_type, writer)
#define BRINE_FORMAT_brinecast(name, media_type, writer) {name, media_type, writer},
#define BRINE_FORMAT_keelread(name, media_type, writer)
inline constexpr brinecast_format brinecast_formats[] = {
#include "formats.def"
};
#undef BRINE_FORMAT_keelread
#undef BRINE_FORMAT_brinecast
#undef BRINE_FORMAT

#endif
