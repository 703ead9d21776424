// SPDX-License-Identifier: MIT
// csbcast's parts: the strict JSON reader, the vessel file's rules and the
// test that makes a track point a sounding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "csb_vessel.h"
#include "csbcast_writer.h"
#include "jsonread.h"

namespace {

// ---------------------------------------------------------------------
// The JSON reader: each fault is refused, with where it is.

struct json_fault {
  const char* text;
  // The whole message is compared, position included, so a change of wording in the reader must be
  // made here too. Columns count from 1: in {"a": 1,} the comma is character 8 and the brace 9,
  // and the message points at the brace. A malformed number is reported at its first digit, a bad
  // escape at its backslash, and a text that ends too soon one past its last character.
  const char* err;
};

// GoogleTest shows a case by this, not by its bytes (which hold addresses).
void PrintTo(const json_fault& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class JsonFaults : public testing::TestWithParam<json_fault> {};

// Runs once for each entry of the list below, with a fresh value and a fresh error text, so no
// case can pass on what another left behind.
TEST_P(JsonFaults, RefusedWithLineAndColumn)
{
  const json_fault& c = GetParam();
  json_value_t v;
  std::string err;
  // The length goes in separately, so the empty text arrives as length 0 and must be refused as a
  // missing value. EXPECT, not ASSERT: if a text is wrongly accepted, the comparison of the
  // message still runs and shows what the reader left there.
  EXPECT_FALSE(json_parse(c.text, std::strlen(c.text), &v, &err)) << c.text;
  EXPECT_EQ(err, c.err) << c.text;
}

// A case's number is its position in this list, so one inserted in the middle renames those after
// it; append to keep the names stable. The byte cases cover separate ways to fail as UTF-8: a lone
// Latin-1 byte (e9), an overlong form (c0 af) and an encoded surrogate (ed a0 80). The nesting
// case fixes the depth limit: column 33 means that 32 open brackets are accepted and the next is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Csb, JsonFaults,
    testing::Values(
        json_fault{"", "line 1, column 1: the text ends where a value is expected"},
        json_fault{"{\"a\": 1,}", "line 1, column 9: a comma before } (JSON allows none after the last member)"},
        json_fault{"[1, 2,]", "line 1, column 7: a comma before ] (JSON allows none after the last item)"},
        json_fault{"{\"a\": 1 \"b\": 2}", "line 1, column 9: a comma or } expected after a member of an object"},
        json_fault{"{\n  \"a\": 1,\n  \"a\": 2\n}", "line 3, column 3: the member \"a\" is named twice in this object"},
        json_fault{"{'a': 1}", "line 1, column 2: a member's name in double quotes expected"},
        json_fault{"// note\n{}",
                   "line 1, column 1: not a JSON value (a string in double quotes, a number, true, false, null, an "
                   "object or an array)"},
        json_fault{"{\"a\": NaN}",
                   "line 1, column 7: not a JSON value (a string in double quotes, a number, true, false, null, an "
                   "object or an array)"},
        json_fault{"{\"a\": 07}", "line 1, column 7: a number must not begin with 0 (write 7, not 07)"},
        json_fault{"{\"a\": 1.}", "line 1, column 7: a number needs a digit after its decimal point"},
        json_fault{"{\"a\": 1e}", "line 1, column 7: a number needs a digit in its exponent"},
        json_fault{"{\"a\": 1e999}", "line 1, column 7: a number too large"},
        json_fault{"{\"a\": \"x\ny\"}",
                   "line 1, column 9: a line ends inside a string (a closing \" is missing, or write \\n)"},
        json_fault{"{\"a\": \"x\ty\"}", "line 1, column 9: a control character inside a string (write it as \\u00XX)"},
        json_fault{"{\"a\": \"\\x41\"}",
                   "line 1, column 8: an unknown escape (JSON has \\\" \\\\ \\/ \\b \\f \\n \\r \\t \\uXXXX)"},
        json_fault{"\"\\ud800\"", "line 1, column 2: a high surrogate (\\uD800 to \\uDBFF) must be followed by a low one"},
        json_fault{"\"\\udc00\"", "line 1, column 2: a lone low surrogate (\\uDC00 to \\uDFFF) is not a character"},
        json_fault{"\"\\u12\"", "line 1, column 4: \\u needs four hex digits"},
        json_fault{"\"caf\xe9\"", "line 1, column 5: not UTF-8 text (save the file as UTF-8)"},
        json_fault{"\"\xc0\xaf\"", "line 1, column 2: not UTF-8 text (save the file as UTF-8)"},
        json_fault{"\"\xed\xa0\x80\"", "line 1, column 2: not UTF-8 text (save the file as UTF-8)"},
        json_fault{"\"abc", "line 1, column 5: the text ends inside a string (a closing \" is missing)"},
        json_fault{"{\"a\": [1, 2}", "line 1, column 12: a comma or ] expected after an item of an array"},
        json_fault{"{\"a\": 1", "line 1, column 8: the text ends inside an object (a closing } is missing)"},
        json_fault{"{} {}", "line 1, column 4: more text after the end of the value"},
        json_fault{"tru", "line 1, column 1: not a JSON value (a string in double quotes, a number, true, false, "
                          "null, an object or an array)"},
        json_fault{"{\"\\u0000\": 1}", "line 1, column 2: a member's name holds a zero character"},
        json_fault{"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
                   "line 1, column 33: arrays and objects nested too deep"}),
    // The texts hold quotes, braces and control characters, no name for a
    // test: the cases go by number.
    [](const testing::TestParamInfo<json_fault>& i) { return "case_" + std::to_string(i.index); });

// The accepting side of the reader: one text with every kind of value, the byte order mark in
// front, and both escaped and raw non-ASCII characters.
TEST(JsonValues, AsWritten)
{
  // An array, not a pointer, so that sizeof below gives the text's length. The first three bytes
  // are the UTF-8 byte order mark, which the reader must skip. Doubled backslashes reach the
  // reader as JSON escapes, while \xc3\xb6 is already the two raw bytes of a letter.
  const char text[] = "\xef\xbb\xbf{\"s\": \"a\\\"\\\\\\/\\n\\u00e9\\ud83d\\ude00\", \"n\": -1.5e2, \"t\": true, "
                      "\"z\": null, \"l\": [0, {}], \"u\": \"M\xc3\xb6we\"}";
  json_value_t v;
  std::string err;
  // The -1 drops the literal's terminator, which would otherwise be a zero byte after the closing
  // brace. ASSERT, because the lines below dereference what json_member returns, and after a
  // failed parse that could be null.
  ASSERT_TRUE(json_parse(text, sizeof text - 1, &v, &err)) << err;
  ASSERT_EQ(v.kind, json_value_t::JSON_OBJECT);
  EXPECT_EQ(json_member(&v, "s")->text, "a\"\\/\n\xc3\xa9\xf0\x9f\x98\x80");
  // An exact comparison is right here: -1.5e2 is -150, which a double holds without error.
  EXPECT_EQ(json_member(&v, "n")->number, -150);
  EXPECT_TRUE(json_member(&v, "t")->boolean);
  // A member written as null is found and has its own kind, unlike an absent one, for which
  // json_member returns a null pointer (last check below).
  EXPECT_EQ(json_member(&v, "z")->kind, json_value_t::JSON_NULL);
  EXPECT_EQ(json_member(&v, "l")->items.size(), 2u);
  EXPECT_EQ(json_member(&v, "u")->text, "M\xc3\xb6we");
  EXPECT_EQ(json_member(&v, "missing"), nullptr);
}

// ---------------------------------------------------------------------
// The vessel file: a whole one, and each rule broken once.

const char vessel_[] = R"({
  "trustedNode": {
    "providerOrganizationName": "Sea Floor Friends",
    "providerEmail": "csb@seafloor.example.org",
    "uniqueVesselID": "SFF-123e4567-e89b-12d3-a456-426614174000",
    "providerLogger": "Chart plotter",
    "providerLoggerVersion": "4.2",
    "vesselPositionReferencePoint": "GNSS"
  },
  "platform": {
    "name": "Gull",
    "length": 11,
    "IDType": "MMSI",
    "IDNumber": "211234560",
    "sensors": [{"type": "Sounder", "make": "Acme", "model": "DS-1", "position": [1.5, 0, 0.8], "draft": 1.7}]
  }
})";

// The vessel file with the text `from` replaced by `to`.
std::string vessel_with(const std::string& from, const std::string& to)
{
  std::string v = vessel_;
  // Only the first occurrence is replaced, so a short `from` must not turn up earlier in the file
  // than the place meant. An empty `from` is found at 0, and with an empty `to` the file stays as
  // it is: the case "whole".
  const size_t at = v.find(from);
  // A `from` that no longer matches, say after vessel_ was reformatted, must fail the test;
  // otherwise the case would run on the unbroken file. ASSERT cannot be used in a function that
  // returns a value, hence the separate check before replace, which throws when given npos.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos)
    v.replace(at, from.size(), to);
  return v;
}

// One edit of the valid file and its outcome. Since the rest of the file stays valid, a refusal
// can be put down to that edit.
struct vessel_case {
  // Also the test's name, so it must be unique in the list and made of letters, digits and
  // underscores only.
  const char* what;
  // Must match vessel_ byte for byte, with its indentation and line ends: "GNSS" followed by a
  // newline matches only because that member is the last of its object.
  const char* from;
  const char* to;
  const char* err;  // null: accepted
};

// Must stay in the namespace of vessel_case, since GoogleTest finds it by argument-dependent
// lookup.
void PrintTo(const vessel_case& c, std::ostream* os) { *os << c.what; }

class VesselRules : public testing::TestWithParam<vessel_case> {};

TEST_P(VesselRules, RefusedNamingFieldAndRule)
{
  const vessel_case& c = GetParam();
  const std::string text = vessel_with(c.from, c.to);
  std::string meta, err;
  const bool ok = csb_vessel_read(text.data(), text.size(), &meta, &err);
  // An accepted case ends here, as it has no message to compare; if it was refused after all, the
  // reader's reason is printed.
  if (!c.err) {
    EXPECT_TRUE(ok) << err;
    return;
  }
  EXPECT_FALSE(ok);
  // Compares contents, not pointers, as err is a std::string. The message starts with the path of
  // the field, such as platform.sensors[0].draft, so a right rule reported at the wrong field
  // fails too.
  EXPECT_EQ(err, c.err);
}

// Shared by the cases that break the address in different ways: no @, a space before it, a last
// label of 12 letters where 6 is the limit, and a domain without a dot.
const char email_rule_[] = "trustedNode.providerEmail: not an email address of the form name@example.org (letters, "
                           "digits and ._%+- before the @, a domain ending in 2 to 6 letters after it)";
// Shared by the cases with no prefix, a prefix that begins with a digit, a last group of 11 hex
// digits instead of 12, a g among the hex digits, and a character after the UUID. Upper-case hex
// digits are accepted.
const char id_rule_[] = "trustedNode.uniqueVesselID: must be the trusted node's prefix (a letter, then letters or "
                        "digits), a hyphen and a UUID, as in NODE-123e4567-e89b-12d3-a456-426614174000";
// For a text of the wrong length or with a letter in it. An IDNumber written without quotes gets
// the message about its type instead, even when it has nine digits.
const char mmsi_rule_[] = "platform.IDNumber: an MMSI must be nine digits, as in 211234560";

// Some edits break two rules at once, and the expected message then fixes which is reported. An
// unknown name comes first: "misspelt" also leaves providerEmail missing, "unknown_top" leaves
// platform missing, and "sensors_not_list" makes sensors a number, yet each is refused for the
// name that is not known. A sensor entry with empty texts and nulls, as in an unfilled template,
// is accepted, whereas one with its model or position removed is refused.
INSTANTIATE_TEST_SUITE_P(
    Csb, VesselRules,
    testing::Values(
        vessel_case{"whole", "", "", nullptr},
        vessel_case{"no_organisation", "    \"providerOrganizationName\": \"Sea Floor Friends\",\n", "",
                    "trustedNode.providerOrganizationName: required, and missing or empty (csbcast -h says what it is)"},
        vessel_case{"empty_logger", "\"Chart plotter\"", "\"\"",
                    "trustedNode.providerLogger: required, and missing or empty (csbcast -h says what it is)"},
        vessel_case{"no_position_reference", ",\n    \"vesselPositionReferencePoint\": \"GNSS\"", "",
                    "trustedNode.vesselPositionReferencePoint: required, and missing or empty (csbcast -h says what "
                    "it is)"},
        vessel_case{"email_no_at", "csb@seafloor", "csb.seafloor", email_rule_},
        vessel_case{"email_space", "csb@seafloor", "c sb@seafloor", email_rule_},
        vessel_case{"email_long_tld", "example.org", "example.organisation", email_rule_},
        vessel_case{"email_no_dot", "seafloor.example.org", "seafloor", email_rule_},
        vessel_case{"email_plus", "csb@", "csb+gull@", nullptr},
        vessel_case{"id_no_prefix", "SFF-123e", "123e", id_rule_},
        vessel_case{"id_prefix_digit", "SFF-", "1SFF-", id_rule_},
        vessel_case{"id_short_uuid", "426614174000", "42661417400", id_rule_},
        vessel_case{"id_not_hex", "e89b", "e89g", id_rule_},
        vessel_case{"id_trailing", "174000\"", "174000x\"", id_rule_},
        vessel_case{"id_upper_hex", "123e4567-e89b", "123E4567-E89B", nullptr},
        vessel_case{"mmsi_eight", "211234560", "21123456", mmsi_rule_},
        vessel_case{"mmsi_letters", "211234560", "21123456X", mmsi_rule_},
        vessel_case{"mmsi_number", "\"211234560\"", "211234560", "platform.IDNumber: must be a text in double quotes"},
        vessel_case{"imo", "\"MMSI\",\n    \"IDNumber\": \"211234560\"", "\"IMO\",\n    \"IDNumber\": \"IMO9074729\"",
                    nullptr},
        vessel_case{"imo_digits_only", "\"MMSI\",\n    \"IDNumber\": \"211234560\"",
                    "\"IMO\",\n    \"IDNumber\": \"9074729\"",
                    "platform.IDNumber: an IMO number must be IMO and seven digits, as in IMO9074729"},
        vessel_case{"id_type_alone", "    \"IDNumber\": \"211234560\",\n", "",
                    "platform.IDNumber: IDType and IDNumber go together: give both (MMSI or IMO, and the number) or "
                    "neither"},
        vessel_case{"id_type_unknown", "\"MMSI\"", "\"mmsi\"",
                    "platform.IDType: must be one of MMSI or IMO (in this letter case)"},
        vessel_case{"vertical_reference", "\"GNSS\"\n", "\"GNSS\",\n    \"verticalReferenceOfDepth\": \"Keel\"\n",
                    "trustedNode.verticalReferenceOfDepth: must be one of Transducer, Waterline or Unknown (in this "
                    "letter case)"},
        vessel_case{"license_other", "\"GNSS\"\n", "\"GNSS\",\n    \"dataLicense\": \"CC BY 4.0\"\n",
                    "trustedNode.dataLicense: csbcast writes \"CC0 1.0\" here; leave the field out or give that"},
        vessel_case{"license_same", "\"GNSS\"\n", "\"GNSS\",\n    \"dataLicense\": \"CC0 1.0\"\n", nullptr},
        vessel_case{"crs_other", "\"GNSS\"\n", "\"GNSS\",\n    \"navigationCRS\": \"EPSG:4258\"\n",
                    "trustedNode.navigationCRS: csbcast writes \"EPSG:4326\" here; leave the field out or give that"},
        vessel_case{"processed", "\"name\": \"Gull\"", "\"name\": \"Gull\", \"dataProcessed\": true",
                    "platform.dataProcessed: csbcast writes the depths as logged, without any correction: false, or "
                    "leave the field out"},
        vessel_case{"unique_id_other", "\"name\": \"Gull\"",
                    "\"name\": \"Gull\", \"uniqueID\": \"SFF-00000000-e89b-12d3-a456-426614174000\"",
                    "platform.uniqueID: must be the same as trustedNode.uniqueVesselID (or left out)"},
        vessel_case{"misspelt", "providerEmail", "providerEmial",
                    "trustedNode.providerEmial: not a field of the vessel file (csbcast -h lists them)"},
        vessel_case{"unknown_top", "\"platform\": {", "\"vessel\": {",
                    "vessel: not a member of the vessel file, which has trustedNode and platform only"},
        vessel_case{"length_fraction", "\"length\": 11", "\"length\": 11.5",
                    "platform.length: the length overall in whole metres, a number from 1 to 1000 without quotes"},
        vessel_case{"length_text", "\"length\": 11", "\"length\": \"11\"",
                    "platform.length: the length overall in whole metres, a number from 1 to 1000 without quotes"},
        vessel_case{"length_zero", "\"length\": 11", "\"length\": 0",
                    "platform.length: the length overall in whole metres, a number from 1 to 1000 without quotes"},
        vessel_case{"sensor_no_model", ", \"model\": \"DS-1\"", "",
                    "platform.sensors[0].model: required for a sensor"},
        vessel_case{"sounder_no_position", ", \"position\": [1.5, 0, 0.8]", "",
                    "platform.sensors[0].position: required for a sensor: [forward, starboard, down] in metres from "
                    "the position reference point, as in [1.5, 0, 0.8]"},
        vessel_case{"position_two", "[1.5, 0, 0.8]", "[1.5, 0]",
                    "platform.sensors[0].position: must be three numbers in metres from the position reference point: "
                    "[forward, starboard, down], as in [1.5, 0, 0.8]"},
        vessel_case{"draft_text", "\"draft\": 1.7", "\"draft\": \"1.7 m\"",
                    "platform.sensors[0].draft: must be a number without quotes, such as 1.2"},
        vessel_case{"gnss_draft", "\"type\": \"Sounder\"", "\"type\": \"GNSS\"",
                    "platform.sensors[0].draft: a field of a sensor of type Sounder only"},
        vessel_case{"sensor_template_left", "{\"type\": \"Sounder\", \"make\": \"Acme\", \"model\": \"DS-1\", "
                                            "\"position\": [1.5, 0, 0.8], \"draft\": 1.7}",
                    "{\"type\": \"Sounder\", \"make\": \"\", \"model\": \"\", \"position\": null, \"draft\": null}",
                    nullptr},
        vessel_case{"sensor_not_object", "\"sensors\": [", "\"sensors\": [\"Acme DS-1\", ",
                    "platform.sensors[0]: must be an object, such as {\"type\": \"Sounder\", \"make\": \"...\", ...}"},
        vessel_case{"sensors_not_list", "\"sensors\": [", "\"sensors\": 1, \"x\": [",
                    "platform.x: not a field of the vessel file (csbcast -h lists them)"},
        vessel_case{"organisation_number", "\"Sea Floor Friends\"", "7",
                    "trustedNode.providerOrganizationName: must be a text in double quotes"}),
    [](const testing::TestParamInfo<vessel_case>& i) { return std::string(i.param.what); });

TEST(VesselFile, NotAnObject)
{
  // Both strings are reused by the three calls, so the exact comparisons also show that err is
  // replaced, not appended to.
  std::string meta, err;
  EXPECT_FALSE(csb_vessel_read("[]", 2, &meta, &err));
  EXPECT_EQ(err, "must be a JSON object { } with the members trustedNode and platform (csbcast -t prints one)");
  // Both members are missing here; trustedNode is the one reported.
  EXPECT_FALSE(csb_vessel_read("{}", 2, &meta, &err));
  EXPECT_EQ(err, "trustedNode: required: the object of the trusted node's and the vessel's IDs");
  // The length is counted by hand: 19 characters, braces included. Change it together with the
  // text.
  EXPECT_FALSE(csb_vessel_read("{\"trustedNode\": []}", 19, &meta, &err));
  EXPECT_EQ(err, "trustedNode: must be an object { }");
}

// What the user's texts become in the document: JSON strings again,
// whatever they hold.
TEST(VesselFile, TextsEscaped)
{
  const std::string text = vessel_with("\"Gull\"", "\"G\\\"u\\\\l\\nl\\u0001\\u00e9\"");
  std::string meta, err;
  ASSERT_TRUE(csb_vessel_read(text.data(), text.size(), &meta, &err)) << err;
  EXPECT_NE(meta.find("\"name\": \"G\\\"u\\\\l\\nl\\u0001\xc3\xa9\""), std::string::npos) << meta;
}

// ---------------------------------------------------------------------
// Which track points are soundings.

struct point_case {
  const char* what;
  // Raw values as the track point stores them, not degrees or metres. By the constants below, the
  // first case's 596523154 and -119304631 are about 50 degrees north and 10 degrees west.
  int32_t lat, lon, depth;
  csb_point_kind_t kind;
};

// The raw depth has a large offset: 0 m lies near 1067808471 and 1 m is 2213699 steps above it, so
// one step is less than half a micrometre.
constexpr int32_t DEPTH_1M = 1070022170;  // 1.0 m
// Counts as not below the surface, while the next raw value up is already a sounding: the limit
// lies between these two neighbours.
constexpr int32_t DEPTH_0 = 1067808471;   // the raw value nearest 0
// Rounded down so that this value is still on the globe and the next one is past the pole.
constexpr int32_t LAT_90 = 1073741677;    // 90 degrees, rounded down
// Twice LAT_90. One step beyond it, in either direction, still fits in an int32_t, so the cases
// past the date line do not overflow.
constexpr int32_t LON_180 = 2147483354;   // 180 degrees, rounded down

void PrintTo(const point_case& c, std::ostream* os) { *os << c.what; }

class PointKinds : public testing::TestWithParam<point_case> {};

TEST_P(PointKinds, Classified)
{
  const point_case& c = GetParam();
  // The third value is the time in seconds. 1000000000 s are 11574 days, 1 h 46 min 40 s, which
  // counted from 1989-12-31T00:00:00Z gives the time expected below.
  adm_track_point_t tp{c.lat, c.lon, 1000000000, c.depth, 0, 0};
  csb_sounding_t s;
  EXPECT_EQ(csb_point(&tp, &s), c.kind);
  // The sounding's fields are looked at only for this kind; what csb_point leaves in s for the
  // others is not part of the test.
  if (c.kind == CSB_SOUNDING) {
    // Strictly above 0 matters for "tiny_depth", one raw step over the limit: the conversion must
    // not round it down to 0.
    EXPECT_GT(s.depth_m, 0);
    EXPECT_STREQ(s.time, "2021-09-08T01:46:40Z");
  }
}

// Each case has one deciding value: the depth cases sit at 0, 0, and those off the globe have a
// good depth of 1 m. The limits are tested in pairs, the last value accepted and the first
// refused, so a comparison changed from > to >= or a scale slightly off shows up here.
INSTANTIATE_TEST_SUITE_P(
    Csb, PointKinds,
    testing::Values(point_case{"metre", 596523154, -119304631, DEPTH_1M, CSB_SOUNDING},
                    point_case{"no_depth", 0, 0, ADM_NO_VALUE, CSB_NO_DEPTH},
                    point_case{"zero_depth", 0, 0, DEPTH_0, CSB_NOT_BELOW},
                    point_case{"negative_depth", 0, 0, -2147483647, CSB_NOT_BELOW},
                    point_case{"tiny_depth", 0, 0, DEPTH_0 + 1, CSB_SOUNDING},
                    point_case{"north_pole", LAT_90, 0, DEPTH_1M, CSB_SOUNDING},
                    point_case{"past_north_pole", LAT_90 + 1, 0, DEPTH_1M, CSB_OFF_GLOBE},
                    point_case{"past_south_pole", -LAT_90 - 1, 0, DEPTH_1M, CSB_OFF_GLOBE},
                    point_case{"date_line", 0, LON_180, DEPTH_1M, CSB_SOUNDING},
                    point_case{"past_date_line", 0, LON_180 + 1, DEPTH_1M, CSB_OFF_GLOBE},
                    point_case{"past_date_line_west", 0, -LON_180 - 1, DEPTH_1M, CSB_OFF_GLOBE}),
    [](const testing::TestParamInfo<point_case>& i) { return std::string(i.param.what); });

}  // namespace
