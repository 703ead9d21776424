# SPDX-License-Identifier: MIT
# The libFuzzer campaign that gdal_run.sh and reader_run.sh run, read by
# them (`.`) after they set what differs:
#   target   the libFuzzer program (tests/CMakeLists.txt) and the name of
#            its saved corpus, tests/fuzz/corpus/$corpus.hex
#   label    what the summary line calls it; found: what it counts
#   cmake_flags, leaks (ASan's detect_leaks), rss_mb (libFuzzer's bound)
#   skip_generated  yes: descriptions that generate their records (large
#            cards) are no seeds
#   title    the corpus file's first line
# The build is clang's, with AddressSanitizer and UndefinedBehaviorSanitizer,
# in build-gdal-fuzz. Seeds: the fixtures, cut to 8 KiB, and the saved
# corpora. At the end it prints the executions and the coverage reached (the
# edges of the instrumented code that the corpus reaches, of all that
# libFuzzer counts); the corpus is merged down and kept in the corpus file.
#   SECONDS [JOBS] as the caller's arguments
set -eu
seconds=${1:-60} jobs=${2:-4}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-gdal-fuzz
out=$build/$corpus-fuzz
# shellcheck disable=SC2086
CXX=clang++ cmake -S "$root" -B "$build" $cmake_flags -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j"$(nproc)" --target "$target" fixgen > /dev/null
rm -rf "$out"
mkdir -p "$out/seeds" "$out/corpus" "$out/merged"
# Inputs of at most 8 KiB: a run costs in proportion to the blocks it
# holds (a full FLOB holds 4,680), and what costs across many FLOBs is the
# reader's, which the programs' campaigns cover. Larger seeds are cut.
for d in "$root"/tests/data/*.txt "$root"/tests/fuzz/seeds/*.txt; do
  [ "$skip_generated" = no ] || ! grep -q '^generate' "$d" || continue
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
export ASAN_OPTIONS=detect_leaks=$leaks:quarantine_size_mb=16 UBSAN_OPTIONS=halt_on_error=1
cd "$out"
"$build/tests/fuzz/$target" -jobs="$jobs" -workers="$jobs" -max_total_time="$seconds" -timeout=10 -rss_limit_mb="$rss_mb" \
  -max_len=8192 corpus seeds > /dev/null 2>&1 || true
execs=0
for log in fuzz-*.log; do
  n=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -n 1)
  execs=$((execs + ${n:-0}))
done
crashes=$(ls crash-* leak-* timeout-* oom-* 2> /dev/null | wc -l)
# The coverage of the whole corpus: one pass over it.
"$build/tests/fuzz/$target" -runs=0 corpus seeds > cover.log 2>&1 || true
edges=$(sed -n 's/.*Loaded 1 modules *(\([0-9]*\) inline 8-bit counters).*/\1/p' cover.log | head -n 1)
cov=$(sed -n 's/.*INITED cov: \([0-9]*\).*/\1/p' cover.log | tail -n 1)
pct=$(awk -v c="${cov:-0}" -v e="${edges:-0}" 'BEGIN { if (e > 0) printf "%.1f", 100 * c / e; else print "?" }')
echo "$label: $execs executions, $crashes $found; coverage ${cov:-?} of ${edges:-?} edges ($pct %)"
"$build/tests/fuzz/$target" -merge=1 merged corpus seeds > /dev/null 2>&1 || true
# The saved corpus is replaced only by one that holds inputs: a merge that
# failed leaves it as it was, never emptied.
{
  echo "$title"
  for f in merged/*; do
    [ -f "$f" ] && [ "$(stat -c %s "$f")" -le 4096 ] || continue
    echo "$(basename "$f") $(xxd -p "$f" | tr -d '\n')"
  done
} > corpus.hex
if [ "$(wc -l < corpus.hex)" -gt 1 ]; then
  cp corpus.hex "$root/tests/fuzz/corpus/$corpus.hex"
else
  echo "$label: the merge kept no inputs; tests/fuzz/corpus/$corpus.hex is left as it was" >&2
fi
[ "$crashes" = 0 ]
