// SPDX-License-Identifier: MIT
// getopt as the GNU C library has it, for the web build, whose C library
// (wasi-libc, from musl) has its own: musl stops at the first operand and
// words its messages differently ("unrecognized option: x"), so the same
// command line would be read differently and say other things than the
// native program. This one, linked into the modules in place of the C
// library's, permutes as glibc does (options after operands are still
// options, "--" ends them, POSIXLY_CORRECT or a leading '+' stops at the
// first operand) and writes glibc's messages:
//   PROG: invalid option -- 'x'
//   PROG: option requires an argument -- 'f'
// Short options only, which is all the programs use.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

char* optarg;
int optind = 1, opterr = 1, optopt;

namespace {
// Operands met so far lie in argv[first_nonopt, last_nonopt); they are
// moved behind the options that follow them.
int first_nonopt, last_nonopt;
const char* nextchar;  // rest of the option cluster being read
bool started, in_order;

bool is_operand(char* const* argv, int i) { return argv[i][0] != '-' || argv[i][1] == '\0'; }

// Moves the operands in [first_nonopt, last_nonopt) behind the options in
// [last_nonopt, optind).
void exchange(char* const* argv)
{
  char** a = const_cast<char**>(argv);
  std::rotate(a + first_nonopt, a + last_nonopt, a + optind);
  first_nonopt += optind - last_nonopt;
  last_nonopt = optind;
}
}  // namespace

int getopt(int argc, char* const argv[], const char* optstring)
{
  if (optind == 0 || !started) {
    if (optind == 0)
      optind = 1;
    first_nonopt = last_nonopt = optind;
    nextchar = nullptr;
    in_order = optstring[0] == '+' || std::getenv("POSIXLY_CORRECT");
    started = true;
  }
  if (optstring[0] == '+' || optstring[0] == '-')
    optstring++;

  if (!nextchar || *nextchar == '\0') {
    if (last_nonopt > optind)
      last_nonopt = optind;
    if (first_nonopt > optind)
      first_nonopt = optind;
    if (!in_order) {
      if (first_nonopt != last_nonopt && last_nonopt != optind)
        exchange(argv);
      else if (last_nonopt != optind)
        first_nonopt = optind;
      while (optind < argc && is_operand(argv, optind))
        optind++;
      last_nonopt = optind;
    }
    if (optind != argc && !std::strcmp(argv[optind], "--")) {
      optind++;
      if (first_nonopt != last_nonopt && last_nonopt != optind)
        exchange(argv);
      else if (first_nonopt == last_nonopt)
        first_nonopt = optind;
      last_nonopt = argc;
      optind = argc;
    }
    if (optind == argc) {
      if (first_nonopt != last_nonopt)
        optind = first_nonopt;
      return -1;
    }
    if (is_operand(argv, optind))
      return -1;  // in order: the first operand ends the options
    nextchar = argv[optind] + 1;
  }

  const char c = *nextchar++;
  const char* letter = c ? std::strchr(optstring, c) : nullptr;
  if (*nextchar == '\0')
    optind++;
  if (!letter || c == ':' || c == ';') {
    if (opterr && optstring[0] != ':')
      std::fprintf(stderr, "%s: invalid option -- '%c'\n", argv[0], c);
    optopt = static_cast<unsigned char>(c);
    return '?';
  }
  if (letter[1] == ':') {
    if (*nextchar != '\0') {
      optarg = const_cast<char*>(nextchar);
      optind++;
    } else if (letter[2] == ':') {
      optarg = nullptr;  // an optional argument is attached or absent
    } else if (optind == argc) {
      if (opterr && optstring[0] != ':')
        std::fprintf(stderr, "%s: option requires an argument -- '%c'\n", argv[0], c);
      optopt = static_cast<unsigned char>(c);
      nextchar = nullptr;
      return optstring[0] == ':' ? ':' : '?';
    } else {
      optarg = argv[optind++];
    }
    nextchar = nullptr;
  }
  return static_cast<unsigned char>(c);
}
