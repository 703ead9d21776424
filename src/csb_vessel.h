// SPDX-License-Identifier: MIT
// The vessel file of csbcast: the metadata of a crowdsourced bathymetry
// (CSB) document that describe the trusted node and the vessel, filled in
// once by the user as a JSON object with the members "trustedNode" and
// "platform", under the format's own field names.
//
// The file is checked whole before any sounding is written: every fault
// is named by its field and the rule it breaks. The fields that follow
// from how csbcast writes the soundings (the convention, the licence, the
// coordinate reference system, the raw depths) are filled in here and
// may be left out of the file; given, they must say what is written.
#ifndef CSB_VESSEL_H
#define CSB_VESSEL_H

#include <cstddef>
#include <string>

#include "textout.h"

// The largest vessel file read, in bytes.
constexpr size_t CSB_VESSEL_MAX = 64 * 1024;

// Checks the vessel file's `n` bytes at `p`. True with `metadata` set to
// the document's "properties" object (trustedNode, then platform), as
// written: indented by two spaces, without a final line feed. False with
// `err` set to one sentence that names the field and the rule.
bool csb_vessel_read(const char* p, size_t n, std::string* metadata, std::string* err);

// The template of a vessel file, to be filled in (csbcast -t).
void csb_vessel_template(out_t* out);
// What each field of the vessel file means (csbcast -h).
void csb_vessel_help(out_t* out);

// The text of a JSON string (quotes included) for `s`, which is UTF-8.
void csb_json_string(std::string* o, const std::string& s);

#endif
