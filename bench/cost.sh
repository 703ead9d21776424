#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Linear cost on generated multi-FLOB archives: CPU time within 0.05 s +
# 60 ns per input byte + 2 us per written record, peak memory within
# 8 MiB + 4 x the input, output within 400 bytes per record (the bounds of
# tests/property/costprop.cpp, stated in docs/RELIABILITY.md). Then the per-FLOB scaling.
#   bench/cost.sh [BUILD_DIR] [ARCHIVES]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
"$build/tests/property/costprop" "$build/src/brinecast" "${2:-200}" --bounds
"$root/bench/flobs.sh" "$build"
