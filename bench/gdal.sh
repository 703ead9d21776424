#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The GDAL drivers on the 1,000,000-point benchmark archive, beside GDAL
# reading brinecast's GPX document of the same archive, in one run:
# iterating every track_points feature (geometry and every field read,
# through GDAL's C API: bench/gdal_iterate.cpp), ogr2ogr to FlatGeobuf, and
# the memory taken while iterating, beside the input's size.
#   bench/gdal.sh [BUILD_DIR]   (a build with -DBRINE_BENCH=ON; needs gdal-bin, GNU time)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GDAL_DRIVER_PATH=$build/gdal/plugins
printf 'archive flobs=auto\ngenerate waypoints=300 tracks=54 segments=4 points=4630 routes=5 route_wpts=20 seed=42\n' \
  > "$work/big.txt"
"$build/fixgen" "$work/big.txt" "$work/big.fsh" > /dev/null
"$build/src/brinecast" -q -f gpx < "$work/big.fsh" > "$work/big.gpx"
size=$(stat -c %s "$work/big.fsh")
best() {  # best wall seconds of three: best CMD...
  local w=999999 t0 t1
  for _ in 1 2 3; do
    rm -f "$work"/*.fgb
    t0=$EPOCHREALTIME
    "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    t1=$EPOCHREALTIME
    w=$(awk -v a="$t0" -v b="$t1" -v w="$w" 'BEGIN { d = b - a; print (d < w) ? d : w }')
  done
  echo "$w"
}
echo "archive: $("$build/bench/gdal_iterate" "$work/big.fsh" track_points | cut -d' ' -f1) track points, $((size / 1048576)) MiB"
fails=0
ratio() {  # what slow fast bound
  if ! awk -v n="$1" -v s="$2" -v f="$3" -v b="$4" 'BEGIN { r = s / f
      printf "%-36s %8.3f s %8.3f s %7.2fx (target %sx)\n", n, s, f, r, b; exit !(r >= b) }'; then
    fails=$((fails + 1))
  fi
}
printf '%-36s %10s %10s %8s\n' "" "from GPX" "from FSH" "faster"
# Each pair interleaved: the machine's speed drifts.
g=999999 f=999999
for _ in 1 2 3; do
  g=$(awk -v a="$(best "$build/bench/gdal_iterate" "$work/big.gpx" track_points)" -v b="$g" 'BEGIN { print (a < b) ? a : b }')
  f=$(awk -v a="$(best "$build/bench/gdal_iterate" "$work/big.fsh" track_points)" -v b="$f" 'BEGIN { print (a < b) ? a : b }')
done
ratio "iterate track_points (C API)" "$g" "$f" 5
ratio "ogr2ogr -f FlatGeobuf track_points" "$(best ogr2ogr -f FlatGeobuf "$work/a.fgb" "$work/big.gpx" track_points)" \
  "$(best ogr2ogr -f FlatGeobuf "$work/b.fgb" "$work/big.fsh" track_points)" 3
ratio "ogr2ogr -f FlatGeobuf, no spatial index" \
  "$(best ogr2ogr -f FlatGeobuf -lco SPATIAL_INDEX=NO "$work/a.fgb" "$work/big.gpx" track_points)" \
  "$(best ogr2ogr -f FlatGeobuf -lco SPATIAL_INDEX=NO "$work/b.fgb" "$work/big.fsh" track_points)" 3
# Memory: the peak while iterating, beside the same tool on the small
# sample (GDAL and its drivers loaded) and the input's size.
"$build/fixgen" "$root/tests/data/sample.txt" "$work/small.fsh" > /dev/null
/usr/bin/time -f %M -o "$work/m0" "$build/bench/gdal_iterate" "$work/small.fsh" track_points > /dev/null
/usr/bin/time -f %M -o "$work/m1" "$build/bench/gdal_iterate" "$work/big.fsh" track_points > /dev/null
if ! awk -v a="$(tail -n 1 "$work/m0")" -v b="$(tail -n 1 "$work/m1")" -v s="$size" 'BEGIN {
    over = ((b - a) * 1024 - s) / 1048576
    printf "memory while iterating: %.1f MiB at the peak, %.1f MiB for the small sample, input %.1f MiB: input + %.1f MiB (at most + 32)\n",
      b / 1024, a / 1024, s / 1048576, over; exit !(over <= 32) }'; then
  fails=$((fails + 1))
fi
[ "$fails" = 0 ]
