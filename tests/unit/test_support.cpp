// SPDX-License-Identifier: MIT
#include "test_support.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

// Collects what the archive reader logs and builds input files from descriptions for the unit
// tests. Both strings and the flag are shared by the whole process: mark_damage() flags just the
// next line, which keep_line() then adds to both strings. Constructing a test_archive clears them
// first, so they then hold the log of that read.
static std::string log_, damage_;
static bool damage_next_;

static void keep_line(void*, const char* fmt, va_list ap)
{
  char buf[1024];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  log_ += "# ";
  log_ += buf;
  if (damage_next_)
    (damage_ += "# ") += buf;
  damage_next_ = false;
}

static void mark_damage(void*) { damage_next_ = true; }

const fsh_log_t* test_log()
{
  static const fsh_log_t log = {keep_line, mark_damage, nullptr};
  return &log;
}

const std::string& logged() { return log_; }
const std::string& damage_logged() { return damage_; }
void clear_log()
{
  log_.clear();
  damage_.clear();
  damage_next_ = false;
}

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
  // The open descriptor keeps the data readable after the file's name is removed, so the caller
  // has only the descriptor to close.
  unlink(bin.c_str());
  unlink(desc.c_str());
  rmdir(dir);
  return fd;
}

test_archive::test_archive(const std::string& description) : fsh_archive_t{}
{
  clear_log();
  int fd = fixture_fd(description);
  fsh_failure_t fail;
  if (!fsh_archive_read_fd(fd, this, &fail, test_log()))
    ADD_FAILURE() << "the archive was not read: failure kind " << fail.kind << "\n" << description;
  close(fd);
}

test_archive::~test_archive() { fsh_archive_free(this); }
