#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bound a server sets: MAX_FEATURES (open option) and BRINE_MAX_FEATURES
# (configuration option) refuse a file with a layer of more features, with
# an error that names the layer; at the count itself the file opens.
#   max_features.sh SAMPLE_DIR      (GDAL_DRIVER_PATH set)
set -u
sample=$1
fail=0
check() {  # WANT_STATUS WANT_STDERR ENV_BOUND OGRINFO_ARGS...
  local want=$1 err=$2 env=$3
  shift 3
  local got st
  got=$(BRINE_MAX_FEATURES=$env ogrinfo -ro -so -al "$@" 2>&1 > /dev/null)
  st=$?
  if [ "$st" != "$want" ] || { [ -n "$err" ] && ! grep -qF -- "$err" <<< "$got"; }; then
    echo "FAIL: ogrinfo $* (BRINE_MAX_FEATURES=$env): status $st, want $want; stderr: $got"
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
[ "$fail" = 0 ] && echo "max_features: ok"
exit $fail
