#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The web build beside the native programs, in the same run: the
# benchmark archive of bench/run.sh (1,000,000 track points, 980,120
# written) and its 1,000,000-point ADM file, converted by the native
# program and by the WebAssembly module through the node runner
# (node build/web/cli.mjs, as a user types it, node's start and the
# module's compilation included), taking turns, best of five each.
#   bench/web_cli.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench-web
work=${BENCH_DIR:-$(mktemp -d)}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRINE_WEB=ON -DBRINE_TESTS=OFF > /dev/null
cmake --build "$build" -j"$(nproc)" --target brinecast keelread fixgen web_modules > /dev/null

# wall seconds of one run: once INPUT CMD...
once() {
  local in=$1 t0
  shift
  t0=$EPOCHREALTIME
  "$@" < "$in" > /dev/null 2> /dev/null || true
  awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }'
}

printf 'archive flobs=auto\ngenerate waypoints=300 tracks=54 segments=4 points=4630 routes=5 route_wpts=20 seed=42\n' \
  > "$work/big.txt"
"$build/fixgen" "$work/big.txt" "$work/big.fsh" > /dev/null
printf 'adm\nfield type=0x2c text="bench"\nfield type=0x2d int=1000000 size=4\nfield type=0x30 int=points size=4\npoints 1000000 seed=1\n' \
  > "$work/big.adm.txt"
"$build/fixgen" "$work/big.adm.txt" "$work/big.adm"

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(date -u +%F), node $(node --version)"
printf '%-22s %9s %9s %7s\n' run "native s" "web s" "web/nat"
for run in "brinecast -q -f gpx" "brinecast -q -f osm" "brinecast -q -f csv" "keelread -f osm" "keelread -f csv"; do
  read -r prog args <<< "$run"
  in=$work/big.fsh
  [ "$prog" = keelread ] && in=$work/big.adm
  n=999 w=999
  for _ in 1 2 3 4 5; do
    # shellcheck disable=SC2086
    t=$(once "$in" "$build/src/$prog" $args)
    n=$(echo "$t $n" | awk '{print ($1 < $2) ? $1 : $2}')
    # shellcheck disable=SC2086
    t=$(once "$in" node "$build/web/cli.mjs" "$prog" $args)
    w=$(echo "$t $w" | awk '{print ($1 < $2) ? $1 : $2}')
  done
  awk -v r="$run" -v n="$n" -v w="$w" 'BEGIN { printf "%-22s %9.3f %9.3f %7.2f\n", r, n, w, w / n }'
done
