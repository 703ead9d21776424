// SPDX-License-Identifier: MIT
// A small strict JSON reader (RFC 8259) for the files a user writes by
// hand, such as csbcast's vessel file: the whole text is parsed into a
// tree of values, or refused with the line and column of the first fault
// and what is wrong there.
//
// Strict where a lenient reader would guess: no comments, no trailing
// commas, no single quotes, no NaN or Infinity, no control characters in
// strings, no lone surrogates, text only in UTF-8, and no member named
// twice in one object (which of the two would count is not defined). A
// byte order mark before the text is skipped, as some editors write one.
// Numbers keep their value as a double; one too large for a double is
// refused.
#ifndef JSONREAD_H
#define JSONREAD_H

#include <cstddef>
#include <string>
#include <vector>

struct json_member_t;

struct json_value_t {
  enum kind_t { JSON_NULL, JSON_BOOL, JSON_NUMBER, JSON_STRING, JSON_ARRAY, JSON_OBJECT } kind = JSON_NULL;
  bool boolean = false;
  double number = 0;
  std::string text;  // a string's value, UTF-8
  std::vector<json_value_t> items;                              // an array's
  std::vector<json_member_t> members;  // an object's, in the file's order
};

// A member of an object: its name and its value.
struct json_member_t {
  std::string first;
  json_value_t second;
};

// The deepest nesting of arrays and objects taken.
constexpr int JSON_MAX_DEPTH = 32;

// Parses the `n` bytes at `p` as one JSON value. False with `err` set to
// "line L, column C: what" at the first fault.
bool json_parse(const char* p, size_t n, json_value_t* out, std::string* err);

// The member `name` of an object, or null.
const json_value_t* json_member(const json_value_t* obj, const char* name);

#endif
