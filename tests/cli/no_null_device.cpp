// SPDX-License-Identifier: MIT
// Preloaded into a program (LD_PRELOAD) to take the null device away: an
// open of /dev/null fails with EACCES, as on a system whose /dev is not
// there or not writable; every other open goes to the C library's.
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>

namespace {
using open_fn = int (*)(const char*, int, ...);

int open_unless_null(const char* name, const char* path, int flags, va_list ap)
{
  if (path && std::strcmp(path, "/dev/null") == 0) {
    errno = EACCES;
    return -1;
  }
  // The mode is there only when a file may be made.
  mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(ap, int)) : 0;
  static open_fn next[2];
  open_fn& f = next[name[4] != '\0'];
  if (!f)
    f = reinterpret_cast<open_fn>(dlsym(RTLD_NEXT, name));
  return f(path, flags, mode);
}
}  // namespace

extern "C" int open(const char* path, int flags, ...)
{
  va_list ap;
  va_start(ap, flags);
  int fd = open_unless_null("open", path, flags, ap);
  va_end(ap);
  return fd;
}

extern "C" int open64(const char* path, int flags, ...)
{
  va_list ap;
  va_start(ap, flags);
  int fd = open_unless_null("open64", path, flags, ap);
  va_end(ap);
  return fd;
}
