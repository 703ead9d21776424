// SPDX-License-Identifier: MIT
// AFL++ persistent-mode driver around a program's own, unchanged main. The
// target is linked with --wrap=main: the C runtime's call of main lands in
// __wrap_main here, and __real_main is the program's main. Each input is
// put on standard input as a regular (seekable, mappable) file, exactly as
// a user's redirection would, and the program runs start to end; a fatal
// path that exits simply ends this process and AFL++ starts a new one.
#include <cstdio>
#include <unistd.h>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>

extern "C" int __real_main(int argc, char** argv);

__AFL_FUZZ_INIT();

extern "C" int __wrap_main(int argc, char** argv)
{
  int in = memfd_create("input", 0);
  int devnull = open("/dev/null", O_WRONLY);
  if (in < 0 || devnull < 0)
    return 2;
  dup2(devnull, 1);
  dup2(devnull, 2);
  __AFL_INIT();
  const unsigned char* buf = __AFL_FUZZ_TESTCASE_BUF;
  while (__AFL_LOOP(1000)) {
    ssize_t len = __AFL_FUZZ_TESTCASE_LEN;
    if (ftruncate(in, 0) != 0 || pwrite(in, buf, static_cast<size_t>(len), 0) != len)
      return 2;
    lseek(in, 0, SEEK_SET);
    dup2(in, 0);
    std::vector<char*> args(argv, argv + argc + 1);  // getopt permutes them
    optind = 0;                                       // and keeps state
    __real_main(argc, args.data());
  }
  return 0;
}
