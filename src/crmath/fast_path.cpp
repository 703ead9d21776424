// SPDX-License-Identifier: MIT
// The fast paths' rounding test, for the tests.
#include "crmath.h"
#include "fast_path.h"

using namespace crmath;

bool cr_rounds(const cr_approx* a, double* r) { return rounds(*a, r); }
