// SPDX-License-Identifier: MIT
// brinecast's words for what stops the archive reader: the message the
// program prints on standard error before it ends with status 1. The page
// ends the log of a card it cannot read with the same line.
#ifndef BRINECAST_FAILURES_H
#define BRINECAST_FAILURES_H

#include <cstddef>

#include "fsh_container.h"

// The message of `f` into `buf` of capacity `len`, line feed included
// ("# " first for a fault of the file, the call's name and the system's
// text for a failed call); its length, as snprintf counts it.
int brinecast_failure_text(const fsh_failure_t* f, char* buf, size_t len);

#endif
