#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fuzzes the page's reader library (web/wasm/reader_api.cpp, built
# natively) with libFuzzer (clang), built with AddressSanitizer and
# UndefinedBehaviorSanitizer: every entry point the page calls
# (reader_fuzz.cpp). Seeds: the fixtures of both readers, cut to 8 KiB,
# and the saved corpora. At the end it prints the executions and the
# coverage reached (the edges of the instrumented code that the corpus
# reaches, of all that libFuzzer counts), the corpus is merged down and
# kept in tests/fuzz/corpus/reader.hex, which the test suite replays.
#   tests/fuzz/reader_run.sh SECONDS [JOBS]
set -eu
seconds=${1:-60} jobs=${2:-4}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-gdal-fuzz
out=$build/reader-fuzz
CXX=clang++ cmake -S "$root" -B "$build" -DBRINE_SANITIZE=ON -DBRINE_FUZZ_GDAL=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j"$(nproc)" --target reader_fuzz fixgen > /dev/null
rm -rf "$out"
mkdir -p "$out/seeds" "$out/corpus" "$out/merged"
for d in "$root"/tests/data/*.txt "$root"/tests/fuzz/seeds/*.txt; do
  grep -q '^generate' "$d" && continue
  s="$out/seeds/$(basename "$d" .txt)"
  "$build/fixgen" -s "$d" "$s" > /dev/null
  [ "$(stat -c %s "$s")" -le 8192 ] || truncate -s 8192 "$s"
done
for hex in "$root"/tests/fuzz/corpus/*.hex; do
  while read -r name bytes; do
    case "$name" in '#'*|'') continue ;; esac
    echo "$bytes" | xxd -r -p > "$out/seeds/$(basename "$hex" .hex)-$name"
  done < "$hex"
done
export ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=16 UBSAN_OPTIONS=halt_on_error=1
cd "$out"
"$build/tests/reader_fuzz" -jobs="$jobs" -workers="$jobs" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=8192 corpus seeds > /dev/null 2>&1 || true
execs=0
for log in fuzz-*.log; do
  n=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -n 1)
  execs=$((execs + ${n:-0}))
done
crashes=$(ls crash-* leak-* timeout-* oom-* 2> /dev/null | wc -l)
# The coverage of the whole corpus: one pass over it.
"$build/tests/reader_fuzz" -runs=0 corpus seeds > cover.log 2>&1 || true
edges=$(sed -n 's/.*Loaded 1 modules *(\([0-9]*\) inline 8-bit counters).*/\1/p' cover.log | head -n 1)
cov=$(sed -n 's/.*INITED cov: \([0-9]*\).*/\1/p' cover.log | tail -n 1)
pct=$(awk -v c="${cov:-0}" -v e="${edges:-0}" 'BEGIN { if (e > 0) printf "%.1f", 100 * c / e; else print "?" }')
echo "reader library: $execs executions, $crashes crashes, hangs, leaks or out-of-memory; coverage ${cov:-?} of ${edges:-?} edges ($pct %)"
"$build/tests/reader_fuzz" -merge=1 merged corpus seeds > /dev/null 2>&1 || true
{
  echo "# The page's reader library's fuzz corpus (libFuzzer, merged): name hexbytes"
  for f in merged/*; do
    [ "$(stat -c %s "$f")" -le 4096 ] || continue
    echo "$(basename "$f") $(xxd -p "$f" | tr -d '\n')"
  done
} > "$root/tests/fuzz/corpus/reader.hex"
[ "$crashes" = 0 ]
