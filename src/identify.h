// SPDX-License-Identifier: MIT
// Which reader a file is for, told from its first bytes by the rules of
// the table of kinds (kinds.def): the one rule that brinecast's refusal of
// a file without the archive magic and the page's choice of a reader
// follow.
//
// An archive begins with its magic. An ADM track file has none, so it is
// told by its header's own fields holding together: the header descriptor
// table starts after the 45-byte header, has 1 to 4096 entries and ends in
// the first 64 KiB, and the header data area starts after the header. The
// data descriptor table is not looked at: no reader interprets it, and a
// file whose data table lies anywhere, or nowhere, is converted all the
// same. What the tables and fields say beyond that (a count without an
// offset, points past the end of the file) is the ADM reader's to cut and
// report, as keelread does: a damaged track file is still one. A GPX or
// any other text fails at the table's offset and size, which its letters
// make huge; random bytes pass with a chance near 2^-36.
#ifndef IDENTIFY_H
#define IDENTIFY_H

#include <cstddef>
#include <cstdint>

// The kinds of file, in the order of their table (kinds.def): FILE_FSH =
// 1, FILE_ADM = 2; 0 for a file of no kind.
#define BRINE_KIND(kind, name, rule, program, label, unlike, csb, advice) kind,
enum file_kind_t {
  FILE_UNKNOWN = 0,
#include "kinds.def"
};
#undef BRINE_KIND

// The bytes from the start of a file that decide its kind.
constexpr size_t FILE_KIND_BYTES = 64;

// True when the `have` bytes at `p` begin with the archive magic
// "RL90 FLASH FILE" (the 16th byte of the header is not examined).
bool fsh_has_magic(const uint8_t* p, size_t have);
// True when the `have` bytes at `p` begin with an ADM header whose own
// fields hold together (and not with the archive magic).
bool adm_header_holds(const uint8_t* p, size_t have);
// The same test, saying why a file fails it: false when the header holds;
// else true, with the first field that does not hold in `why` (`n` bytes
// at most, a text such as "its header descriptor table has 0 entries, not
// 1 to 4096"; `why` may be null).
bool adm_header_fault(const uint8_t* p, size_t have, char* why, size_t n);
// The kind of a file whose first `have` bytes are at `p`: the first of
// the table whose rule holds.
file_kind_t file_kind(const uint8_t* p, size_t have);

// A row of the table of kinds.
struct file_kind_row {
  file_kind_t kind;
  const char* name;     // "fsh", "adm"
  bool (*holds)(const uint8_t* p, size_t have);
  const char* program;  // the program that converts it
};

#define BRINE_KIND(kind, name, rule, program, label, unlike, csb, advice) {kind, #name, rule, #program},
inline constexpr file_kind_row file_kinds[] = {
#include "kinds.def"
};
#undef BRINE_KIND

// The row of `kind`; null for FILE_UNKNOWN or a value of no kind.
const file_kind_row* file_kind_of(int kind);

#endif
