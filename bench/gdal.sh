#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The GDAL drivers on the benchmark archive (about 1,000,000 track points)
# beside GDAL's fastest vector reader, FlatGeobuf, reading the same points
# (the archive's track_points written to FlatGeobuf by ogr2ogr), in one
# run, taking turns, in CPU seconds of opening and reading:
#   - every feature through GDAL's C API, geometry and every field read
#     (bench/gdal_iterate.cpp): within 1.25x of FlatGeobuf;
#   - the Arrow stream (OGR_L_GetArrowStream) from C (bench/gdal_arrow.cpp)
#     and from Python (GetArrowStreamAsNumPy): within 1.1x of FlatGeobuf's;
# beside them the floor that no reader of these points can go below: the
# project's reader and the conversion of every stored position to degrees
# (bench/gdal_positions.cpp); then the memory taken while iterating, beside
# the input's size.
#   bench/gdal.sh [BUILD_DIR] [ROUNDS]   (a build with -DBRINE_BENCH=ON; needs gdal-bin, python3-gdal, GNU time)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rounds=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GDAL_DRIVER_PATH=$build/gdal/plugins
printf 'archive flobs=auto\ngenerate waypoints=300 tracks=54 segments=4 points=4630 routes=5 route_wpts=20 seed=42\n' \
  > "$work/big.txt"
"$build/fixgen" "$work/big.txt" "$work/big.fsh" > /dev/null
ogr2ogr -f FlatGeobuf "$work/big.fgb" "$work/big.fsh" track_points
size=$(stat -c %s "$work/big.fsh")
cat > "$work/arrow.py" <<'EOF'
import sys, time
from osgeo import gdal
gdal.UseExceptions()
t0 = time.process_time()
ds = gdal.OpenEx(sys.argv[1], gdal.OF_VECTOR)
n = 0
for batch in ds.GetLayerByName("track_points").GetArrowStreamAsNumPy():
    n += len(batch["wkb_geometry"])
ds = None
print(n, "%.6f" % (time.process_time() - t0))
EOF

# cpu NAME CMD...: the CPU seconds the command prints second, the least of
# the rounds so far kept in $work/NAME.
cpu() {
  local name=$1 out s
  shift
  out=$("$@") || { echo "failed: $*" >&2; exit 1; }
  s=$(echo "$out" | cut -d' ' -f2)
  [ -f "$work/$name" ] && s=$(awk -v a="$s" -v b="$(cat "$work/$name")" 'BEGIN { print (a < b) ? a : b }')
  echo "$s" > "$work/$name"
  echo "$out" | cut -d' ' -f1 > "$work/$name.n"
}
# Every measurement in each round, on one core (BENCH_CPU, default 2):
# the machine's speed drifts.
pin=(taskset -c "${BENCH_CPU:-2}")
for _ in $(seq "$rounds"); do
  cpu it_fsh "${pin[@]}" "$build/bench/gdal_iterate" "$work/big.fsh" track_points
  cpu it_fgb "${pin[@]}" "$build/bench/gdal_iterate" "$work/big.fgb" track_points
  cpu ar_fsh "${pin[@]}" "$build/bench/gdal_arrow" "$work/big.fsh" track_points
  cpu ar_fgb "${pin[@]}" "$build/bench/gdal_arrow" "$work/big.fgb" track_points
  cpu py_fsh "${pin[@]}" /usr/bin/python3 "$work/arrow.py" "$work/big.fsh"
  cpu py_fgb "${pin[@]}" /usr/bin/python3 "$work/arrow.py" "$work/big.fgb"
  cpu floor "${pin[@]}" "$build/bench/gdal_positions" "$work/big.fsh"
done
for m in it_fsh ar_fsh ar_fgb py_fsh py_fgb floor; do
  [ "$(cat "$work/$m.n")" = "$(cat "$work/it_fgb.n")" ] || { echo "$m: not the same points" >&2; exit 1; }
done
echo "archive: $(cat "$work/it_fsh.n") track points, $((size / 1048576)) MiB; least CPU time of $rounds rounds"
printf '%-40s %10s %10s %8s\n' "" "FlatGeobuf" "RL90FSH" "ratio"
fails=0
ratio() {  # what fast_file slow_file bound
  if ! awk -v n="$1" -v f="$(cat "$work/$2")" -v s="$(cat "$work/$3")" -v b="$4" 'BEGIN { r = s / f
      printf "%-40s %8.3f s %8.3f s %7.2fx (target %sx)%s\n", n, f, s, r, b, (r <= b) ? "" : " MISSED"; exit !(r <= b) }'; then
    fails=$((fails + 1))
  fi
}
ratio "iterate track_points (C API)" it_fgb it_fsh 1.25
ratio "Arrow stream of track_points (C)" ar_fgb ar_fsh 1.1
ratio "Arrow stream, GetArrowStreamAsNumPy" py_fgb py_fsh 1.1
awk -v p="$(cat "$work/floor")" -v i="$(cat "$work/it_fsh")" -v a="$(cat "$work/ar_fsh")" 'BEGIN {
  printf "%-40s %10s %8.3f s: iterating %.2fx, the Arrow stream %.2fx of it\n", "floor: reading, positions to degrees", "", p, i / p, a / p }'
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
