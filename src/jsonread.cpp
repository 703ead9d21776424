// SPDX-License-Identifier: MIT
// The strict JSON reader: a recursive descent over the bytes, bounded in
// depth, that never reads past the end of its input.
#include "jsonread.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Parses JSON text into a tree of json_value_t by recursive descent. One parser_t is shared by the
// whole descent: its cursor `i` stands on the first byte of a token when that token's function is
// called, and just past it on success. json_parse sets up the cursor and calls parse_value, which
// picks a function by the first byte; arrays and objects call parse_value again for their
// contents. A fault writes the message and returns false, which each caller passes straight up, so
// parsing stops there and the tree may be left partly filled.
struct parser_t {
  const unsigned char* p;
  size_t n, i;
  std::string* err;
  bool failed;
};

// Line and column (from 1, counted in characters) of byte `at`.
void position(const parser_t* s, size_t at, int* line, int* col)
{
  // Computed from the start of the text, which is affordable because it happens only for the fault
  // reported.
  int l = 1, c = 1;
  for (size_t k = 0; k < at && k < s->n; k++) {
    if (s->p[k] == '\n') {
      l++;
      // UTF-8 continuation bytes (10xxxxxx) do not advance the column, so a two-byte letter such
      // as é counts as one.
      c = 1;
    } else if ((s->p[k] & 0xc0) != 0x80) {
      c++;
    }
  }
  *line = l;
  *col = c;
}

bool fail_at(parser_t* s, size_t at, const char* what)
{
  // The first message is kept; a later call cannot overwrite it.
  if (!s->failed) {
    int l, c;
    position(s, at, &l, &c);
    *s->err = "line " + std::to_string(l) + ", column " + std::to_string(c) + ": " + what;
    s->failed = true;
  }
  // The constant false lets callers report and give up in one statement, `return fail(...)`.
  return false;
}

bool fail(parser_t* s, const char* what) { return fail_at(s, s->i, what); }

void skip_space(parser_t* s)
{
  while (s->i < s->n && (s->p[s->i] == ' ' || s->p[s->i] == '\t' || s->p[s->i] == '\n' || s->p[s->i] == '\r'))
    s->i++;
}

// Compares only the word's own length, so "truex" passes here and the x is refused by the caller,
// which expects a separator or the end. The subtraction cannot wrap, as `i` never exceeds `n`.
bool literal(parser_t* s, const char* word)
{
  size_t len = std::strlen(word);
  if (s->n - s->i < len || std::memcmp(s->p + s->i, word, len) != 0)
    return fail(s, "not a JSON value (a string in double quotes, a number, true, false, null, an object or an array)");
  s->i += len;
  return true;
}

int hex_digit(unsigned char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Four hex digits after "\u".
bool hex4(parser_t* s, uint32_t* v)
{
  if (s->n - s->i < 4)
    return fail(s, "\\u needs four hex digits");
  uint32_t x = 0;
  for (int k = 0; k < 4; k++) {
    int d = hex_digit(s->p[s->i + static_cast<size_t>(k)]);
    // The cursor has not moved yet, so the fault is reported at the first of the four digits,
    // whichever one is bad.
    if (d < 0)
      return fail(s, "\\u needs four hex digits");
    x = x * 16 + static_cast<uint32_t>(d);
  }
  s->i += 4;
  *v = x;
  return true;
}

// Appends one code point as 1 to 4 bytes; U+20AC, for example, takes the three-byte branch and
// becomes E2 82 AC. It does not check for surrogates, so parse_string must have refused or
// combined them before the call.
void put_utf8(std::string* o, uint32_t cp)
{
  if (cp < 0x80) {
    o->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    o->push_back(static_cast<char>(0xc0 | cp >> 6));
    o->push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else if (cp < 0x10000) {
    o->push_back(static_cast<char>(0xe0 | cp >> 12));
    o->push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3f)));
    o->push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else {
    o->push_back(static_cast<char>(0xf0 | cp >> 18));
    o->push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3f)));
    o->push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3f)));
    o->push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  }
}

// Length of the valid UTF-8 sequence at i (1 to 4), or 0 (overlong forms,
// surrogates and values above U+10FFFF are not valid).
size_t utf8_len(const parser_t* s, size_t i)
{
  const unsigned char* p = s->p + i;
  const size_t left = s->n - i;
  const unsigned char c = p[0];
  if (c < 0x80)
    return 1;
  size_t len;
  uint32_t cp, min;
  // The lead bytes C0 and C1 could only begin overlong forms, and F5 upward only values above
  // U+10FFFF, so they fall through to 0 like a stray continuation byte.
  if (c >= 0xc2 && c <= 0xdf) {
    len = 2, cp = c & 0x1f, min = 0x80;
  } else if (c >= 0xe0 && c <= 0xef) {
    len = 3, cp = c & 0x0f, min = 0x800;
  } else if (c >= 0xf0 && c <= 0xf4) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // Must come before the loop, which would otherwise read past the input when a sequence is cut
  // off at the end.
  if (left < len)
    return 0;
  for (size_t k = 1; k < len; k++) {
    if ((p[k] & 0xc0) != 0x80)
      return 0;
    cp = cp << 6 | (p[k] & 0x3f);
  }
  // `min` catches the overlong forms the lead byte does not reveal: E0 80 AF decodes to 0x2F,
  // below the 0x800 that three bytes must reach.
  if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
    return 0;
  return len;
}

// Appends to `o` without clearing it, so the caller passes an empty string; the cursor must be on
// the opening quote.
bool parse_string(parser_t* s, std::string* o)
{
  s->i++;  // the opening quote
  for (;;) {
    if (s->i >= s->n)
      return fail(s, "the text ends inside a string (a closing \" is missing)");
    const unsigned char c = s->p[s->i];
    if (c == '"') {
      s->i++;
      return true;
    }
    if (c < 0x20)
      return fail(s, c == '\n' ? "a line ends inside a string (a closing \" is missing, or write \\n)"
                               : "a control character inside a string (write it as \\u00XX)");
    if (c == '\\') {
      // Remembers the backslash, so that a bad escape is reported where it begins and not where
      // the cursor has got to.
      const size_t at = s->i;
      if (++s->i >= s->n)
        return fail(s, "the text ends inside a string");
      const unsigned char e = s->p[s->i++];
      switch (e) {
        case '"': o->push_back('"'); break;
        case '\\': o->push_back('\\'); break;
        case '/': o->push_back('/'); break;
        case 'b': o->push_back('\b'); break;
        case 'f': o->push_back('\f'); break;
        case 'n': o->push_back('\n'); break;
        case 'r': o->push_back('\r'); break;
        case 't': o->push_back('\t'); break;
        case 'u': {
          uint32_t cp;
          if (!hex4(s, &cp))
            return false;
          // A low surrogate is valid only as the second half of a pair, which is consumed below;
          // one met here has no partner.
          if (cp >= 0xdc00 && cp <= 0xdfff)
            return fail_at(s, at, "a lone low surrogate (\\uDC00 to \\uDFFF) is not a character");
          if (cp >= 0xd800 && cp <= 0xdbff) {
            uint32_t lo;
            if (s->n - s->i < 2 || s->p[s->i] != '\\' || s->p[s->i + 1] != 'u')
              return fail_at(s, at, "a high surrogate (\\uD800 to \\uDBFF) must be followed by a low one");
            s->i += 2;
            if (!hex4(s, &lo))
              return false;
            if (lo < 0xdc00 || lo > 0xdfff)
              return fail_at(s, at, "a high surrogate (\\uD800 to \\uDBFF) must be followed by a low one");
            cp = 0x10000 + ((cp - 0xd800) << 10) + (lo - 0xdc00);
          }
          put_utf8(o, cp);
          break;
        }
        default: return fail_at(s, at, "an unknown escape (JSON has \\\" \\\\ \\/ \\b \\f \\n \\r \\t \\uXXXX)");
      }
      continue;
    }
    // Anything else is copied as a whole checked sequence, so the stored text is valid UTF-8.
    const size_t len = utf8_len(s, s->i);
    if (len == 0)
      return fail(s, "not UTF-8 text (save the file as UTF-8)");
    o->append(reinterpret_cast<const char*>(s->p + s->i), len);
    s->i += len;
  }
}

// False at the end of the input too, which spares parse_number separate end checks before each
// digit.
bool is_digit(const parser_t* s, size_t i) { return i < s->n && s->p[i] >= '0' && s->p[i] <= '9'; }

bool parse_number(parser_t* s, json_value_t* v)
{
  // The scan runs on a local index and `s->i` moves only once the number is accepted, so faults
  // point at its first character.
  const size_t start = s->i;
  size_t i = s->i;
  if (i < s->n && s->p[i] == '-')
    i++;
  // parse_value sends every unrecognised first byte here, hence a message about values in general
  // and not about numbers.
  if (!is_digit(s, i))
    return fail(s, "not a JSON value (a string in double quotes, a number, true, false, null, an object or an array)");
  if (s->p[i] == '0') {
    i++;
    // A lone 0 may still be followed by a fraction or exponent, as in 0.5 or 0e1; only another
    // digit is refused.
    if (is_digit(s, i))
      return fail_at(s, start, "a number must not begin with 0 (write 7, not 07)");
  } else {
    while (is_digit(s, i))
      i++;
  }
  if (i < s->n && s->p[i] == '.') {
    i++;
    if (!is_digit(s, i))
      return fail_at(s, start, "a number needs a digit after its decimal point");
    while (is_digit(s, i))
      i++;
  }
  if (i < s->n && (s->p[i] == 'e' || s->p[i] == 'E')) {
    i++;
    if (i < s->n && (s->p[i] == '+' || s->p[i] == '-'))
      i++;
    if (!is_digit(s, i))
      return fail_at(s, start, "a number needs a digit in its exponent");
    while (is_digit(s, i))
      i++;
  }
  // strtod in the C locale's terms: the grammar above leaves only digits,
  // '-', '.', 'e', '+', so the locale's decimal point cannot differ.
  std::string t(reinterpret_cast<const char*>(s->p + start), i - start);
  char* end = nullptr;
  const double d = std::strtod(t.c_str(), &end);
  // strtod returns infinity on overflow, as for 1e999. A number too small for a double is not
  // refused and comes out as zero or nearly so.
  if (!std::isfinite(d))
    return fail_at(s, start, "a number too large");
  v->kind = json_value_t::JSON_NUMBER;
  v->number = d;
  s->i = i;
  return true;
}

// Declared ahead because arrays and objects call it and it calls them.
bool parse_value(parser_t* s, json_value_t* v, int depth);

bool parse_array(parser_t* s, json_value_t* v, int depth)
{
  v->kind = json_value_t::JSON_ARRAY;
  s->i++;
  skip_space(s);
  // The empty array is settled before the loop, so a ] found at the top of the loop can only
  // follow a comma.
  if (s->i < s->n && s->p[s->i] == ']') {
    s->i++;
    return true;
  }
  for (;;) {
    skip_space(s);
    if (s->i < s->n && s->p[s->i] == ']')
      return fail(s, "a comma before ] (JSON allows none after the last item)");
    // The item is added first and parsed in place, so no finished subtree is copied. The reference
    // stays good during the call, since the recursion adds only to the item's own vectors.
    v->items.emplace_back();
    if (!parse_value(s, &v->items.back(), depth + 1))
      return false;
    skip_space(s);
    if (s->i >= s->n)
      return fail(s, "the text ends inside an array (a closing ] is missing)");
    if (s->p[s->i] == ']') {
      s->i++;
      return true;
    }
    if (s->p[s->i] != ',')
      return fail(s, "a comma or ] expected after an item of an array");
    s->i++;
  }
}

bool parse_object(parser_t* s, json_value_t* v, int depth)
{
  // Set before any member is read: json_member answers null for anything but an object, and the
  // duplicate check below would then find nothing.
  v->kind = json_value_t::JSON_OBJECT;
  s->i++;
  skip_space(s);
  if (s->i < s->n && s->p[s->i] == '}') {
    s->i++;
    return true;
  }
  for (;;) {
    skip_space(s);
    if (s->i < s->n && s->p[s->i] == '}')
      return fail(s, "a comma before } (JSON allows none after the last member)");
    if (s->i >= s->n || s->p[s->i] != '"')
      return fail(s, "a member's name in double quotes expected");
    const size_t at = s->i;
    std::string name;
    if (!parse_string(s, &name))
      return false;
    if (json_member(v, name.c_str()) || name.find('\0') != std::string::npos) {
      std::string what = "the member \"" + name + "\" is named twice in this object";
      if (name.find('\0') != std::string::npos)
        what = "a member's name holds a zero character";
      return fail_at(s, at, what.c_str());
    }
    skip_space(s);
    if (s->i >= s->n || s->p[s->i] != ':')
      return fail(s, "a colon expected after a member's name");
    s->i++;
    skip_space(s);
    v->members.push_back({name, json_value_t{}});
    if (!parse_value(s, &v->members.back().second, depth + 1))
      return false;
    skip_space(s);
    if (s->i >= s->n)
      return fail(s, "the text ends inside an object (a closing } is missing)");
    if (s->p[s->i] == '}') {
      s->i++;
      return true;
    }
    if (s->p[s->i] != ',')
      return fail(s, "a comma or } expected after a member of an object");
    s->i++;
  }
}

bool parse_value(parser_t* s, json_value_t* v, int depth)
{
  skip_space(s);
  if (s->i >= s->n)
    return fail(s, "the text ends where a value is expected");
  const unsigned char c = s->p[s->i];
  // The outermost value has depth 0, so 32 nested levels are taken and the 33rd bracket is
  // refused; plain values inside the 32nd level still pass. This bounds the recursion and thus the
  // stack used.
  if ((c == '[' || c == '{') && depth >= JSON_MAX_DEPTH)
    return fail(s, "arrays and objects nested too deep");
  switch (c) {
    case '{': return parse_object(s, v, depth);
    case '[': return parse_array(s, v, depth);
    case '"': v->kind = json_value_t::JSON_STRING; return parse_string(s, &v->text);
    // Kind and value are set before the word is checked; if it turns out misspelt, the false
    // result tells the caller to disregard them.
    case 't': v->kind = json_value_t::JSON_BOOL; v->boolean = true; return literal(s, "true");
    case 'f': v->kind = json_value_t::JSON_BOOL; v->boolean = false; return literal(s, "false");
    case 'n': v->kind = json_value_t::JSON_NULL; return literal(s, "null");
    default: return parse_number(s, v);
  }
}

}  // namespace

bool json_parse(const char* p, size_t n, json_value_t* out, std::string* err)
{
  parser_t s{reinterpret_cast<const unsigned char*>(p), n, 0, err, false};
  if (n >= 3 && std::memcmp(p, "\xef\xbb\xbf", 3) == 0)
    s.i = 3;
  *out = json_value_t{};
  if (!parse_value(&s, out, 0))
    return false;
  skip_space(&s);
  // Only white space may follow the value: "1 2" is refused at column 3.
  if (s.i != s.n)
    return fail(&s, "more text after the end of the value");
  return true;
}

const json_value_t* json_member(const json_value_t* obj, const char* name)
{
  if (obj->kind != json_value_t::JSON_OBJECT)
    return nullptr;
  // A linear search that returns the first match. The pointer leads into `obj` itself, so it lasts
  // only while that object and its member list are unchanged.
  for (const auto& m : obj->members)
    if (m.first == name)
      return &m.second;
  return nullptr;
}
