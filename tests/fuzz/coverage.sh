#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Line coverage of the sources reached by the fuzzers' corpora: replays
# every queue entry of build-afl/fuzz through a --coverage build in every
# format and prints gcov's summary per source file.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-cov
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DBRINE_TESTS=OFF -DCMAKE_CXX_FLAGS=--coverage \
  -DCMAKE_EXE_LINKER_FLAGS=--coverage > /dev/null
cmake --build "$build" -j"$(nproc)" --target brinecast keelread > /dev/null
find "$build" -name '*.gcda' -delete
for f in "$root"/build-afl/fuzz/brinecast/*/queue/id*; do
  for a in "-c" "-f osm" "-f gpx"; do
    # shellcheck disable=SC2086
    timeout 10 "$build/src/brinecast" -q $a < "$f" > /dev/null 2>&1 || true
  done
done
for f in "$root"/build-afl/fuzz/keelread/*/queue/id*; do
  for a in "-f csv" "-f osm"; do
    # shellcheck disable=SC2086
    timeout 10 "$build/src/keelread" $a < "$f" > /dev/null 2>&1 || true
  done
done
cd "$build/src/CMakeFiles"
for d in *.dir; do
  (cd "$d" && gcov -n ./*.gcno 2>/dev/null | grep -A1 "File '$root/src/" | grep -v '^--$' | paste - - |
    sed "s|File '$root/src/||; s|'\tLines executed:| |")
done | sort -u
