#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The page on the 1,000,000-point benchmark archive (the archive of
# bench/run.sh) in headless Chromium, beside the native program:
#   bench/web.sh     (needs the web build's packages: clang, wasi-libc, node, chromium)
# BENCH_BUILD=DIR uses that build folder instead of build-bench-web;
# RUNS=N fresh browsers instead of 3.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench-web}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRINE_WEB=ON > /dev/null
cmake --build "$build" -j"$(nproc)" --target brinecast fixgen web_page > /dev/null
# BENCH_LAYOUT=waypoints, routes or tracks: a card of 16 MiB of that layout
# in its place (a FLOB of 1,056 waypoints or of 2,978 routes 256 times, or
# 64 tracks of 4 x 4,630 points), the cards of the page's hostile_16 test.
case ${BENCH_LAYOUT:-} in
  '') printf 'archive flobs=auto\ngenerate waypoints=300 tracks=54 segments=4 points=4630 routes=5 route_wpts=20 seed=42\n' > "$work/big.txt" ;;
  waypoints) { echo 'archive flobs=auto'; for _ in $(seq 256); do printf 'flob\nrepeat 1056 wpt guid=0-0-0-1\n'; done; } > "$work/big.txt" ;;
  routes) { echo 'archive flobs=auto'; for _ in $(seq 256); do printf 'flob\nrepeat 2978 route guid=0-0-0-2\n'; done; } > "$work/big.txt" ;;
  tracks) printf 'archive flobs=auto\ngenerate tracks=64 segments=4 points=4630 seed=5\n' > "$work/big.txt" ;;
  *) echo "BENCH_LAYOUT: waypoints, routes or tracks, not $BENCH_LAYOUT" >&2; exit 2 ;;
esac
"$build/fixgen" "$work/big.txt" "$work/ARCHIVE.FSH" > /dev/null
# A card of a few points beside it: what the page takes whatever the card.
printf 'archive flobs=auto\ngenerate waypoints=3 tracks=1 segments=1 points=10 routes=1 route_wpts=2 seed=42\n' > "$work/small.txt"
mkdir "$work/small"
"$build/fixgen" "$work/small.txt" "$work/small/ARCHIVE.FSH" > /dev/null
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), load $(cut -d' ' -f1 /proc/loadavg), $(date -u +%F)"
node "$root/bench/web.mjs" "$build/web" "$work/ARCHIVE.FSH" "$build/src/brinecast" "$work/small/ARCHIVE.FSH"
