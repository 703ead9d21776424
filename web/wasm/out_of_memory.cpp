// SPDX-License-Identifier: MIT
// operator new and new[] of the WebAssembly builds. Debian's libc++ for
// WASI is built without exceptions: there its operator new answers a
// failed malloc with a null pointer, and a container carries on writing
// through it (address 0 is ordinary memory in WebAssembly, nothing faults):
// a log grown past the memory's limit became a trap in the reader far from
// the cause, a string copy a loop that never ends. Here a failed
// allocation ends the run as the programs end one whose malloc fails:
// "malloc: Cannot allocate memory" on standard error and status 1. The
// page's reader (a reactor) ends the same way; the page takes that exit
// for the reader's refusal of the file, with the message, and drops the
// instance. The delete operators stay libc++'s (free).
#include <cerrno>
#include <cstdlib>
#include <new>

#include "fatal.h"

namespace {

[[noreturn]] void out_of_memory()
{
  errno = ENOMEM;
  fatal_errno("malloc");
}

void* allocate(std::size_t n)
{
  if (void* p = std::malloc(n ? n : 1))
    return p;
  out_of_memory();
}

void* allocate_aligned(std::size_t n, std::align_val_t align)
{
  std::size_t a = static_cast<std::size_t>(align);
  if (a < sizeof(void*))
    a = sizeof(void*);
  void* p = nullptr;
  if (posix_memalign(&p, a, n ? n : 1) == 0)
    return p;
  out_of_memory();
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return allocate_aligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocate_aligned(n, a); }
