#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Proves that a document is usable by the programs sailors open it with.
#
#   clients.sh gpx FILE SCHEMA WAYPOINTS ROUTES ROUTE_POINTS TRACKS TRACK_POINTS
#   clients.sh osm FILE NODES WAYS LINES
#
# GPX: xmllint validates it against the GPX 1.1 schema, gpsbabel and GDAL
# read it and must find the expected numbers of each element.
# OSM: osmium checks that every referenced node exists and that the file is
# ordered, osmium and GDAL read it and must find the expected counts (GDAL
# has every node as a point, and each way of at least two nodes as a line).
# GDAL exits 0 even on errors, so anything it prints on standard error
# fails the check.
set -u
kind=$1 file=$2
shift 2
fail=0
check() {  # what expected got
  if [ "$2" != "$3" ]; then
    echo "$file: $1: expected $2, got '$3'"
    fail=1
  fi
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$kind" = gpx ]; then
  schema=$1 wpt=$2 rte=$3 rtept=$4 trk=$5 trkpt=$6
  xmllint --noout --nonet --schema "$schema" "$file" 2> "$work/xmllint" ||
    { echo "$file: xmllint rejects it:"; head -n 5 "$work/xmllint"; fail=1; }

  gpsbabel -w -r -t -i gpx -f "$file" -x validate,debug -o gpx -F /dev/null > "$work/babel" 2>&1 ||
    { echo "$file: gpsbabel fails:"; head -n 5 "$work/babel"; fail=1; }
  check "gpsbabel waypoints" "$wpt" "$(sed -n 's/^point ct: \([0-9]*\),.*/\1/p' "$work/babel")"
  check "gpsbabel routes" "$rte" "$(sed -n 's/^route head ct: \([0-9]*\),.*/\1/p' "$work/babel")"
  check "gpsbabel route points" "$rtept" "$(sed -n 's/^total route point ct: \([0-9]*\),.*/\1/p' "$work/babel")"
  check "gpsbabel tracks" "$trk" "$(sed -n 's/^track head ct: \([0-9]*\),.*/\1/p' "$work/babel")"
  check "gpsbabel track points" "$trkpt" "$(sed -n 's/^total track point ct: \([0-9]*\),.*/\1/p' "$work/babel")"

  ogrinfo -ro -so -al "$file" > "$work/ogr" 2>&1 || { echo "$file: ogrinfo fails:"; head -n 5 "$work/ogr"; fail=1; }
  for pair in waypoints:$wpt routes:$rte route_points:$rtept tracks:$trk track_points:$trkpt; do
    layer=${pair%%:*}
    got=$(awk -v l="$layer" '/^Layer name:/ {cur=$3} /^Feature Count:/ && cur==l {print $3}' "$work/ogr")
    check "GDAL layer $layer" "${pair##*:}" "$got"
  done
elif [ "$kind" = osm ]; then
  nodes=$1 ways=$2 lines=$3
  osmium check-refs "$file" > "$work/refs" 2>&1 || { echo "$file: osmium check-refs fails:"; cat "$work/refs"; fail=1; }
  check "osmium nodes" "$nodes" "$(osmium fileinfo -e -g data.count.nodes "$file" 2>&1)"
  check "osmium ways" "$ways" "$(osmium fileinfo -e -g data.count.ways "$file" 2>&1)"

  # GDAL needs this for negative ids.
  export OSM_USE_CUSTOM_INDEXING=NO
  for pair in points:$nodes lines:$lines; do
    layer=${pair%%:*}
    ogrinfo -ro -q -sql "SELECT COUNT(*) FROM $layer" "$file" > "$work/ogr" 2> "$work/ogr.err"
    [ -s "$work/ogr.err" ] && { echo "$file: GDAL complains:"; head -n 5 "$work/ogr.err"; fail=1; }
    check "GDAL $layer" "${pair##*:}" "$(sed -n 's/.*COUNT_\* (Integer) = \([0-9]*\).*/\1/p' "$work/ogr")"
  done
else
  echo "unknown kind $kind"
  exit 2
fi
exit $fail
