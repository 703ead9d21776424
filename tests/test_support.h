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

// Reads a whole archive as brinecast does; the caller releases it with
// free_archive.
fsh_block_t* read_archive(const std::string& description);
void free_archive(fsh_block_t* blk);

#endif
