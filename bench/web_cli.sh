#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The web build beside the native programs, in the same run: the
# benchmark archive of bench/run.sh (1,000,000 track points, 980,120
# written) and its 1,000,000-point ADM file, converted by the native
# program and by the WebAssembly module through the node runner
# (node build/web/cli.mjs, as a user types it, node's start and the
# module's compilation included). The two take turns on one core
# (BENCH_CPU, default 2), seven times, in CPU seconds (user + system, all
# of node's threads); the min and the median of each are printed, and the
# runner's median against native's beside its target: 1.4x for brinecast
# on the benchmark archive, 1.2x on the same card four times over, 2x for
# keelread. Where a run misses it,
# what the runner's time is spent on: node's start with the module's
# compilation and instantiation (the runner printing the program's help,
# which converts nothing), the conversion itself beside native's, and the
# largest shares of one run under node's sampling profiler.
#   bench/web_cli.sh      (needs node, GNU time, taskset)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench-web
work=${BENCH_DIR:-$(mktemp -d)}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRINE_WEB=ON -DBRINE_TESTS=OFF > /dev/null
cmake --build "$build" -j"${BENCH_JOBS:-6}" --target brinecast keelread fixgen web_modules > /dev/null

cpu=${BENCH_CPU:-2}
# CPU seconds (user + system) of one run on the pinned core: cpu_once INPUT CMD...
cpu_once() {
  local in=$1
  shift
  /usr/bin/time -f '%U %S' -o "$work/cpu" taskset -c "$cpu" "$@" < "$in" > /dev/null 2> /dev/null || true
  awk '{ print $1 + $2 }' "$work/cpu"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
least() { printf '%s\n' "$@" | sort -g | head -n 1; }

printf 'archive flobs=auto\ngenerate waypoints=300 tracks=54 segments=4 points=4630 routes=5 route_wpts=20 seed=42\n' \
  > "$work/big.txt"
"$build/fixgen" "$work/big.txt" "$work/big.fsh" > /dev/null
# The same card four times over (216 tracks): where node's start and the
# module's compilation weigh less.
printf 'archive flobs=auto\ngenerate waypoints=300 tracks=216 segments=4 points=4630 routes=5 route_wpts=20 seed=42\n' \
  > "$work/huge.txt"
"$build/fixgen" "$work/huge.txt" "$work/huge.fsh" > /dev/null
printf 'adm\nfield type=0x2c text="bench"\nfield type=0x2d int=1000000 size=4\nfield type=0x30 int=points size=4\npoints 1000000 seed=1\n' \
  > "$work/big.adm.txt"
"$build/fixgen" "$work/big.adm.txt" "$work/big.adm"

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(date -u +%F), node $(node --version)"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min); native and runner pinned to CPU $cpu, CPU seconds, 7 turns"
# The runner's fixed cost: node's start, the module's compilation and
# instantiation, per program.
for prog in brinecast keelread; do
  s=()
  for _ in 1 2 3 4 5 6 7; do
    s+=("$(cpu_once /dev/null node "$build/web/cli.mjs" $prog -h)")
  done
  eval "start_$prog=$(median "${s[@]}")"
done
printf '%-26s %17s %17s %8s %7s\n' run "native min/med s" "runner min/med s" "run/nat" target
fails=0
# run | input | target of the runner's median over native's
for row in "brinecast -q -f gpx|big.fsh|1.4" "brinecast -q -f osm|big.fsh|1.4" "brinecast -q -f csv|big.fsh|1.4" \
           "brinecast -q -f gpx|huge.fsh|1.2" "brinecast -q -f osm|huge.fsh|1.2" "brinecast -q -f csv|huge.fsh|1.2" \
           "keelread -f osm|big.adm|2.0" "keelread -f csv|big.adm|2.0"; do
  IFS='|' read -r run card target <<< "$row"
  read -r prog args <<< "$run"
  in=$work/$card
  ns=() ws=()
  for _ in 1 2 3 4 5 6 7; do
    # shellcheck disable=SC2086
    ns+=("$(cpu_once "$in" "$build/src/$prog" $args)")
    # shellcheck disable=SC2086
    ws+=("$(cpu_once "$in" node "$build/web/cli.mjs" "$prog" $args)")
  done
  n=$(median "${ns[@]}") w=$(median "${ws[@]}")
  start=start_$prog
  missed=0
  label=$run
  [ "$card" = huge.fsh ] && label="$run (4x)"
  awk -v r="$label" -v n0="$(least "${ns[@]}")" -v n="$n" -v w0="$(least "${ws[@]}")" -v w="$w" -v s="${!start}" -v t="$target" 'BEGIN {
      x = w / n
      printf "%-26s %8.3f %8.3f %8.3f %8.3f %7.2fx %6.2fx%s\n", r, n0, n, w0, w, x, t, (x <= t) ? "" : " MISSED"
      if (x > t)
        printf "        spent: node start, compilation, instantiation %.3f s; the conversion in the module %.3f s, %.2fx native'"'"'s %.3f s\n", s, w - s, (w - s) / n, n
      exit !(x <= t) }' || missed=1
  if [ $missed = 1 ]; then
    fails=$((fails + 1))
    # One more run under node's sampling profiler: the module's functions
    # with the largest shares of the samples.
    rm -rf "$work/prof"
    # shellcheck disable=SC2086
    taskset -c "$cpu" node --cpu-prof --cpu-prof-dir="$work/prof" "$build/web/cli.mjs" "$prog" $args < "$in" > /dev/null 2>&1 || true
    node -e '
      const fs = require("fs"), dir = process.argv[1];
      const p = JSON.parse(fs.readFileSync(dir + "/" + fs.readdirSync(dir)[0]));
      const name = new Map(p.nodes.map((n) => [n.id, n.callFrame.functionName || "(node)"]));
      const count = new Map();
      for (const id of p.samples) count.set(name.get(id), (count.get(name.get(id)) || 0) + 1);
      const top = [...count].sort((a, b) => b[1] - a[1]).slice(0, 8);
      console.log("        profile: " + top.map(([f, c]) => `${f.replace(/\(anonymous namespace\)::/g, "").replace(/\(.*/, "")} ${(100 * c / p.samples.length).toFixed(0)}%`).join(", "));
    ' "$work/prof"
  fi
done

# The correctly rounded functions one at a time, natively and in a module
# built with the programs' flags (bench/crmath_calls.cpp), on the same
# core: nanoseconds a call, and the module's over native's.
src=$root/src
c++ -std=c++20 -O3 -ffp-contract=off -I"$src" "$root/bench/crmath_calls.cpp" "$src"/crmath/*.cpp "$src/projection.cpp" \
  -o "$work/calls"
"$(command -v clang++-14 || command -v clang++)" --target=wasm32-wasi --sysroot=/usr -std=c++20 -O3 -ffp-contract=off \
  -fno-exceptions -Wl,-z,stack-size=8388608 -I"$src" "$root/bench/crmath_calls.cpp" "$src"/crmath/*.cpp \
  "$src/projection.cpp" -o "$work/calls.wasm"
taskset -c "$cpu" "$work/calls" > "$work/calls.native"
taskset -c "$cpu" node --no-warnings --input-type=module -e '
  import { WASI } from "node:wasi";
  import { readFileSync } from "node:fs";
  const wasi = new WASI({ version: "preview1", args: ["calls"], env: {}, returnOnExit: true });
  const inst = await WebAssembly.instantiate(await WebAssembly.compile(readFileSync(process.argv[1])), wasi.getImportObject());
  wasi.start(inst);' "$work/calls.wasm" > "$work/calls.module"
echo "the correctly rounded functions, ns a call: native, module, module/native"
paste -d' ' "$work/calls.native" "$work/calls.module" | awk '{ printf "  %-18s %7.2f %7.2f %6.2fx\n", $1, $2, $4, $4 / $2 }'
[ "$fails" = 0 ]
