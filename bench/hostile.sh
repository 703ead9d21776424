#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Uploads at their worst: archives of the smallest route records, of empty
# blocks, and of track metas that name one segment 255 times, grown to
# FLOBS FLOBs (default 32767: 2 GiB) by repeating the last FLOB of the
# descriptions in bench/hostile, opened and counted by the GDAL plugin
# (`ogrinfo -so -al`), from the file and from a zip of it (/vsizip/), beside
# brinecast's own run over the same file (CSV to /dev/null). Wall time and
# peak memory of each.
#   bench/hostile.sh [BUILD_DIR] [FLOBS] [WORK_DIR]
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
# up to $flobs FLOBs, and the header's FLOB count set to match.
grow() {
  "$fixgen" "$1" "$work/one" > /dev/null
  /usr/bin/python3 - "$work/one" "$2" "$flobs" << 'EOF'
import sys
src, dst, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
b = open(src, "rb").read()
have = (len(b) - 28) // 65536
head = bytearray(b[:28])
head[16:18] = n.to_bytes(2, "little")
last = b[28 + (have - 1) * 65536:28 + have * 65536]
with open(dst, "wb") as f:
    f.write(head)
    f.write(b[28:28 + (have - 1) * 65536])
    for _ in range(n - have + 1):
        f.write(last)
EOF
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

for w in tiny_routes empty_blocks repeat_metas; do
  f=$work/$w.fsh
  grow "$root/bench/hostile/$w.txt" "$f"
  size=$(stat -c %s "$f")
  (cd "$work" && rm -f "$w.zip" && zip -q -9 "$w.zip" "$w.fsh")
  echo "$w: $flobs FLOBs, $size bytes, zipped $(stat -c %s "$work/$w.zip") bytes"
  measure "  brinecast -q -c > /dev/null" sh -c '"$1" -q -c < "$2" > /dev/null' sh "$build/src/brinecast" "$f"
  measure "  ogrinfo -so -al FILE" ogrinfo -ro -so -al "$f"
  grep -E '^Feature Count' "$work/out" | tr '\n' ' ' | sed 's/^/    /; s/ $/\n/'
  measure "  ogrinfo -so -al /vsizip/FILE.zip" ogrinfo -ro -so -al "/vsizip/$work/$w.zip/$w.fsh"
  rm -f "$f" "$work/$w.zip"
done
