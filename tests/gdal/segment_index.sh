#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The segment index's bound: an archive of more segment blocks than the
# drivers index (4,194,304: 64 MiB of entries) is refused at open, with an
# error that says so; one of fewer opens. The archives are FLOBs packed
# with segment blocks of no points (2,978 to a FLOB): 1408 FLOBs hold
# 4,193,024 of them, 1409 FLOBs one FLOB more than the bound.
#   segment_index.sh FIXGEN HOSTILE_DIR      (GDAL_DRIVER_PATH set)
set -u
fixgen=$1 hostile=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$fixgen" "$hostile/zero_segments.txt" "$work/one" > /dev/null || exit 2
fail=0
for case in "1408 0" "1409 1"; do
  read -r flobs want <<< "$case"
  /usr/bin/python3 "$hostile/grow.py" "$work/one" "$work/segs.fsh" "$flobs" || exit 2
  err=$(ogrinfo -ro -so -al "$work/segs.fsh" 2>&1 > "$work/out")
  st=$?
  expect="segs.fsh: more than 4194304 track segment blocks (in FLOBs 0 to 1408), the most the drivers index (64 MiB); not opened"
  if [ "$st" != "$want" ]; then
    echo "FAIL: $flobs FLOBs: status $st, want $want: $err"
    fail=1
  elif [ "$want" = 1 ] && ! grep -qF -- "$expect" <<< "$err"; then
    echo "FAIL: $flobs FLOBs: the error is not '$expect': $err"
    fail=1
  elif [ "$want" = 0 ] && [ "$(grep -c '^Feature Count: 0$' "$work/out")" != 5 ]; then
    echo "FAIL: $flobs FLOBs: not five empty layers:"
    cat "$work/out"
    fail=1
  fi
  rm -f "$work/segs.fsh"
done
[ "$fail" = 0 ] && echo "segment index: ok"
exit $fail
