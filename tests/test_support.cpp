// SPDX-License-Identifier: MIT
#include "test_support.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

static std::string log_;

int vlog(const char* fmt, ...)
{
  if (!fmt)
    return 0;
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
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
  std::ofstream(desc) << description;
  std::string cmd = std::string(FIXGEN) + " " + desc + " " + bin;
  EXPECT_EQ(std::system(cmd.c_str()), 0) << description;
  int fd = open(bin.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  unlink(bin.c_str());
  unlink(desc.c_str());
  rmdir(dir);
  return fd;
}

fsh_block_t* read_archive(const std::string& description)
{
  int fd = fixture_fd(description);
  fsh_file_header_t fhdr;
  EXPECT_EQ(fsh_read_file_header(fd, &fhdr), 0);
  fsh_block_t* blk = fsh_read_flobs(fd, &fhdr);
  close(fd);
  return blk;
}

void free_archive(fsh_block_t* blk)
{
  fsh_free_block_data(blk);
  std::free(blk);
}
