#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Hostile input through the GDAL drivers: every fixture, the saved fuzz
# corpora of both programs and of the drivers, each with mutations.
#   replay.sh FIXGEN REPLAY DATA_DIR CORPUS_DIR MUTATIONS
set -eu
fixgen=$1 replay=$2 data=$3 corpus=$4 mutations=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for d in "$data"/*.txt; do
  "$fixgen" -s "$d" "$work/$(basename "$d" .txt)" > /dev/null
done
exec "$replay" -m "$mutations" "$work"/* "$corpus"/*.hex
