#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bounds a server sets: MAX_FEATURES (open option) and BRINE_MAX_FEATURES
# (configuration option) refuse a file with a layer of more features, with
# an error that names the layer, MAX_POINTS and BRINE_MAX_POINTS one whose
# waypoints, route points and track points are more in all; at the count
# itself the file opens. The scan stops at the first FLOB whose count
# passes the bound: the error then gives the count of the FLOBs read, also
# where only the track points pass it (a meta naming a full segment 255
# times ahead of many FLOBs of empty blocks is refused after two FLOBs).
#   max_features.sh SAMPLE_DIR FIXGEN      (GDAL_DRIVER_PATH set)
set -u
sample=$1 fixgen=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() {  # WANT_STATUS WANT_STDERR ENV_BOUND OGRINFO_ARGS...
  local want=$1 err=$2 env=$3
  shift 3
  local got st
  got=$(BRINE_MAX_FEATURES=$env BRINE_MAX_POINTS=${POINTS_ENV:-} ogrinfo -ro -so -al "$@" 2>&1 > /dev/null)
  st=$?
  if [ "$st" != "$want" ] || { [ -n "$err" ] && ! grep -qF -- "$err" <<< "$got"; }; then
    echo "FAIL: ogrinfo $* (BRINE_MAX_FEATURES=$env BRINE_MAX_POINTS=${POINTS_ENV:-}): status $st, want $want; stderr: $got"
    fail=1
  fi
}
# The sample's largest layers: 7 track points in the archive, 6 in the track file.
check 1 "ARCHIVE.FSH: layer track_points has 7 features, more than MAX_FEATURES=6 allows; not opened" "" \
  -oo MAX_FEATURES=6 "$sample/ARCHIVE.FSH"
check 0 "" "" -oo MAX_FEATURES=7 "$sample/ARCHIVE.FSH"
check 1 "TRACK.ADM: layer track_points has 6 features, more than MAX_FEATURES=5 allows; not opened" "" \
  -oo MAX_FEATURES=5 "$sample/TRACK.ADM"
check 0 "" "" -oo MAX_FEATURES=6 "$sample/TRACK.ADM"
check 1 "more than MAX_FEATURES=6 allows" 6 "$sample/ARCHIVE.FSH"
check 0 "" 7 "$sample/ARCHIVE.FSH"
# The open option goes before the configuration option.
check 0 "" 6 -oo MAX_FEATURES=7 "$sample/ARCHIVE.FSH"
# A value that is not a whole number is refused with its name, never taken
# for another bound (strtoull: "abc" is 0, "-1" no bound, "1e9" 1). An
# empty open option is a value too; an empty configuration option is none.
for v in abc -1 1e9 "" " 7" 7x 18446744073709551616; do
  check 1 "ARCHIVE.FSH: MAX_FEATURES=$v is not a whole number of features" "" -oo "MAX_FEATURES=$v" "$sample/ARCHIVE.FSH"
done
check 1 "TRACK.ADM: MAX_FEATURES=abc is not a whole number of features" "" -oo MAX_FEATURES=abc "$sample/TRACK.ADM"
check 1 "ARCHIVE.FSH: BRINE_MAX_FEATURES=abc is not a whole number of features" abc "$sample/ARCHIVE.FSH"
check 0 "" 18446744073709551615 "$sample/ARCHIVE.FSH"
check 0 "" 007 "$sample/ARCHIVE.FSH"
# MAX_POINTS: the sample archive's 4 waypoints, 2 route points and 7 track
# points (13), the track file's 6; the same rules for its value.
check 1 "ARCHIVE.FSH: 13 points, more than MAX_POINTS=12 allows; not opened" "" -oo MAX_POINTS=12 "$sample/ARCHIVE.FSH"
check 0 "" "" -oo MAX_POINTS=13 "$sample/ARCHIVE.FSH"
check 1 "TRACK.ADM: 6 points, more than MAX_POINTS=5 allows; not opened" "" -oo MAX_POINTS=5 "$sample/TRACK.ADM"
check 0 "" "" -oo MAX_POINTS=6 "$sample/TRACK.ADM"
POINTS_ENV=12 check 1 "ARCHIVE.FSH: 13 points, more than MAX_POINTS=12 allows" "" "$sample/ARCHIVE.FSH"
POINTS_ENV=11 check 0 "" "" -oo MAX_POINTS=13 "$sample/ARCHIVE.FSH"
POINTS_ENV=13 check 0 "" "" "$sample/ARCHIVE.FSH"
for v in abc -1 ""; do
  check 1 "ARCHIVE.FSH: MAX_POINTS=$v is not a whole number of points" "" -oo "MAX_POINTS=$v" "$sample/ARCHIVE.FSH"
done
POINTS_ENV=1e9 check 1 "TRACK.ADM: BRINE_MAX_POINTS=1e9 is not a whole number of points" "" "$sample/TRACK.ADM"

# Three FLOBs of 2978 routes each: the first FLOB alone passes 1000, the
# first two pass 5000; 8934 routes in all.
{
  echo "archive flobs=auto"
  for f in 1 2 3; do printf 'flob\nrepeat 2978 route guid=0-0-0-%d\n' "$f"; done
} > "$work/routes.txt"
# A segment of 10 points, then a FLOB with a track that names it three
# times and one with a track that names it once: 30 track points counted
# in the second pass after two FLOBs, 40 in all.
printf '%s\n' "archive flobs=auto" flob "tseg guid=0-0-1-1" "repeat 10 pt north=500000000 east=10000000" \
  flob 'tmeta guid=0-0-0-1 name="three" segs=0-0-1-1,0-0-1-1,0-0-1-1' \
  flob 'tmeta guid=0-0-0-2 name="one" segs=0-0-1-1' > "$work/metas.txt"
# A meta that names a full segment block (4,678 points) 255 times, the
# segment in the next FLOB (in ahead.fsh the FLOB before, with a waypoint
# beside the meta), then 300 FLOBs packed with empty blocks: 1,192,890
# track points, known to pass a bound after two FLOBs.
segs=$(printf '0-0-0-2,%.0s' $(seq 255))
printf '%s\n' "archive flobs=auto" flob "tmeta guid=0-0-0-1 name=\"loop\" segs=${segs%,}" \
  flob "tseg guid=0-0-0-2" "repeat 4678 pt pos=54.31,10.11 depth=130" "repeat 300 flob fill=0x00" > "$work/loop.txt"
printf '%s\n' "archive flobs=auto" flob "tseg guid=0-0-0-2" "repeat 4678 pt pos=54.31,10.11 depth=130" \
  flob "wpt guid=0-0-0-5 pos=54.3,10.1" "tmeta guid=0-0-0-1 name=\"loop\" segs=${segs%,}" "repeat 300 flob fill=0x00" \
  > "$work/ahead.txt"
for f in routes metas loop ahead; do "$fixgen" "$work/$f.txt" "$work/$f.fsh" > /dev/null || exit 2; done
while IFS='|' read -r file bound want err; do
  check "$want" "$err" "" -oo "MAX_FEATURES=$bound" "$work/$file"
done << EOF
routes.fsh|1000|1|routes.fsh: layer routes has 2978 features in its first FLOB, more than MAX_FEATURES=1000 allows; not opened
routes.fsh|5000|1|routes.fsh: layer routes has 5956 features in its first 2 FLOBs, more than MAX_FEATURES=5000 allows; not opened
routes.fsh|8933|1|routes.fsh: layer routes has 8934 features, more than MAX_FEATURES=8933 allows; not opened
routes.fsh|8934|0|
metas.fsh|20|1|metas.fsh: layer track_points has 30 features in its first 2 FLOBs, more than MAX_FEATURES=20 allows; not opened
metas.fsh|39|1|metas.fsh: layer track_points has 40 features, more than MAX_FEATURES=39 allows; not opened
metas.fsh|40|0|
loop.fsh|1000000|1|loop.fsh: layer track_points has 1192890 features in its first 2 FLOBs, more than MAX_FEATURES=1000000 allows; not opened
ahead.fsh|1000000|1|ahead.fsh: layer track_points has 1192890 features in its first 2 FLOBs, more than MAX_FEATURES=1000000 allows; not opened
loop.fsh|1192890|0|
EOF
while IFS='|' read -r file bound want err; do
  check "$want" "$err" "" -oo "MAX_POINTS=$bound" "$work/$file"
done << EOF
metas.fsh|20|1|metas.fsh: 30 points in its first 2 FLOBs, more than MAX_POINTS=20 allows; not opened
metas.fsh|39|1|metas.fsh: 40 points, more than MAX_POINTS=39 allows; not opened
loop.fsh|1000000|1|loop.fsh: 1192890 points in its first 2 FLOBs, more than MAX_POINTS=1000000 allows; not opened
ahead.fsh|1192890|1|ahead.fsh: 1192891 points in its first 2 FLOBs, more than MAX_POINTS=1192890 allows; not opened
ahead.fsh|1192891|0|
EOF
[ "$fail" = 0 ] && echo "max_features: ok"
exit $fail
