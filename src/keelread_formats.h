// SPDX-License-Identifier: MIT
// keelread's documents, from the one table of formats (formats.def).
#ifndef KEELREAD_FORMATS_H
#define KEELREAD_FORMATS_H

#include "keelread_writers.h"

struct keelread_format {
  const char* name;        // what -f takes, and the file's extension
  const char* media_type;  // as a browser saves the document
  void (*write)(out_t* out, const adm_view_t* v);
};

// The formats in the table's order (osm, csv).
#define BRINE_FORMAT(program, name, media_type, writer) BRINE_FORMAT_##program(name, media_type, writer)
#define BRINE_FORMAT_brinecast(name, media_type, writer)
#define BRINE_FORMAT_keelread(name, media_type, writer) {name, media_type, writer},
inline constexpr keelread_format keelread_formats[] = {
#include "formats.def"
};
#undef BRINE_FORMAT_keelread
#undef BRINE_FORMAT_brinecast
#undef BRINE_FORMAT

#endif
