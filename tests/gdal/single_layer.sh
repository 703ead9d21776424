#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Formats of one layer a file, as docs/GDAL.md gives the commands: one
# layer named into a file, or the whole card into a folder (FlatGeobuf;
# GeoJSON takes one layer a file only; Parquet where GDAL has it). Each
# exits 0 without an error and holds the layer's features, in 3D.
#   single_layer.sh SAMPLE_DIR      (GDAL_DRIVER_PATH set)
set -u
fsh=$1/ARCHIVE.FSH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail=0
run() {  # CMD...: exits 0, says no ERROR
  local st=0
  "$@" 2> err || st=$?
  if [ "$st" != 0 ] || grep -q ERROR err; then
    echo "FAIL: $* exited $st:"; cat err; fail=1
  fi
}
count() {  # FILE LAYER WANT [GEOMETRY]
  local info
  info=$(ogrinfo -ro -so "$1" "$2" 2>&1)
  grep -q "^Feature Count: $3\$" <<< "$info" || { echo "FAIL: $1 $2: $info"; fail=1; }
  [ -z "${4:-}" ] || grep -q "^Geometry: $4\$" <<< "$info" || { echo "FAIL: $1 $2 geometry: $info"; fail=1; }
}
run ogr2ogr -f FlatGeobuf track_points.fgb "$fsh" track_points
count track_points.fgb track_points 7 "3D Point"
run ogr2ogr -f FlatGeobuf card "$fsh"
for l in "waypoints 4" "routes 1" "route_points 2" "tracks 1" "track_points 7"; do
  set -- $l
  count "card/$1.fgb" "$1" "$2"
done
count card/waypoints.fgb waypoints 4 "3D Point"
run ogr2ogr -f GeoJSON waypoints.geojson "$fsh" waypoints
count waypoints.geojson waypoints 4 "3D Point"
grep -qi nan waypoints.geojson && { echo "FAIL: NaN in the GeoJSON"; fail=1; }
if ogrinfo --formats | grep -q '^ *Parquet '; then
  run ogr2ogr -f Parquet track_points.parquet "$fsh" track_points
  count track_points.parquet track_points 7
else
  echo "no Parquet driver in this GDAL: its command not run"
fi
[ "$fail" = 0 ] && echo "single_layer: ok"
exit $fail
