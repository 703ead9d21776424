#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fuzzes brinecast, keelread and csbcast with AFL++, built with
# AddressSanitizer and UndefinedBehaviorSanitizer: each program's own main
# runs in persistent mode (afl_main.cpp), from the option parsing to the
# last write.
#
#   tests/fuzz/run.sh SECONDS [INSTANCES] [brinecast|keelread|csbcast|all]
#
# Seeds are the fixtures of tests/data and the multi-FLOB archives of
# tests/fuzz/seeds, built by fixgen, each cut to its first 4 KiB: a run
# costs what its input holds, and small inputs run hundreds of times a
# second where 64 KiB FLOBs ran 20 times. An archive of two FLOBs and more
# cannot be small (a FLOB takes 64 KiB), so the second instance of
# brinecast starts from the whole multi-FLOB seeds instead, and what it
# finds across FLOBs reaches the others through the shared corpus.
# brinecast runs one instance per output format (and more in that
# rotation when INSTANCES is larger), keelread one per format, csbcast
# (from the ADM seeds, with the fixtures' vessel file, keelread's
# dictionary) with the same options in each; all
# instances of a program share one corpus. The run ends after SECONDS; it
# prints the executions, executions a second and the coverage reached (of
# AFL++'s map, per instance), and fails when AFL++ found a crash or a
# hang, which are left in build-afl/fuzz/<program>/*/crashes and hangs.
set -eu
seconds=${1:-60} instances=${2:-3} which=${3:-all}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-afl
out=$build/fuzz

if [ ! -x "$build/tests/fuzz/afl_brinecast" ] || [ ! -x "$build/tests/fuzz/afl_csbcast" ] || [ "${REBUILD:-}" = 1 ]; then
  CC=afl-clang-fast CXX=afl-clang-fast++ cmake -S "$root" -B "$build" -DBRINE_SANITIZE=ON -DBRINE_FUZZ_AFL=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  cmake --build "$build" -j"$(nproc)" --target afl_brinecast afl_keelread afl_csbcast fixgen > /dev/null
fi

export AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_UI=1 AFL_NO_AFFINITY=1
export AFL_SKIP_CRASHES=1 AFL_QUIET=1

# Seeds: every fixture, with the padding of its last FLOB left off, cut to
# its first 4 KiB in DIR; in DIR.flobs the fixtures of more than one FLOB
# as they are (past 64 KiB cut to the first FLOB and a little of the
# next; the seeds of tests/fuzz/seeds keep their FLOBs, so that what costs
# across FLOBs is in reach).
seeds() {  # program dir
  mkdir -p "$2" "$2.flobs"
  for d in "$root"/tests/data/*.txt "$root"/tests/fuzz/findings/*.txt "$root"/tests/fuzz/seeds/*.txt; do
    [ -f "$d" ] || continue
    case "$(grep -v '^#' "$d" | grep -m1 -o '^[a-z]*')" in
      adm) [ "$1" = keelread ] || [ "$1" = csbcast ] || continue ;;
      *) [ "$1" = brinecast ] || continue ;;
    esac
    grep -q '^generate' "$d" && continue
    name=$(basename "$d" .txt)
    "$build/fixgen" -s "$d" "$2/$name" > /dev/null
    if [ "$(stat -c %s "$2/$name")" -gt 65564 ]; then
      cp "$2/$name" "$2.flobs/$name"
      case "$d" in */fuzz/seeds/*) ;; *)
        if [ "$(stat -c %s "$2.flobs/$name")" -gt 70000 ]; then truncate -s 66000 "$2.flobs/$name"; fi ;;
      esac
    fi
    if [ "$(stat -c %s "$2/$name")" -gt 4096 ]; then truncate -s 4096 "$2/$name"; fi
  done
}

fuzz() {  # program
  local prog=$1 n=0 pids=()
  local formats
  local dict=$prog
  if [ "$prog" = brinecast ]; then formats=("-f osm" "-f csv" "-f gpx"); else formats=("-f osm" "-f csv"); fi
  if [ "$prog" = csbcast ]; then formats=("-m $root/tests/data/vessel.json"); dict=keelread; fi
  rm -rf "$out/$prog" "$out/$prog.seeds" "$out/$prog.seeds.flobs"
  seeds "$prog" "$out/$prog.seeds"
  mkdir -p "$out/$prog"
  for ((i = 0; i < instances; i++)); do
    local role=-S; [ $i = 0 ] && role=-M
    local from=$out/$prog.seeds
    if [ "$prog" = brinecast ] && [ $i = 1 ] && [ -n "$(ls "$from.flobs")" ]; then from=$from.flobs; fi
    # shellcheck disable=SC2086
    timeout -k 10 $((seconds + 30)) afl-fuzz $role "f$i" -i "$from" -o "$out/$prog" \
      -x "$root/tests/fuzz/$dict.dict" -m none -t 2000 -V "$seconds" \
      -- "$build/tests/fuzz/afl_$prog" ${formats[$((i % ${#formats[@]}))]} > "$out/$prog/f$i.log" 2>&1 &
    pids+=($!)
  done
  wait "${pids[@]}" || true
  local execs=0 crashes=0 hangs=0 cov="" rate=""
  for s in "$out/$prog"/*/fuzzer_stats; do
    execs=$((execs + $(sed -n 's/^execs_done *: *//p' "$s")))
    crashes=$((crashes + $(sed -n 's/^saved_crashes *: *//p' "$s")))
    hangs=$((hangs + $(sed -n 's/^saved_hangs *: *//p' "$s")))
    cov="$cov $(sed -n 's/^bitmap_cvg *: *//p' "$s")"
    rate="$rate $(sed -n 's/^execs_per_sec *: *//p' "$s")"
  done
  echo "$prog: $execs executions, $crashes crashes, $hangs hangs, executions a second per instance:$rate, coverage per instance:$cov"
  [ "$crashes" = 0 ] && [ "$hangs" = 0 ]
}

status=0
if [ "$which" = all ] || [ "$which" = brinecast ]; then fuzz brinecast || status=1; fi
if [ "$which" = all ] || [ "$which" = keelread ]; then fuzz keelread || status=1; fi
if [ "$which" = all ] || [ "$which" = csbcast ]; then fuzz csbcast || status=1; fi
exit $status
