#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Peak memory of both programs on hostile inputs, beside the input's size:
# no count or length in a file may make a program allocate much more than
# the file itself.
#   bench/memory.sh [BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v /usr/bin/time > /dev/null || { echo "needs GNU time (Debian package time)"; exit 2; }

printf '%-16s %-9s %12s %14s %6s\n' input program "input bytes" "peak RSS KiB" status
# The per-FLOB worst cases again over 100 FLOBs, to show how they scale.
for w in empty_blocks tiny_routes; do
  { echo "archive flobs=100"
    for i in $(seq 100); do grep -v -e '^#' -e '^archive' "$root/bench/hostile/$w.txt"; done
  } > "$work/${w}_x100.txt"
done
for d in "$root"/bench/hostile/*.txt "$work"/*_x100.txt "$root"/tests/data/sample.txt "$root"/tests/data/adm_sample.txt; do
  name=$(basename "$d" .txt)
  "$build/fixgen" "$d" "$work/$name" > /dev/null
  prog=brinecast; args=(-q -f gpx)
  if grep -v '^#' "$d" | grep -q -m1 '^adm'; then prog=keelread; args=(); fi
  set +e
  /usr/bin/time -f %M -o "$work/rss" "$build/src/$prog" "${args[@]}" < "$work/$name" > /dev/null 2>&1
  st=$?
  set -e
  printf '%-16s %-9s %12d %14d %6d\n' "$name" "$prog" "$(stat -c %s "$work/$name")" "$(tail -n 1 "$work/rss")" "$st"
done
