#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cost per FLOB as the archive grows: 250, 1,000 and 4,000 FLOBs packed
# with empty blocks, with the smallest route records, and with full track
# segment blocks. The time per FLOB must stay flat (linear total time):
# the last column is the time per FLOB relative to that at 250 FLOBs, and
# the run fails when it is above 1.3 at 4,000. Best of three runs, CPU
# time (user + system), brinecast -q -f osm to /dev/null.
#   bench/flobs.sh [BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
work=${BENCH_DIR:-$(mktemp -d)}
trap 'rm -rf "$work"' EXIT
command -v /usr/bin/time > /dev/null || { echo "needs GNU time (Debian package time)"; exit 2; }

describe() {  # kind flobs
  case $1 in
    empty_blocks)
      echo "archive flobs=auto"
      for ((i = 0; i < $2; i++)); do printf 'flob\nrepeat 4680 block type=0x05 guid=0-0-0-1 len=0\n'; done ;;
    tiny_routes)
      echo "archive flobs=auto"
      for ((i = 0; i < $2; i++)); do printf 'flob\nrepeat 2978 route guid=0-0-0-2\n'; done ;;
    segments)  # four segment blocks of 4,630 points a track, one a FLOB
      printf 'archive flobs=auto\ngenerate tracks=%d segments=4 points=4630 seed=7\n' $(($2 / 4)) ;;
  esac
}

status=0
printf '%-13s %6s %10s %10s %12s %8s\n' input FLOBs "MiB" "cpu s" "ms per FLOB" "x @250"
for kind in empty_blocks tiny_routes segments; do
  base=""
  for n in 250 1000 4000; do
    describe $kind $n > "$work/in.txt"
    "$build/fixgen" "$work/in.txt" "$work/in.fsh" > /dev/null
    flobs=$(( ($(stat -c %s "$work/in.fsh") - 28) / 65536 ))
    best=999999
    for _ in 1 2 3; do
      /usr/bin/time -f '%U %S' -o "$work/t" "$build/src/brinecast" -q -f osm < "$work/in.fsh" > /dev/null
      best=$(awk -v b="$best" '{ t = $1 + $2; print (t < b) ? t : b }' "$work/t")
    done
    per=$(awk -v t="$best" -v n="$flobs" 'BEGIN { printf "%.4f", t * 1000 / n }')
    [ -n "$base" ] || base=$per
    ratio=$(awk -v p="$per" -v b="$base" 'BEGIN { printf "%.2f", (b > 0) ? p / b : 1 }')
    printf '%-13s %6d %10.1f %10.2f %12s %8s\n' $kind "$flobs" "$(echo "$(stat -c %s "$work/in.fsh") / 1048576" | bc -l)" \
      "$best" "$per" "$ratio"
    if [ $n = 4000 ] && awk -v r="$ratio" 'BEGIN { exit !(r > 1.3) }'; then status=1; fi
    rm -f "$work/in.fsh"
  done
done
exit $status
