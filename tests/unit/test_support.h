// SPDX-License-Identifier: MIT
// Helpers of the unit tests: inputs built by fixgen from descriptions given
// inline, and a log that the tests can read.
#ifndef TEST_SUPPORT_H
#define TEST_SUPPORT_H

#include <string>

#include "fshfunc.h"

// A log sink that keeps what the reader logs, each line after "# ", for
// logged(); the lines that say a block or record was cut or skipped also
// for damage_logged().
const fsh_log_t* test_log();
// Everything logged through test_log() since the last clear_log().
const std::string& logged();
const std::string& damage_logged();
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
