#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# csbcast over ADM track files of 10 thousand to 4 million points (a track
# file's point count is 32 bits; a plotter logging every second for six
# weeks writes 4 million): its time and peak memory beside keelread's, which
# reads the whole file into memory. csbcast reads a run of points at a time,
# so its memory stays the same and its time grows with the points.
#   bench/csbcast.sh [BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v /usr/bin/time > /dev/null || { echo "needs GNU time (Debian package time)"; exit 2; }

printf '%-10s %12s  %-9s %10s %14s\n' points "input bytes" program seconds "peak RSS KiB"
for n in 10000 100000 1000000 4000000; do
  # Realistic values: the raw points of fixgen's generator with the
  # positions, times and depths of a day's track.
  awk -v n="$n" 'BEGIN {
    print "adm"; print "field type=0x2d int=" n " size=4"; print "field type=0x30 int=points size=4"
    srand(7); lat = 54.3; lon = 10.1
    for (i = 0; i < n; i++) {
      lat += (rand() - 0.5) / 1000; lon += (rand() - 0.5) / 1000
      printf "point pos=%.7f,%.7f ts=%d depth_m=%.2f tempr_c=12.5\n", lat, lon, 1000000000 + i, 1 + 40 * rand()
    }
  }' > "$work/t.txt"
  "$build/fixgen" "$work/t.txt" "$work/t.adm" > /dev/null
  for prog in csbcast keelread; do
    args=()
    [ "$prog" = csbcast ] && args=(-m "$root/tests/data/vessel.json")
    /usr/bin/time -f '%e %M' -o "$work/t" "$build/src/$prog" "${args[@]}" < "$work/t.adm" > /dev/null 2> /dev/null
    read -r secs rss < "$work/t"
    printf '%-10s %12d  %-9s %10s %14s\n' "$n" "$(stat -c %s "$work/t.adm")" "$prog" "$secs" "$rss"
  done
done
