// SPDX-License-Identifier: MIT
// Helpers of the unit tests: inputs built by fixgen from descriptions given
// inline, and a log that the tests can read.
#ifndef TEST_SUPPORT_H
#define TEST_SUPPORT_H

#include <string>

#include "fshfunc.h"

// Everything logged through vlog since the last clear_log().
const std::string& logged();
void clear_log();

// Builds the file of `description` and returns a descriptor open on it.
int fixture_fd(const std::string& description);

// The archive of `description`, read and decoded as brinecast reads it;
// released when it goes.
struct test_archive : fsh_archive_t {
  explicit test_archive(const std::string& description);
  ~test_archive();
  test_archive(const test_archive&) = delete;
  test_archive& operator=(const test_archive&) = delete;
};

#endif
