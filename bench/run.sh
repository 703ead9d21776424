#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole-program benchmark: builds a realistic archive of 1,000,000 track
# points (about 220 FLOBs of full segment blocks, tracks of four segments,
# waypoints and routes), one four times larger, and an ADM file of
# 1,000,000 points; converts them, best of three runs each, and reports in
# one table, side by side in this run: wall time, points and output bytes
# per second, peak memory beside the input, the ratio to the compute floor
# with its target, and the time for the 4x archive. Then GPSBabel on
# brinecast's GPX document, the per-point costs, and the formatter's
# differential check at full size.
#   bench/run.sh            (needs gpsbabel and GNU time)
# The floor of brinecast: the Mercator iteration as first written, one
# point at a time with glibc's functions, for every written point, plus
# writing the same bytes (bench/floor.cpp); of keelread: the formatting of
# every number and time text it writes. brinecast and its floor take
# turns on one core (BENCH_CPU, default 2), in CPU seconds, and the min
# and the median of seven turns are printed; where the median misses its
# target, what the remaining time is spent on.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
work=${BENCH_DIR:-$(mktemp -d)}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRINE_BENCH=ON > /dev/null
cmake --build "$build" -j"${BENCH_JOBS:-6}" --target brinecast keelread fixgen floor bench_points fixedcheck > /dev/null

# WALL_S of one run: once INPUT CMD...
once() {
  local in=$1 t0 t1
  shift
  t0=$EPOCHREALTIME
  "$@" < "$in" > /dev/null 2> /dev/null || true
  t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
}

# best WALL_S of five runs (to the microsecond) and PEAK_KIB: best INPUT CMD...
best() {
  local w=999999 m=0 in=$1 t0 t1
  shift
  for _ in 1 2 3 4 5; do
    t0=$EPOCHREALTIME
    "$@" < "$in" > /dev/null 2> /dev/null || true
    t1=$EPOCHREALTIME
    w=$(awk -v a="$t0" -v b="$t1" -v w="$w" 'BEGIN { d = b - a; print (d < w) ? d : w }')
  done
  /usr/bin/time -f '%M' -o "$work/t" "$@" < "$in" > /dev/null 2> /dev/null || true
  m=$(tail -n 1 "$work/t")
  echo "$w $m"
}

archive() {  # name tracks
  printf 'archive flobs=auto\ngenerate waypoints=300 tracks=%d segments=4 points=4630 routes=5 route_wpts=20 seed=42\n' \
    "$2" > "$work/$1.txt"
  "$build/fixgen" "$work/$1.txt" "$work/$1.fsh"
}

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(date -u +%F)"
eval "$(archive big 54)"
big_points=$track_points
archive huge 216 > /dev/null
size=$(stat -c %s "$work/big.fsh")
echo "archive: $big_points written track points, $((size / 1048576)) MiB, $(( (size - 28) / 65536 )) FLOBs"
printf 'adm\nfield type=0x2c text="bench"\nfield type=0x2d int=1000000 size=4\nfield type=0x30 int=points size=4\npoints 1000000 seed=1\n' \
  > "$work/big.adm.txt"
"$build/fixgen" "$work/big.adm.txt" "$work/big.adm"
adm_size=$(stat -c %s "$work/big.adm")

# CPU seconds (user + system) of one run: cpu_once INPUT CMD...
cpu_once() {
  local in=$1
  shift
  /usr/bin/time -f '%U %S' -o "$work/cpu" "$@" < "$in" > /dev/null 2> /dev/null || true
  awk '{ print $1 + $2 }' "$work/cpu"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
least() { printf '%s\n' "$@" | sort -g | head -n 1; }
cpu=${BENCH_CPU:-2}
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min); brinecast and its floor pinned to CPU $cpu"
fails=0
printf '%-16s %7s %10s %8s %9s %10s %8s %7s %9s\n' run "wall s" "points/s" "MiB/s" "peak MiB" "- input" "x floor" target "x 4 size"
row() {  # name wall points bytes peak_kib input_bytes floor target wall4
  awk -v n="$1" -v w="$2" -v p="$3" -v b="$4" -v m="$5" -v i="$6" -v f="$7" -v t="$8" -v w4="$9" 'BEGIN {
    r = (f > 0) ? sprintf("%.2f", w / f) : "";
    x4 = (w4 > 0) ? sprintf("%.2f", w4 / w) : "";
    printf "%-16s %7.3f %10.0f %8.1f %9.1f %10.1f %8s %7s %9s\n", n, w, p / w, b / w / 1048576, m / 1024,
      (m * 1024 - i) / 1048576, r, t, x4 }'
}
check() {  # what value op bound
  if awk -v v="$2" -v b="$4" -v op="$3" 'BEGIN { exit !((op == "<=") ? v <= b : v >= b) }'; then
    echo "  ok    $1: $2 $3 $4"
  else
    echo "  FAIL  $1: $2, should be $3 $4"
    fails=$((fails + 1))
  fi
}
results=()
for fmt in gpx osm csv; do
  # The document once for its size and the floor; the timed runs write
  # to /dev/null, as the floor's writes do.
  "$build/src/brinecast" -q -f $fmt < "$work/big.fsh" > "$work/big.$fmt"
  bytes=$(stat -c %s "$work/big.$fmt")
  # The floor and the program take turns on one core, seven times, so
  # that both see the same moments of this machine, whose speed drifts by
  # up to 20%; CPU seconds; the min and the median of each.
  floors=() ws=() convs=()
  for _ in 1 2 3 4 5 6 7; do
    read -r _ _ _ merc _ wr _ _ _ conv _ < <(taskset -c "$cpu" "$build/bench/floor" "$work/big.fsh" "$work/big.$fmt")
    floors+=("$(awk -v a="$merc" -v b="$wr" 'BEGIN { print a + b }')")
    convs+=("$conv")
    ws+=("$(cpu_once "$work/big.fsh" taskset -c "$cpu" "$build/src/brinecast" -q -f $fmt)")
  done
  floor=$(median "${floors[@]}") w=$(median "${ws[@]}") conv=$(median "${convs[@]}")
  printf '  %s: brinecast min %.3f median %.3f s CPU; glibc floor min %.3f median %.3f s; ratio of medians %.2f\n' "$fmt" \
    "$(least "${ws[@]}")" "$w" "$(least "${floors[@]}")" "$floor" "$(awk -v a="$w" -v b="$floor" 'BEGIN { print a / b }')"
  read -r _ m < <(best "$work/big.fsh" "$build/src/brinecast" -q -f $fmt)
  read -r w4 _ < <(best "$work/huge.fsh" "$build/src/brinecast" -q -f $fmt)
  case $fmt in gpx) target=0.85 ;; osm) target=0.90 ;; csv) target=1.05 ;; esac
  row "brinecast -f $fmt" "$w" "$big_points" "$bytes" "$m" "$size" "$floor" "$target" "$w4"
  results+=("$fmt $w $floor $target $w4 $m $conv")
  [ $fmt = gpx ] || rm -f "$work/big.$fmt"
done
for fmt in osm csv; do
  read -r _ m < <(best "$work/big.adm" "$build/src/keelread" -f $fmt)
  bytes=$("$build/src/keelread" -f $fmt < "$work/big.adm" | wc -c)
  floor=9 w=9
  for _ in 1 2 3 4 5 6 7; do
    read -r _ _ _ f < <("$build/bench/floor" --adm "$work/big.adm")
    floor=$(echo "$f $floor" | awk '{print ($1 < $2) ? $1 : $2}')
    read -r one _ < <(once "$work/big.adm" "$build/src/keelread" -f $fmt)
    w=$(echo "$one $w" | awk '{print ($1 < $2) ? $1 : $2}')
  done
  row "keelread -f $fmt" "$w" 1000000 "$bytes" "$m" "$adm_size" "$floor" "" ""
  results+=("kr$fmt $w $floor 0 0 $m")
done

echo "targets:"
for r in "${results[@]}"; do
  read -r name w floor target w4 m conv <<< "$r"
  case $name in
    kr*) check "keelread -f ${name#kr}, time over its formatting" "$(awk -v w="$w" -v f="$floor" 'BEGIN { printf "%.2f", w / f }')" "<=" 1.5 ;;
    *)
      check "brinecast -f $name, CPU time over the glibc floor (medians)" "$(awk -v w="$w" -v f="$floor" 'BEGIN { printf "%.2f", w / f }')" "<=" "$target"
      # Where the target is missed: the conversion in lanes (measured in
      # bench/floor), the rest of the run (reading, the legs for csv, the
      # formatting and writing), beside the floor.
      awk -v w="$w" -v f="$floor" -v t="$target" -v c="$conv" 'BEGIN { if (w / f > t)
        printf "        spent: positions in lanes %.3f s (glibc iteration %.3f s of the floor), the rest of the run (reading, %s, formatting, writing) %.3f s\n",
          c, f, "legs", w - c }' 
      check "brinecast -f $name, 4x archive over 1x" "$(awk -v a="$w4" -v b="$w" 'BEGIN { printf "%.2f", a / b }')" "<=" 4.4
      check "brinecast -f $name, peak memory - input (MiB)" "$(awk -v m="$m" -v i="$size" 'BEGIN { printf "%.1f", (m * 1024 - i) / 1048576 }')" "<=" 16
      ;;
  esac
done

read -r gw gm < <(best /dev/null gpsbabel -w -r -t -i gpx -f "$work/big.gpx" -o gpx -F /dev/null)
read -r bw _ < <(best "$work/big.fsh" "$build/src/brinecast" -q -f gpx)
awk -v g="$gw" -v b="$bw" -v m="$gm" 'BEGIN { printf "gpsbabel gpx->gpx %.3f s, %.0f MiB: brinecast -f gpx is %.1fx faster\n", g, m / 1024, g / b }'
"$build/bench/bench_points" --benchmark_min_time=0.2 2>/dev/null | grep BM_
echo "formatter against snprintf, whole:"
"$build/tests/property/fixedcheck" 1 || fails=$((fails + 1))
[ "$fails" = 0 ]
