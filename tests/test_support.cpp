// SPDX-License-Identifier: MIT
#include "test_support.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

// Collects log output in one string that lasts across tests until cleared, and builds binary
// fixtures through a temporary directory.
static std::string log_;

int vlog(const char* fmt, ...)
{
  if (!fmt)
    return 0;
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  // Text past 1023 bytes is cut, though n counts its full length.
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  log_ += "# ";
  log_ += buf;
  return n;
}

const std::string& logged() { return log_; }
void clear_log() { log_.clear(); }

int fixture_fd(const std::string& description)
{
  char dir[] = "/tmp/fshtestXXXXXX";
  if (!mkdtemp(dir))
    ADD_FAILURE() << "mkdtemp";
  std::string desc = std::string(dir) + "/in.txt", bin = std::string(dir) + "/in.bin";
  // The temporary stream closes with this statement, flushing the text before fixgen reads it.
  std::ofstream(desc) << description;
  std::string cmd = std::string(FIXGEN) + " " + desc + " " + bin;
  EXPECT_EQ(std::system(cmd.c_str()), 0) << description;
  int fd = open(bin.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  // The open descriptor keeps the data readable; rmdir needs both names gone first.
  unlink(bin.c_str());
  unlink(desc.c_str());
  rmdir(dir);
  return fd;
}

test_archive::test_archive(const std::string& description) : fsh_archive_t{}
{
  // Drops earlier tests' lines, so logged() starts with this read.
  clear_log();
  int fd = fixture_fd(description);
  fsh_archive_read(fd, this);
  close(fd);
}

test_archive::~test_archive() { fsh_archive_free(this); }
