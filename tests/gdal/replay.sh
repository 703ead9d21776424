#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Hostile input through the GDAL drivers: every fixture, the saved fuzz
# corpora of both programs and of the drivers, and the worst uploads of
# HOSTILE_DIR grown to 64 FLOBs (the smallest routes, empty blocks,
# segment-repeating metas: 2.3 billion track points, whose tracks cost a
# second each, so with two mutations only; and metas whose one-point
# segments lie spread over 63 FLOBs, each named next in another FLOB),
# each with mutations, within the harness's bound of memory.
#   replay.sh FIXGEN REPLAY DATA_DIR CORPUS_DIR MUTATIONS [HOSTILE_DIR]
set -eu
fixgen=$1 replay=$2 data=$3 corpus=$4 mutations=$5 hostile=${6:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/fixtures"
for d in "$data"/*.txt; do
  "$fixgen" -s "$d" "$work/fixtures/$(basename "$d" .txt)" > /dev/null
done
if [ -n "$hostile" ]; then
  mkdir "$work/grown"
  for w in tiny_routes empty_blocks repeat_metas; do
    "$fixgen" "$hostile/$w.txt" "$work/one" > /dev/null
    /usr/bin/python3 "$hostile/grow.py" "$work/one" "$work/grown/${w}_64" 64
  done
  /usr/bin/python3 "$hostile/spread.py" 64 spread > "$work/spread.txt"
  "$fixgen" "$work/spread.txt" "$work/grown/spread_metas_64" > /dev/null
  rm "$work/one" "$work/spread.txt"
  "$replay" -m 2 "$work/grown"/*
fi
"$replay" -m "$mutations" "$work/fixtures"/* "$corpus"/*.hex
