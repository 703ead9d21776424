#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Compares the documents of both programs with those of their printf-built
# twins over COUNT generated inputs: archives with realistic and with raw
# values over the whole stored range (negative zero, values that round at
# the last digit, the largest and smallest), and ADM files of raw points.
#   differential.sh FIXGEN BRINECAST BRINECAST_PRINTF KEELREAD KEELREAD_PRINTF COUNT
set -u
fixgen=$1 b=$2 bp=$3 k=$4 kp=$5 count=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TZ=UTC
. "$(dirname "$0")/frozen_time.sh"
fail=0 docs=0
for ((i = 1; i <= count; i++)); do
  values=raw; [ $((i % 3)) = 0 ] && values=real
  printf 'archive flobs=auto\ngenerate waypoints=%d tracks=%d segments=3 points=%d routes=2 route_wpts=4 seed=%d values=%s\n' \
    $((i % 17)) $((1 + i % 3)) $((i % 60)) "$i" "$values" > "$work/a.txt"
  printf 'adm\nfield type=0x2c text="raw %d"\nfield type=0x2d int=%d size=4\nfield type=0x30 int=points size=4\npoints %d seed=%d\n' \
    "$i" $((i % 50)) $((i % 50)) "$i" > "$work/k.txt"
  "$fixgen" "$work/a.txt" "$work/a.fsh" > /dev/null && "$fixgen" "$work/k.txt" "$work/k.adm" || exit 2
  for args in "-c" "-f osm" "-f gpx"; do
    # shellcheck disable=SC2086
    "${frozen[@]}" "$b" -q $args < "$work/a.fsh" > "$work/1" 2>&1
    # shellcheck disable=SC2086
    "${frozen[@]}" "$bp" -q $args < "$work/a.fsh" > "$work/2" 2>&1
    docs=$((docs + 1))
    cmp -s "$work/1" "$work/2" || { echo "brinecast $args differs on input $i:"; diff "$work/1" "$work/2" | head -n 6; fail=1; }
  done
  for args in "-f csv" "-f osm"; do
    # shellcheck disable=SC2086
    "$k" $args < "$work/k.adm" > "$work/1" 2>&1
    # shellcheck disable=SC2086
    "$kp" $args < "$work/k.adm" > "$work/2" 2>&1
    docs=$((docs + 1))
    cmp -s "$work/1" "$work/2" || { echo "keelread $args differs on input $i:"; diff "$work/1" "$work/2" | head -n 6; fail=1; }
  done
done
echo "$docs documents compared"
exit $fail
