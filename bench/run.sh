#!/usr/bin/env bash
# Whole-program benchmark: builds a realistic archive of 1,000,000 track
# points (about 220 FLOBs of full segment blocks, tracks of four segments,
# waypoints and routes) and one four times larger, and an ADM file of
# 1,000,000 points; converts them, best of three runs each, and reports
# points and output bytes per second, peak memory, the ratio to the compute
# floor (the Mercator iteration for every written point plus writing the
# same bytes) and to GPSBabel converting brinecast's GPX document.
#   bench/run.sh            (needs gpsbabel and GNU time)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
work=${BENCH_DIR:-$(mktemp -d)}
mkdir -p "$work"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRINE_BENCH=ON > /dev/null
cmake --build "$build" -j"$(nproc)" --target brinecast keelread fixgen floor bench_points > /dev/null

# best WALL_S and PEAK_KIB of three runs: best INPUT CMD...
best() {
  local w=999999 m=0 in=$1
  shift
  for _ in 1 2 3; do
    /usr/bin/time -f '%e %M' -o "$work/t" "$@" < "$in" > /dev/null 2> /dev/null || true
    read -r tw tm < <(tail -n 1 "$work/t")
    w=$(echo "$tw $w" | awk '{print ($1 < $2) ? $1 : $2}')
    m=$tm
  done
  echo "$w $m"
}

archive() {  # name tracks
  printf 'archive flobs=auto\ngenerate waypoints=300 tracks=%d segments=4 points=4630 routes=5 route_wpts=20 seed=42\n' \
    "$2" > "$work/$1.txt"
  "$build/fixgen" "$work/$1.txt" "$work/$1.fsh"
}

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
eval "$(archive big 54)"
big_points=$track_points
archive huge 216 > /dev/null
size=$(stat -c %s "$work/big.fsh")
echo "archive: $big_points written track points, $((size / 1048576)) MiB, $(( (size - 28) / 65536 )) FLOBs"
printf '%-16s %9s %12s %10s %12s %8s %8s\n' run "wall s" "points/s" "MiB/s" "peak MiB" "x floor" "x 4 size"
for fmt in gpx osm csv; do
  # The document once for its size and the floor; the timed runs write
  # to /dev/null, as the floor's writes do.
  "$build/src/brinecast" -q -f $fmt < "$work/big.fsh" > "$work/big.$fmt"
  bytes=$(stat -c %s "$work/big.$fmt")
  floor=9
  for _ in 1 2 3; do
    read -r _ _ _ merc _ wr _ < <("$build/bench/floor" "$work/big.fsh" "$work/big.$fmt")
    floor=$(echo "$merc $wr $floor" | awk '{f = $1 + $2; print (f < $3) ? f : $3}')
  done
  read -r w m < <(best "$work/big.fsh" "$build/src/brinecast" -q -f $fmt)
  read -r w4 _ < <(best "$work/huge.fsh" "$build/src/brinecast" -q -f $fmt)
  awk -v n="brinecast -f $fmt" -v w="$w" -v p="$big_points" -v b="$bytes" -v m="$m" -v f="$floor" -v w4="$w4" \
    'BEGIN { printf "%-16s %9.3f %12.0f %10.1f %12.1f %8.2f %8.2f\n", n, w, p / w, b / w / 1048576, m / 1024, w / f, w4 / w }'
  echo "  floor $floor s; peak memory - input = $(( m / 1024 - size / 1048576 )) MiB"
done
rm -f "$work/big.osm" "$work/big.csv"
read -r gw gm < <(best /dev/null gpsbabel -w -r -t -i gpx -f "$work/big.gpx" -o gpx -F /dev/null)
read -r bw _ < <(best "$work/big.fsh" "$build/src/brinecast" -q -f gpx)
awk -v g="$gw" -v b="$bw" -v m="$gm" 'BEGIN { printf "gpsbabel gpx->gpx %.3f s, %.0f MiB: brinecast -f gpx is %.1fx faster\n", g, m / 1024, g / b }'

printf 'adm\nfield type=0x2c text="bench"\nfield type=0x2d int=1000000 size=4\nfield type=0x30 int=points size=4\npoints 1000000 seed=1\n' \
  > "$work/big.adm.txt"
"$build/fixgen" "$work/big.adm.txt" "$work/big.adm"
for fmt in osm csv; do
  read -r w m < <(best "$work/big.adm" "$build/src/keelread" -f $fmt)
  bytes=$("$build/src/keelread" -f $fmt < "$work/big.adm" | wc -c)
  awk -v n="keelread -f $fmt" -v w="$w" -v b="$bytes" -v m="$m" 'BEGIN {
    printf "%-16s %9.3f %12.0f %10.1f %12.1f\n", n, w, 1000000 / w, b / w / 1048576, m / 1024 }'
done
"$build/bench/bench_points" --benchmark_min_time=0.2 2>/dev/null | grep BM_
