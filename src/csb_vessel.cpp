// SPDX-License-Identifier: MIT
// The vessel file: one table of its fields, from which the checks, the
// template, the help and the written metadata all follow.
#include "csb_vessel.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "jsonread.h"

namespace {

// The kind of a field decides both how a given value is checked (check_value) and what is written
// when the value is left out (check_object: K_FILLED and K_FALSE still produce a line). The kinds
// up to K_FILLED, K_SAME_ID and K_ID_NUMBER are JSON texts, listed together in check_value's first
// switch; a new text kind must be added there too, since the code after it reads the value's text.
enum kind_t {
  K_TEXT,      // a text; empty counts as left out
  K_EMAIL,     // the trusted node's email address
  K_VESSEL_ID, // a trusted node's prefix, a hyphen and a UUID
  K_CHOICE,    // one of `choices` (separated by '|')
  K_FILLED,    // written by csbcast as `value`; given, it must be that
  K_SAME_ID,   // given, it must be trustedNode.uniqueVesselID
  K_LENGTH,    // whole metres, 1 or more
  K_BOOL,
  K_FALSE,     // written false by csbcast; given, it must be false
  K_ID_NUMBER, // an MMSI or IMO number, as IDType says
  K_NUMBER,
  K_POSITION,  // [forward, starboard, down] in metres
  K_SENSORS,   // a list of sensors
};

// One row of a field table. `value` depends on `kind` and is null for kinds other than K_CHOICE
// and K_FILLED. `value` is plain text, quoted when written, while `fill` is already JSON and is
// copied as it stands. For an optional K_CHOICE, a `fill` other than the empty text is also the
// default that check_object writes when the field is left out.
struct field_t {
  const char* name;
  kind_t kind;
  bool required;
  const char* value;  // K_CHOICE: the choices; K_FILLED: the value written
  const char* help;
  const char* fill;   // the template's value (JSON text); null: not in the template
  const char* only;   // K_* of sensors: the sensor types that have the field (null: all)
};

// The order of the rows is the order of the written members, the template and the help, whatever
// order the user's file has. uniqueVesselID is required here, so once this object has passed,
// checker_t holds an ID for the platform's uniqueID to be compared with.
const field_t trusted_node_[] = {
    {"providerOrganizationName", K_TEXT, true, nullptr,
     "The trusted node's name: the organisation that forwards your soundings to the IHO's data centre (not your own name).",
     "\"\"", nullptr},
    {"providerEmail", K_EMAIL, true, nullptr,
     "The trusted node's email address, for questions about the data (name@example.org).", "\"\"", nullptr},
    {"uniqueVesselID", K_VESSEL_ID, true, nullptr,
     "Your vessel's ID, given by the trusted node: its prefix, a hyphen and a UUID "
     "(NODE-123e4567-e89b-12d3-a456-426614174000).",
     "\"\"", nullptr},
    {"convention", K_FILLED, false, "GeoJSON CSB 3.1", "Filled in by csbcast: the format written.", nullptr,
     nullptr},
    {"dataLicense", K_FILLED, false, "CC0 1.0",
     "Filled in by csbcast: the public domain dedication under which the data centre takes soundings.", nullptr,
     nullptr},
    {"providerLogger", K_TEXT, true, nullptr,
     "The device that logged the depths: the plotter's or logger's make and model.", "\"\"", nullptr},
    {"providerLoggerVersion", K_TEXT, true, nullptr, "Its software or firmware version.", "\"\"", nullptr},
    {"navigationCRS", K_FILLED, false, "EPSG:4326", "Filled in by csbcast: positions are WGS 84 latitude and longitude.",
     nullptr, nullptr},
    {"verticalReferenceOfDepth", K_CHOICE, false, "Transducer|Waterline|Unknown",
     "What the depths are measured from: Transducer (below the sounder), Waterline (below the surface: the plotter "
     "adds the transducer's depth) or Unknown, the default: track files do not say which offset the plotter applied.",
     "\"Unknown\"", nullptr},
    {"vesselPositionReferencePoint", K_CHOICE, true, "GNSS|Transducer|ReferencePlace",
     "Where the position is taken: GNSS (the satellite antenna, most often), Transducer or ReferencePlace.",
     "\"GNSS\"", nullptr},
};

// `type` must stay the first row: check_sensors goes through the rows in order and reads the
// type's text for the later ones, which is sound only after the type's own row has proved it a
// text and one of the choices.
const field_t sensor_[] = {
    {"type", K_CHOICE, true, "Sounder|GNSS|IMU", "Sounder (the echo sounder), GNSS (the satellite receiver) or IMU.",
     "\"Sounder\"", nullptr},
    {"make", K_TEXT, true, nullptr, "Its maker.", "\"\"", nullptr},
    {"model", K_TEXT, true, nullptr, "Its model.", "\"\"", nullptr},
    {"position", K_POSITION, false, nullptr,
     "Where it sits, in metres from the position reference point: [forward, starboard, down], as in [1.5, 0, 0.8] "
     "(required for a sounder and an IMU).",
     "null", nullptr},
    {"draft", K_NUMBER, false, nullptr, "The vessel's draft at the sounder, in metres.", "null", "Sounder"},
    {"draftUncert", K_NUMBER, false, nullptr, "The uncertainty of the draft, in metres.", nullptr, "Sounder"},
    {"frequency", K_NUMBER, false, nullptr, "The sounder's frequency, in hertz.", nullptr, "Sounder"},
    {"pulseLength", K_NUMBER, false, nullptr, "The sounder's pulse length.", nullptr, "Sounder"},
    {"antennaModel", K_TEXT, false, nullptr, "The model of the GNSS antenna.", nullptr, "GNSS"},
};

// Nothing here is required, so the platform may be missing altogether; dataProcessed is then still
// written. IDType has the empty text as its `fill`, which keeps it from being taken as a default.
// The sensors row has no `fill` because template_object builds that entry from sensor_.
const field_t platform_[] = {
    {"uniqueID", K_SAME_ID, false, nullptr, "The vessel's ID again; if given, the same as trustedNode.uniqueVesselID.",
     nullptr, nullptr},
    {"type", K_TEXT, false, nullptr, "The kind of vessel, such as Pleasure Craft, Sailing Vessel or Fishing Vessel.",
     "\"\"", nullptr},
    {"name", K_TEXT, false, nullptr, "The vessel's name (leave it empty to stay anonymous).", "\"\"", nullptr},
    {"length", K_LENGTH, false, nullptr, "The length overall, in whole metres.", "null", nullptr},
    {"IDType", K_CHOICE, false, "MMSI|IMO", "MMSI or IMO: which number IDNumber is (both or neither).", "\"\"",
     nullptr},
    {"IDNumber", K_ID_NUMBER, false, nullptr,
     "The vessel's MMSI (nine digits, as in 211234560) or IMO number (IMO and seven digits, as in IMO9074729).",
     "\"\"", nullptr},
    {"sensors", K_SENSORS, false, nullptr,
     "The vessel's sensors, a list of objects (a sensor whose other fields are all empty is left out):", nullptr,
     nullptr},
    {"soundSpeedDocumented", K_BOOL, false, nullptr, "true if how sound speed was applied to the depths is recorded.",
     nullptr, nullptr},
    {"positionOffsetsDocumented", K_BOOL, false, nullptr,
     "true if the positions were corrected for the offsets between the GNSS antenna and the sounder.", nullptr,
     nullptr},
    {"dataProcessed", K_FALSE, false, nullptr,
     "Filled in by csbcast as false: the depths are written as logged, without any correction.", nullptr, nullptr},
    {"contributorComments", K_TEXT, false, nullptr,
     "Anything that may have degraded the positions or depths (a fouled transducer, rough weather).", "\"\"",
     nullptr},
};

// Taking the table by reference lets the compiler supply its length N, so a row can be added
// without a count to update. Null means that no row has the name.
template <size_t N>
const field_t* find(const field_t (&t)[N], const std::string& name)
{
  for (const field_t& f : t)
    if (name == f.name)
      return &f;
  return nullptr;
}

// Plain ASCII ranges rather than isalpha: the result does not depend on the locale, and the bytes
// of a non-ASCII UTF-8 letter do not match, as the patterns below require.
bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The format's own rule for the address, as its schema writes it:
// ^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,6}$
bool email_ok(const std::string& s)
{
  // The first @ splits the address. A second one would fall in the host, where neither the
  // domain's characters nor the final letters admit it.
  const size_t at = s.find('@');
  if (at == 0 || at == std::string::npos)
    return false;
  for (size_t i = 0; i < at; i++)
    if (!is_alpha(s[i]) && !is_digit(s[i]) && !std::strchr("._%+-", s[i]))
      return false;
  const std::string host = s.substr(at + 1);
  // The last dot separates the final label, so a domain may have several: for data.example.org the
  // dot is at 12 of 16 characters, which leaves 16 - 12 - 1 = 3 letters.
  const size_t dot = host.rfind('.');
  if (dot == std::string::npos || dot == 0)
    return false;
  for (size_t i = 0; i < dot; i++)
    if (!is_alpha(host[i]) && !is_digit(host[i]) && host[i] != '.' && host[i] != '-')
      return false;
  // A host that ends in a dot gives 0 here and is refused with the labels that are too short.
  const size_t tld = host.size() - dot - 1;
  if (tld < 2 || tld > 6)
    return false;
  for (size_t i = dot + 1; i < host.size(); i++)
    if (!is_alpha(host[i]))
      return false;
  return true;
}

// ^[a-zA-Z][a-zA-Z0-9]*-<8>-<4>-<4>-<4>-<12 hex digits>$
bool vessel_id_ok(const std::string& s)
{
  // The lengths of the UUID's groups of hex digits; the loop below expects a hyphen before each,
  // the first being the one that ends the prefix.
  static const size_t groups[] = {8, 4, 4, 4, 12};
  if (s.empty() || !is_alpha(s[0]))
    return false;
  size_t i = 1;
  // The prefix ends at the first character that is neither a letter nor a digit, so it cannot hold
  // a hyphen itself: in NODE-123e4567-... the scan stops at 4, on the hyphen.
  while (i < s.size() && (is_alpha(s[i]) || is_digit(s[i])))
    i++;
  for (size_t g : groups) {
    if (i >= s.size() || s[i] != '-')
      return false;
    i++;
    // The bound is tested before the character is read, so an ID cut short in a group is refused
    // without reading past its end.
    for (size_t k = 0; k < g; k++, i++)
      if (i >= s.size() || !is_hex(s[i]))
        return false;
  }
  // All five groups matched; anything that follows them, such as a further digit, makes the ID
  // invalid.
  return i == s.size();
}

// True also when there is nothing from `from` on, so callers check the length first.
bool all_digits(const std::string& s, size_t from)
{
  for (size_t i = from; i < s.size(); i++)
    if (!is_digit(s[i]))
      return false;
  return true;
}

// Compares whole choices, with no copy made. For MMSI|IMO the first has length 4 and the step is
// 5, past the bar; the second has no bar after it, so its length 3 leads to the terminating zero
// and the loop ends. A part of a choice, such as GNS, fails on the length.
bool choice_ok(const char* choices, const std::string& s)
{
  for (const char* p = choices; *p;) {
    const char* e = std::strchr(p, '|');
    const size_t len = e ? static_cast<size_t>(e - p) : std::strlen(p);
    if (s.size() == len && s.compare(0, len, p, len) == 0)
      return true;
    p += len + (e ? 1 : 0);
  }
  return false;
}

// Each bar becomes a comma while another follows it, and the last becomes "or": Sounder|GNSS|IMU
// gives "Sounder, GNSS or IMU". The replacements hold no bar, so the loop ends.
std::string choices_text(const char* choices)
{
  std::string t = choices;
  for (size_t i; (i = t.find('|')) != std::string::npos;)
    t.replace(i, 1, t.find('|', i + 1) == std::string::npos ? " or " : ", ");
  return t;
}

// Shortest text of a number that reads back the same.
std::string number_text(double v)
{
  // Shortest double text takes at most 24 characters, so 40 are enough. to_chars writes no
  // terminating zero, hence the string is built from the two pointers.
  char b[40];
  auto r = std::to_chars(b, b + sizeof b, v);
  return std::string(b, r.ptr);
}

// A value that counts as left out: null, or an empty text.
bool left_out(const json_value_t* v)
{
  return !v || v->kind == json_value_t::JSON_NULL || (v->kind == json_value_t::JSON_STRING && v->text.empty());
}

// What the checks share during one csb_vessel_read. `err` is the caller's string; vessel_id stays
// empty until the trusted node's ID has passed, so trustedNode must be checked before platform.
struct checker_t {
  std::string* err;
  std::string vessel_id;  // trustedNode.uniqueVesselID, once checked
};

// Returns false so that a check can end with `return refuse(...)`. Callers stop at the first
// refusal, so the message names one fault, the first met.
bool refuse(checker_t* c, const std::string& path, const std::string& rule)
{
  *c->err = path + ": " + rule;
  return false;
}

// Unknown members are refused: a misspelt field would otherwise be dropped
// without a word.
template <size_t N>
bool known_members(checker_t* c, const json_value_t* obj, const field_t (&t)[N], const std::string& path)
{
  // Looks at names only. It runs before the values are checked, so a misspelt name is reported as
  // such rather than as a required field that is missing.
  for (const auto& m : obj->members)
    if (!find(t, m.first))
      return refuse(c, path + "." + m.first, "not a field of the vessel file (csbcast -h lists them)");
  return true;
}

// Checks one field's value `v` (present, not left out); appends its JSON
// text to `o`.
bool check_value(checker_t* c, const field_t& f, const json_value_t* v, const std::string& path, std::string* o);

bool check_sensors(checker_t* c, const json_value_t* v, const std::string& path, std::string* o)
{
  if (v->kind != json_value_t::JSON_ARRAY)
    return refuse(c, path, "must be a list of sensors in [ ], each an object");
  // The sensors' texts are collected first, because entries may be dropped: where the commas go,
  // and whether a list is written at all, is known only at the end.
  std::vector<std::string> written;
  for (size_t k = 0; k < v->items.size(); k++) {
    const json_value_t* s = &v->items[k];
    const std::string sp = path + "[" + std::to_string(k) + "]";
    if (s->kind != json_value_t::JSON_OBJECT)
      return refuse(c, sp, "must be an object, such as {\"type\": \"Sounder\", \"make\": \"...\", ...}");
    // Before the test for an empty entry, so that a misspelt member is refused even in an entry
    // that would be dropped.
    if (!known_members(c, s, sensor_, sp))
      return false;
    // An entry of the template left as it was: nothing but its type.
    bool empty = true;
    // The template's sensor has a type, empty make and model, and null position and draft, so it
    // counts as empty. One filled-in member makes it a real sensor, and its required fields are
    // then demanded.
    for (const auto& m : s->members)
      if (m.first != "type" && !left_out(&m.second))
        empty = false;
    if (empty)
      continue;
    // The type is looked up by itself because the fields below depend on it. Here it is known to
    // be present; that it is a valid choice is settled by the first turn of the loop.
    const json_value_t* type = json_member(s, "type");
    if (left_out(type))
      return refuse(c, sp + ".type", "required: Sounder, GNSS or IMU");
    std::string t = "{";
    for (const field_t& f : sensor_) {
      const json_value_t* m = json_member(s, f.name);
      const std::string fp = sp + "." + f.name;
      // The type is checked first: the fields a sensor has depend on it.
      if (left_out(m)) {
        // The table cannot say "required unless GNSS", so this rule is written out: a sounder or
        // an IMU without a position is refused, a GNSS receiver without one is accepted.
        const bool position_needed = std::strcmp(f.name, "position") == 0 && type->text != "GNSS";
        if (f.required || position_needed)
          return refuse(c, fp, std::string("required for a sensor") +
                                   (position_needed ? ": [forward, starboard, down] in metres from the position "
                                                      "reference point, as in [1.5, 0, 0.8]"
                                                    : ""));
        continue;
      }
      // Reached only for a field with a value: a draft of null in a GNSS sensor does no harm, a
      // draft of 0.5 is refused.
      if (f.only && type->text != f.only)
        return refuse(c, fp, std::string("a field of a sensor of type ") + f.only + " only");
      // Longer than the opening brace means that a member has been written, so a comma is due.
      if (t.size() > 1)
        t += ", ";
      csb_json_string(&t, f.name);
      t += ": ";
      // The name is already in `t`, so check_value must append something when it succeeds. It does
      // for every kind in sensor_; only a list of sensors can come out empty, and sensor_ has
      // none.
      if (!check_value(c, f, m, fp, &t))
        return false;
    }
    written.push_back(t + "}");
  }
  // Leaves `o` untouched when no entry is left; check_object sees the empty text and omits the
  // member instead of writing an empty list.
  if (written.empty())
    return true;
  *o += "[\n";
  // The indents here and in the closing bracket fit the place of the list in the document, inside
  // platform, whose members are indented by six spaces.
  for (size_t k = 0; k < written.size(); k++)
    *o += "        " + written[k] + (k + 1 < written.size() ? ",\n" : "\n");
  *o += "      ]";
  return true;
}

bool check_value(checker_t* c, const field_t& f, const json_value_t* v, const std::string& path, std::string* o)
{
  // The first switch proves that the value is a text for the kinds that need one, so the cases of
  // the second can read v->text.
  const bool is_text = v->kind == json_value_t::JSON_STRING;
  switch (f.kind) {
    case K_TEXT:
    case K_EMAIL:
    case K_VESSEL_ID:
    case K_CHOICE:
    case K_FILLED:
    case K_SAME_ID:
    case K_ID_NUMBER:
      if (!is_text)
        return refuse(c, path, "must be a text in double quotes");
      break;
    default: break;
  }
  // Kinds written as texts leave this switch by `break` and are quoted after it; the others append
  // their own JSON and return.
  switch (f.kind) {
    case K_TEXT: break;
    case K_EMAIL:
      if (!email_ok(v->text))
        return refuse(c, path, "not an email address of the form name@example.org (letters, digits and ._%+- "
                               "before the @, a domain ending in 2 to 6 letters after it)");
      break;
    case K_VESSEL_ID:
      if (!vessel_id_ok(v->text))
        return refuse(c, path, "must be the trusted node's prefix (a letter, then letters or digits), a hyphen "
                               "and a UUID, as in NODE-123e4567-e89b-12d3-a456-426614174000");
      // Kept for K_SAME_ID, which compares the platform's uniqueID with it exactly, letter case
      // included.
      c->vessel_id = v->text;
      break;
    case K_CHOICE:
      if (!choice_ok(f.value, v->text))
        return refuse(c, path, "must be one of " + choices_text(f.value) + " (in this letter case)");
      break;
    case K_FILLED:
      if (v->text != f.value)
        return refuse(c, path, std::string("csbcast writes \"") + f.value + "\" here; leave the field out or give that");
      break;
    case K_SAME_ID:
      if (v->text != c->vessel_id)
        return refuse(c, path, "must be the same as trustedNode.uniqueVesselID (or left out)");
      break;
    case K_LENGTH:
      // Asks for the kind before the number is used. 12.5 fails the comparison with its floor;
      // 12.0 passes and is written as 12.
      if (v->kind != json_value_t::JSON_NUMBER || v->number < 1 || v->number > 1000 ||
          v->number != std::floor(v->number))
        return refuse(c, path, "the length overall in whole metres, a number from 1 to 1000 without quotes");
      *o += number_text(v->number);
      return true;
    case K_BOOL:
      if (v->kind != json_value_t::JSON_BOOL)
        return refuse(c, path, "must be true or false, without quotes");
      *o += v->boolean ? "true" : "false";
      return true;
    case K_FALSE:
      if (v->kind != json_value_t::JSON_BOOL || v->boolean)
        return refuse(c, path, "csbcast writes the depths as logged, without any correction: false, or leave the "
                               "field out");
      *o += "false";
      return true;
    case K_ID_NUMBER: break;  // with IDType, in check_platform
    case K_NUMBER:
      if (v->kind != json_value_t::JSON_NUMBER)
        return refuse(c, path, "must be a number without quotes, such as 1.2");
      *o += number_text(v->number);
      return true;
    case K_POSITION:
      // The count is tested before the items are read, so a list of fewer than three never reaches
      // items[2].
      if (v->kind != json_value_t::JSON_ARRAY || v->items.size() != 3 ||
          v->items[0].kind != json_value_t::JSON_NUMBER || v->items[1].kind != json_value_t::JSON_NUMBER ||
          v->items[2].kind != json_value_t::JSON_NUMBER)
        return refuse(c, path, "must be three numbers in metres from the position reference point: [forward, "
                               "starboard, down], as in [1.5, 0, 0.8]");
      *o += "[" + number_text(v->items[0].number) + ", " + number_text(v->items[1].number) + ", " +
            number_text(v->items[2].number) + "]";
      return true;
    case K_SENSORS: return check_sensors(c, v, path, o);
  }
  csb_json_string(o, v->text);
  return true;
}

// The members of one object of the vessel file, in the table's order, into
// `o` as "      name: value" lines.
template <size_t N>
bool check_object(checker_t* c, const json_value_t* obj, const field_t (&t)[N], const std::string& path,
                  std::vector<std::string>* lines)
{
  // Goes through the table, not the user's members: this gives the output its fixed order and
  // finds required fields that are missing. `obj` may be null (no platform), in which case every
  // field counts as left out.
  for (const field_t& f : t) {
    const json_value_t* v = obj ? json_member(obj, f.name) : nullptr;
    const std::string fp = path + "." + f.name;
    std::string text;
    if (left_out(v)) {
      if (f.required)
        return refuse(c, fp, "required, and missing or empty (csbcast -h says what it is)");
      // What is written for a field left out: the fixed value, false, or the default of a choice,
      // such as Unknown for verticalReferenceOfDepth. Other optional fields get no line.
      if (f.kind == K_FILLED)
        csb_json_string(&text, f.value);
      else if (f.kind == K_FALSE)
        text = "false";
      else if (f.kind == K_CHOICE && f.fill && std::strcmp(f.fill, "\"\"") != 0)
        text = f.fill;  // the default
      else
        continue;
    } else if (!check_value(c, f, v, fp, &text)) {
      return false;
    }
    // Lines are kept without their commas, which join adds once it is known which line is last.
    if (text.empty())
      continue;  // a list with nothing in it
    std::string line = "      ";
    csb_json_string(&line, f.name);
    lines->push_back(line + ": " + text);
  }
  return true;
}

void join(std::string* o, const std::vector<std::string>& lines)
{
  for (size_t k = 0; k < lines.size(); k++)
    *o += lines[k] + (k + 1 < lines.size() ? ",\n" : "\n");
}

}  // namespace

// Appends to `o` without clearing it, so a caller can build a line in steps. `s` must not be the
// same string as `*o`, which grows during the loop.
void csb_json_string(std::string* o, const std::string& s)
{
  static const char hex[] = "0123456789abcdef";
  o->push_back('"');
  // Read as unsigned, so the bytes of UTF-8 characters, 0x80 and up, are not taken for control
  // characters by the test below and pass through unchanged.
  for (unsigned char ch : s) {
    switch (ch) {
      case '"': *o += "\\\""; break;
      case '\\': *o += "\\\\"; break;
      case '\n': *o += "\\n"; break;
      case '\r': *o += "\\r"; break;
      case '\t': *o += "\\t"; break;
      case '\b': *o += "\\b"; break;
      case '\f': *o += "\\f"; break;
      default:
        if (ch < 0x20) {
          *o += "\\u00";
          o->push_back(hex[ch >> 4]);
          o->push_back(hex[ch & 15]);
        } else {
          o->push_back(static_cast<char>(ch));
        }
    }
  }
  o->push_back('"');
}

// Parses, checks the shape, the names and then the values, and writes last: `metadata` is assigned
// only after every check has passed, so a refusal leaves it as it was.
bool csb_vessel_read(const char* p, size_t n, std::string* metadata, std::string* err)
{
  json_value_t root;
  if (!json_parse(p, n, &root, err))
    return false;
  checker_t c{err, {}};
  if (root.kind != json_value_t::JSON_OBJECT) {
    *err = "must be a JSON object { } with the members trustedNode and platform (csbcast -t prints one)";
    return false;
  }
  for (const auto& m : root.members)
    if (m.first != "trustedNode" && m.first != "platform")
      return refuse(&c, m.first, "not a member of the vessel file, which has trustedNode and platform only");
  const json_value_t* tn = json_member(&root, "trustedNode");
  const json_value_t* pf = json_member(&root, "platform");
  if (!tn)
    return refuse(&c, "trustedNode", "required: the object of the trusted node's and the vessel's IDs");
  if (tn->kind != json_value_t::JSON_OBJECT)
    return refuse(&c, "trustedNode", "must be an object { }");
  if (pf && pf->kind != json_value_t::JSON_OBJECT && pf->kind != json_value_t::JSON_NULL)
    return refuse(&c, "platform", "must be an object { } (or left out)");
  // A platform of null is as if it were left out; from here on a null `pf` stands for both.
  if (pf && pf->kind == json_value_t::JSON_NULL)
    pf = nullptr;
  // The names in both objects are checked before any value, so a misspelt platform field is
  // reported ahead of a faulty value in trustedNode.
  if (!known_members(&c, tn, trusted_node_, "trustedNode") || (pf && !known_members(&c, pf, platform_, "platform")))
    return false;

  std::vector<std::string> tl, pl;
  // The order matters: the first call stores the vessel's ID, which the second needs to check
  // platform.uniqueID. The || stops at the first refusal, so its message is not overwritten.
  if (!check_object(&c, tn, trusted_node_, "trustedNode", &tl) || !check_object(&c, pf, platform_, "platform", &pl))
    return false;
  // The vessel's number: its type and the number, both or neither.
  const json_value_t* idt = pf ? json_member(pf, "IDType") : nullptr;
  // These two fields depend on each other, which a check of one field at a time cannot express.
  // check_object has already shown that each one given is a text, and that the type is MMSI or
  // IMO.
  const json_value_t* idn = pf ? json_member(pf, "IDNumber") : nullptr;
  // Exactly one of the two is given; the message names the one that is missing.
  if (left_out(idt) != left_out(idn))
    return refuse(&c, left_out(idt) ? "platform.IDType" : "platform.IDNumber",
                  "IDType and IDNumber go together: give both (MMSI or IMO, and the number) or neither");
  if (!left_out(idt)) {
    const std::string& num = idn->text;
    if (idt->text == "MMSI" && (num.size() != 9 || !all_digits(num, 0)))
      return refuse(&c, "platform.IDNumber", "an MMSI must be nine digits, as in 211234560");
    // Three letters and seven digits make the length 10, and the digits are checked from index 3.
    // The length is tested first because all_digits accepts an empty rest.
    if (idt->text == "IMO" && (num.size() != 10 || num.compare(0, 3, "IMO") != 0 || !all_digits(num, 3)))
      return refuse(&c, "platform.IDNumber", "an IMO number must be IMO and seven digits, as in IMO9074729");
  }

  std::string& o = *metadata;
  // The opening brace has no indent, since the text follows a member's name on the same line; the
  // lines below are indented for their depth in the whole document. Neither object is empty: the
  // required and filled-in fields give trustedNode its lines, and platform has at least
  // dataProcessed.
  o = "{\n    \"trustedNode\": {\n";
  join(&o, tl);
  o += "    },\n    \"platform\": {\n";
  join(&o, pl);
  o += "    }\n  }";
  return true;
}

namespace {

// Writes the rows that have a `fill`, as one member a line. Names and `fill` texts go out without
// escaping, so the tables must hold ones that need none.
template <size_t N>
void template_object(out_t* out, const field_t (&t)[N], const char* indent, bool sensors)
{
  std::vector<std::string> lines;
  for (const field_t& f : t) {
    // One sample sensor on a single line, made from the rows of sensor_ that have a `fill`. The
    // sensors row has no `fill` of its own, so the test after this block skips it; with one, the
    // member would appear twice.
    if (f.kind == K_SENSORS && sensors) {
      std::string l = std::string(indent) + "\"sensors\": [\n" + indent + "  {";
      bool first = true;
      for (const field_t& s : sensor_) {
        if (!s.fill)
          continue;
        l += std::string(first ? "" : ", ") + "\"" + s.name + "\": " + s.fill;
        first = false;
      }
      lines.push_back(l + "}\n" + indent + "]");
    }
    if (!f.fill)
      continue;
    lines.push_back(std::string(indent) + "\"" + f.name + "\": " + f.fill);
  }
  for (size_t k = 0; k < lines.size(); k++) {
    out_str(out, lines[k].c_str());
    out_str(out, k + 1 < lines.size() ? ",\n" : "\n");
  }
}

// A required field is marked with a star, the others with spaces of the same width, so the names
// line up. For the sensors row the function calls itself on sensor_, further indented; that table
// has no row of kind K_SENSORS, so it goes no deeper.
template <size_t N>
void help_fields(out_t* out, const field_t (&t)[N], const char* indent)
{
  for (const field_t& f : t) {
    out_str(out, indent);
    out_str(out, f.required ? "* " : "  ");
    out_str(out, f.name);
    out_lit(out, "\n");
    out_str(out, indent);
    out_lit(out, "    ");
    out_str(out, f.help);
    out_lit(out, "\n");
    if (f.kind == K_SENSORS)
      help_fields(out, sensor_, "      ");
  }
}

}  // namespace

// Uses the same tables as the checks, so the template's names are ones they accept. As printed it
// is not yet a valid vessel file: required texts such as providerEmail are empty and are refused
// until filled in.
void csb_vessel_template(out_t* out)
{
  out_lit(out, "{\n  \"trustedNode\": {\n");
  template_object(out, trusted_node_, "    ", false);
  out_lit(out, "  },\n  \"platform\": {\n");
  template_object(out, platform_, "    ", true);
  out_lit(out, "  }\n}\n");
}

void csb_vessel_help(out_t* out)
{
  out_lit(out,
          "The vessel file (-m VESSEL.json) is a JSON object with the members trustedNode and platform, under the\n"
          "field names of the CSB format; csbcast -t prints one to fill in. Fields marked * are required; an empty\n"
          "text or null is as if the field were left out. Your trusted node (the organisation that collects\n"
          "soundings and forwards them to the IHO's data centre for bathymetry) gives you its name, its email\n"
          "address and your vessel's ID.\n\n"
          "trustedNode: the trusted node, your vessel's ID and how the soundings were taken\n");
  help_fields(out, trusted_node_, "  ");
  out_lit(out, "\nplatform: the vessel (all optional)\n");
  help_fields(out, platform_, "  ");
}
