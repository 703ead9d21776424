#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Uploads at their worst: archives of the smallest route records, of empty
# blocks, of segment blocks without points, and of track metas that name
# one segment 255 times, grown to FLOBS FLOBs (default 32767: 2 GiB) by
# repeating the last FLOB of the descriptions in bench/hostile, opened and
# counted by the GDAL plugin (`ogrinfo -so -al`: every layer's count and
# extent), from the file and from a zip of it (/vsizip/), and refused with
# MAX_FEATURES=1000; beside brinecast's reading alone (fsh_read) and its
# own run (CSV to /dev/null; not for the metas: their documents hold 37
# million points per FLOB). The metas also at 256 FLOBs (16 MiB). An ADM
# file whose header data area is 268 MB. A meta naming a full segment
# 255 times ahead of FLOBS FLOBs of empty blocks, counted and refused by
# MAX_FEATURES and MAX_POINTS; the tracks layer's Arrow stream of the
# metas at 4 and 8 FLOBs. The track points of metas whose
# one-point segments are spread over 9 and 63 FLOBs, iterated
# (gdal_iterate: count and CPU seconds), beside the same segments in the
# order the metas name them. Wall time and peak memory of each; then the
# fuzz harness's bounds of memory and time (gdal_fuzz_replay -t) on the
# archives of 256 FLOBs and the spread metas of 64.
#   bench/hostile.sh [BUILD_DIR] [FLOBS] [WORK_DIR]     (BRINE_BENCH=ON)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
flobs=${2:-32767}
work=${3:-$(mktemp -d)}
[ -n "${3:-}" ] || trap 'rm -rf "$work"' EXIT
command -v /usr/bin/time > /dev/null || { echo "needs GNU time (Debian package time)"; exit 2; }
fixgen=$build/fixgen
[ -x "$fixgen" ] || fixgen=$build/tools/fixgen
export GDAL_DRIVER_PATH=$build/gdal/plugins LC_ALL=C

# DESCRIPTION OUT: the description's archive with its last FLOB repeated
# up to $flobs FLOBs.
grow() {
  "$fixgen" "$1" "$work/one" > /dev/null
  /usr/bin/python3 "$root/bench/hostile/grow.py" "$work/one" "$2" "$flobs"
}

# LABEL COMMAND...: one line of wall seconds and peak RSS in MiB.
measure() {
  local label=$1
  shift
  set +e
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" > "$work/out" 2> "$work/err"
  local st=$?
  set -e
  read -r secs kib < <(tail -n 1 "$work/time")
  awk -v l="$label" -v s="$secs" -v k="$kib" -v st="$st" \
    'BEGIN { printf "%-36s %8.2f s %9.1f MiB  status %d\n", l, s, k / 1024, st }'
}

# KIND FLOBS
run() {
  local w=$1 n=$2 f=$work/$1.fsh
  flobs=$n grow "$root/bench/hostile/$w.txt" "$f"
  (cd "$work" && rm -f "$w.zip" && zip -q -9 "$w.zip" "$w.fsh")
  echo "$w: $n FLOBs, $(stat -c %s "$f") bytes, zipped $(stat -c %s "$work/$w.zip") bytes"
  measure "  fsh_read (brinecast's reading)" sh -c '"$1" < "$2"' sh "$build/bench/fsh_read" "$f"
  [ "$w" = repeat_metas ] ||
    measure "  brinecast -q -c > /dev/null" sh -c '"$1" -q -c < "$2" > /dev/null' sh "$build/src/brinecast" "$f"
  measure "  ogrinfo -ro -so -al FILE" ogrinfo -ro -so -al "$f"
  grep -E '^Feature Count' "$work/out" | sed 's/Feature Count: //' | tr '\n' ' ' | sed 's/^/    counts: /; s/ $/\n/'
  measure "  ogrinfo -ro -so -al /vsizip/FILE.zip" ogrinfo -ro -so -al "/vsizip/$work/$w.zip/$w.fsh"
  measure "  ogrinfo -oo MAX_FEATURES=1000 FILE" ogrinfo -ro -so -al -oo MAX_FEATURES=1000 "$f"
  sed 's/^/    /' "$work/err" | head -n 1
  rm -f "$work/$w.zip"
  [ "$n" != 256 ] || cp "$f" "$work/${w}_256"
  rm -f "$f"
}

for w in tiny_routes empty_blocks zero_segments repeat_metas; do
  run "$w" "$flobs"
done
run repeat_metas 256
for w in tiny_routes empty_blocks zero_segments; do
  [ -f "$work/${w}_256" ] || { flobs=256 grow "$root/bench/hostile/$w.txt" "$work/${w}_256"; }
done
# A meta naming a full segment 255 times ahead of FLOBS FLOBs of empty
# blocks: counted, and refused by MAX_FEATURES and MAX_POINTS after its
# first 2 FLOBs.
flobs=$flobs grow "$root/bench/hostile/named_ahead.txt" "$work/ahead.fsh"
echo "named_ahead: $flobs FLOBs, $(stat -c %s "$work/ahead.fsh") bytes"
measure "  ogrinfo -ro -so -al FILE" ogrinfo -ro -so -al "$work/ahead.fsh"
measure "  ogrinfo -oo MAX_FEATURES=1000000 FILE" ogrinfo -ro -so -al -oo MAX_FEATURES=1000000 "$work/ahead.fsh"
sed 's/^/    /' "$work/err" | head -n 1
measure "  ogrinfo -oo MAX_POINTS=1000000 FILE" ogrinfo -ro -so -al -oo MAX_POINTS=1000000 "$work/ahead.fsh"
sed 's/^/    /' "$work/err" | head -n 1
rm -f "$work/ahead.fsh"
# The tracks layer's Arrow stream of the metas at 4 and 8 FLOBs (93 and
# 217 tracks of 1.2 million points, 19 MB of WKB each), batch by batch
# through GDAL's Python.
for n in 4 8; do
  flobs=$n grow "$root/bench/hostile/repeat_metas.txt" "$work/metas_$n.fsh"
  measure "repeat_metas, $n FLOBs: tracks' Arrow stream" /usr/bin/python3 "$root/bench/hostile/arrow_tracks.py" \
    "$work/metas_$n.fsh"
  echo "    records read, layer count: $(cat "$work/out")"
  rm -f "$work/metas_$n.fsh"
done
"$fixgen" "$root/bench/hostile/adm_header_area.txt" "$work/area.adm" > /dev/null
echo "adm_header_area: $(stat -c %s "$work/area.adm") bytes"
measure "  keelread -f csv > /dev/null" sh -c '"$1" -f csv < "$2" > /dev/null' sh "$build/src/keelread" "$work/area.adm"
measure "  ogrinfo -ro -so -al FILE" ogrinfo -ro -so -al "$work/area.adm"
rm -f "$work/area.adm"
for n in 10 64; do
  for layout in spread ordered; do
    /usr/bin/python3 "$root/bench/hostile/spread.py" "$n" "$layout" > "$work/spread.txt"
    "$fixgen" "$work/spread.txt" "$work/${layout}_metas_$n" > /dev/null
    measure "${layout}_metas, $n FLOBs: gdal_iterate" "$build/bench/gdal_iterate" "$work/${layout}_metas_$n" track_points
    echo "    features and CPU seconds: $(cut -d' ' -f1,2 "$work/out")"
  done
done
rm -f "$work"/*_metas_10 "$work"/ordered_metas_64 "$work/spread.txt"
echo "fuzz harness bounds (memory held <= 8 MiB + input, open+counts+extents CPU <= 0.05 s + 100 ns/byte,"
echo "iterating a layer <= 0.05 s + 20 us per feature and point):"
"$build/tests/fuzz/gdal_fuzz_replay" -t "$work"/*_256 "$work"/spread_metas_64
