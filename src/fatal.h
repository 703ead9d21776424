// SPDX-License-Identifier: MIT
// The programs' one fatal report. Only the programs' mains link it, and the
// WebAssembly modules' operator new (web/wasm/out_of_memory.cpp), which ends
// a module whose memory has run out: the readers, which the GDAL plugin and
// the page link too, return what went wrong and leave the ending to their
// host.
#ifndef FATAL_H
#define FATAL_H

// Writes the formatted message to standard error and ends the process with
// status 1. The callers put the line feed into their format.
[[noreturn]] void fatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// "name: system error text" for the current errno, then status 1.
[[noreturn]] void fatal_errno(const char* name);

#endif
