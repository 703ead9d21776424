#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The web build writes what the native programs write: every run here is
# made twice, natively and through the node runner of the WebAssembly
# build, with the same arguments and input at the same frozen time, and the
# two standard outputs, standard errors and exit statuses must be the same
# bytes. Nothing is masked.
#
#   differential.sh fixtures  FIXGEN BRINECAST KEELREAD CLI DATA
#       every fixture through both programs, with and without the log, in
#       every format; the options and inputs of the command line's edges
#   differential.sh generated FIXGEN BRINECAST KEELREAD CLI COUNT
#       COUNT generated archives (realistic and raw values, several FLOBs)
#       and ADM files of random points
#   differential.sh large     FIXGEN BRINECAST KEELREAD CLI
#       a 980,120-point archive, a raw-valued one of 185,200 points and a
#       1,000,000-point ADM file, in every format; 16 MiB of waypoints and
#       64 MiB of the smallest routes
#
# csbcast (beside keelread) converts every ADM fixture and generated file
# too, with a vessel file named as users name it, from the folder it lies
# in.
set -u
mode=$1 fixgen=$2 brinecast=$3 keelread=$4 cli=$5
shift 5
csbcast=${keelread%/*}/csbcast
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C
. "$(dirname "$0")/../cli/frozen_time.sh"

runs=0 points=0 fail=0 queued=0
# native PROG INPUT DIR ARGS...: the native run, into DIR/n.*
native() {
  local prog=$1 input=$2 dir=$3 bin=$brinecast
  shift 3
  [ "$prog" = keelread ] && bin=$keelread
  [ "$prog" = csbcast ] && bin=$csbcast
  run_into "$input" "$dir/n" "${frozen[@]}" bash -c 'exec -a "$0" "$@"' "$prog" "$bin" "$@"
}
# run_into INPUT PREFIX CMD...: INPUT is a file (or a directory),
# "pipe:FILE" (sent through a pipe), "fifo:FILE" (through a named pipe) or
# "none".
run_into() {
  local input=$1 p=$2
  shift 2
  case $input in
    none) "$@" < /dev/null > "$p.out" 2> "$p.err" ;;
    pipe:*) cat "${input#pipe:}" | "$@" > "$p.out" 2> "$p.err" ;;
    fifo:*)
      mkfifo "$p.fifo"
      cat "${input#fifo:}" > "$p.fifo" 2> /dev/null &
      "$@" < "$p.fifo" > "$p.out" 2> "$p.err"
      echo $? > "$p.status"
      wait
      rm -f "$p.fifo"
      return
      ;;
    *) "$@" < "$input" > "$p.out" 2> "$p.err" ;;
  esac
  echo $? > "$p.status"
}
# compare DIR: the native and the web run's streams and statuses.
compare() {
  local s
  runs=$((runs + 1))
  for s in out err status; do
    if ! cmp -s "$1/n.$s" "$1/w.$s"; then
      echo "$(cat "$1/what"): standard $s differs (native <, web >):"
      diff "$1/n.$s" "$1/w.$s" | head -n 8
      fail=1
    fi
  done
  rm -rf "$1"
}
# same PROG INPUT ARGS...: natively and through the node runner, as a user
# types it, compared at once (only for documents without the time: the
# runner's clock is not frozen).
same() {
  local prog=$1 input=$2 dir=$work/now
  shift 2
  mkdir -p "$dir"
  echo "$prog $* < ${input##*/}" > "$dir/what"
  native "$prog" "$input" "$dir" "$@"
  run_into "$input" "$dir/w" node "$cli" "$prog" "$@"
  compare "$dir"
}
# lost PROG INPUT HOW ARGS...: natively and through the node runner with
# a standard stream closed or the document going to a full device (HOW:
# "<&-", ">&-", "2>&-" or ">/dev/full"), compared at once: the document is
# lost the same way, with the same message and status. Not at the frozen
# time (only for documents without the time): libfaketime opens files as it
# starts, and would take the place of the closed descriptor.
lost() {
  local prog=$1 input=$2 how=$3 dir=$work/lost bin=$brinecast
  shift 3
  [ "$prog" = keelread ] && bin=$keelread
  [ "$prog" = csbcast ] && bin=$csbcast
  mkdir -p "$dir"
  echo "$prog $* < ${input##*/} $how" > "$dir/what"
  lost_into "$how" "$input" "$dir/n" bash -c 'exec -a "$0" "$@"' "$prog" "$bin" "$@"
  lost_into "$how" "$input" "$dir/w" node "$cli" "$prog" "$@"
  compare "$dir"
}
lost_into() {
  local how=$1 input=$2 p=$3
  shift 3
  : > "$p.out"
  : > "$p.err"
  case $how in
    '<&-') "$@" <&- > "$p.out" 2> "$p.err" ;;
    '>&-') "$@" < "$input" >&- 2> "$p.err" ;;
    '2>&-') "$@" < "$input" > "$p.out" 2>&- ;;
    '>/dev/full') "$@" < "$input" > /dev/full 2> "$p.err" ;;
  esac
  echo $? > "$p.status"
}
# queue PROG INPUT ARGS...: natively now, on the web build in one batch
# (flush): node's start and the module's compilation cost more than a run.
queue() {
  local prog=$1 input=$2 dir
  shift 2
  queued=$((queued + 1))
  dir=$work/q$queued
  mkdir -p "$dir"
  echo "$prog $* < ${input##*/}" > "$dir/what"
  native "$prog" "$input" "$dir" "$@"
  local IFS=$'\t'
  echo "$prog"$'\t'"$input"$'\t'"$dir/w.out"$'\t'"$dir/w.err"$'\t'"$dir/w.status${*:+$'\t'}$*" >> "$work/jobs"
}
flush() {
  [ -s "$work/jobs" ] || return 0
  # Node 20 has been seen to die of a segmentation fault in such a batch,
  # rarely and only on a loaded machine, never twice in a row: most likely
  # the garbage collection inside a WASI call that cli.mjs now prevents
  # (V8's fast API calls off; the cards of `large` crashed it every time,
  # and they run in a node of their own, without this retry). A batch that
  # node itself ends by a signal is said so and resumed in a new process
  # from the first run that wrote no status (that run starts again whole:
  # its files are opened anew); every run is still compared below. Any
  # other failure, or a third crash, fails the test.
  local attempt status
  for attempt in 1 2 3; do
    status=0
    # 2026-01-02T03:04:05Z, the frozen time of ../cli/frozen_time.sh.
    node "$(dirname "$0")/batch.mjs" "$cli" 1767323045 "$work/jobs" || status=$?
    [ "$status" = 0 ] && break
    if [ "$status" -le 128 ] || [ "$attempt" = 3 ]; then
      echo "the batch of web runs failed (status $status)"
      exit 1
    fi
    echo "node ended the batch of web runs by signal $((status - 128)); resuming it in a new process" >&2
    awk -F'\t' '{ if (system("test -e \"" $5 "\"") != 0) print }' "$work/jobs" > "$work/jobs.left"
    mv "$work/jobs.left" "$work/jobs"
  done
  : > "$work/jobs"
  local d
  for ((d = 1; d <= queued; d++)); do
    [ -d "$work/q$d" ] && compare "$work/q$d"
  done
}

case $mode in
  fixtures)
    data=$1
    cp "$data/vessel.json" "$data/vessel_least.json" "$work/" && cd "$work" || exit 2
    for d in "$data"/*.txt; do
      name=$(basename "$d" .txt)
      "$fixgen" "$d" "$work/$name.in" > /dev/null || exit 2
      for args in "" "-c" "-f gpx" "-q" "-q -c" "-q -f gpx"; do
        # shellcheck disable=SC2086
        queue brinecast "$work/$name.in" $args
      done
      for args in "" "-f csv" "-f osm"; do
        # shellcheck disable=SC2086
        queue keelread "$work/$name.in" $args
      done
      queue csbcast "$work/$name.in" -m vessel.json
      queue csbcast "$work/$name.in" -m vessel_least.json
    done
    flush
    # The command line's edges: options glibc's getopt reads in its own
    # way (operands between options, "--", clusters, a missing argument),
    # the letters of the option string's own syntax (':' and ';' are no
    # options), an argument that looks like an option, the usage, an
    # empty input, no input, an archive through a pipe.
    "$fixgen" "$data/sample.txt" "$work/a.fsh" > /dev/null && "$fixgen" "$data/adm_sample.txt" "$work/k.adm" || exit 2
    : > "$work/empty"
    for args in "-h" "-x" "-q -x -c" "-f" "-q -f bogus" "-q foo -c" "-q -- -c" "-qfgpx" "-q -f GPX" "--help" \
                "-q - -f gpx" "-c -q -h -x" "-:" "-;" "-q -: -c" "-q:c" "-qc;" "-q -f -c" "-qf" "-q -f:" "-q -+"; do
      # shellcheck disable=SC2086
      queue brinecast "$work/a.fsh" $args
      # shellcheck disable=SC2086
      queue keelread "$work/k.adm" $args
    done
    flush
    for prog in brinecast keelread; do
      same $prog "$work/empty"
      same $prog none
    done
    # csbcast's own: the template and the help, a vessel file that is not
    # there, named by its path, or not JSON, no input, a pipe.
    csb_t=("-t" "-h" "-x" "-m" "-m nothing.json" "-m $work/vessel.json" "-m vessel.json extra" "-m $work/k.adm"
           "-tm vessel.json" "-mvessel.json")
    for args in "${csb_t[@]}"; do
      # shellcheck disable=SC2086
      same csbcast "$work/k.adm" $args
    done
    same csbcast "$work/empty" -m vessel.json
    same csbcast none -m vessel.json
    same csbcast "pipe:$work/k.adm" -m vessel.json
    mkdir "$work/folder"
    same csbcast "$work/folder" -m vessel.json
    same brinecast "$work/a.fsh" -q -f gpx
    same keelread "$work/k.adm" -f csv
    same brinecast "pipe:$work/a.fsh" -q
    same keelread "pipe:$work/k.adm"
    # A named pipe and a directory on the input: the same messages.
    for prog in brinecast keelread; do
      same $prog "$work/folder"
    done
    same brinecast "fifo:$work/a.fsh" -q
    same keelread "fifo:$work/k.adm"
    # A document that cannot be written, and the input or the log closed.
    for how in '>&-' '>/dev/full' '<&-' '2>&-'; do
      for args in "-q -c" "-c" "-q -f gpx" "-h"; do
        # shellcheck disable=SC2086
        lost brinecast "$work/a.fsh" "$how" $args
      done
      for args in "-f csv" "-h"; do
        # shellcheck disable=SC2086
        lost keelread "$work/k.adm" "$how" $args
      done
      lost csbcast "$work/k.adm" "$how" -m vessel.json
    done
    ;;
  generated)
    count=$1
    cp "$(dirname "$0")/../data/vessel.json" "$work/" && cd "$work" || exit 2
    for ((i = 1; i <= count; i++)); do
      values=raw; [ $((i % 3)) = 0 ] && values=real
      printf 'archive flobs=auto\ngenerate waypoints=%d tracks=%d segments=3 points=%d routes=2 route_wpts=4 seed=%d values=%s\n' \
        $((i % 17)) $((1 + i % 4)) $((50 * (i % 40))) "$i" "$values" > "$work/a.txt"
      printf 'adm\nfield type=0x2c text="raw %d"\nfield type=0x2d int=%d size=4\nfield type=0x30 int=points size=4\npoints %d seed=%d\n' \
        "$i" $((i % 50)) $((97 * i)) "$i" > "$work/k.txt"
      eval "$("$fixgen" "$work/a.txt" "$work/a.fsh")" || exit 2
      "$fixgen" "$work/k.txt" "$work/k.adm" || exit 2
      # shellcheck disable=SC2154
      points=$((points + 3 * track_points + 2 * 97 * i))
      cp "$work/a.fsh" "$work/a$i.fsh" && cp "$work/k.adm" "$work/k$i.adm"
      queue brinecast "$work/a$i.fsh" -c
      queue brinecast "$work/a$i.fsh" -q
      queue brinecast "$work/a$i.fsh" -q -f gpx
      queue keelread "$work/k$i.adm" -f csv
      queue keelread "$work/k$i.adm" -f osm
      queue csbcast "$work/k$i.adm" -m vessel.json
      # A batch every 20 inputs keeps the disk use small.
      if [ $((i % 20)) = 0 ]; then flush; rm -f "$work"/a*.fsh "$work"/k*.adm; fi
    done
    flush
    ;;
  large)
    printf 'archive flobs=auto\ngenerate waypoints=300 tracks=54 segments=4 points=4630 routes=5 route_wpts=20 seed=42\n' \
      > "$work/big.txt"
    printf 'archive flobs=auto\ngenerate waypoints=3000 tracks=10 segments=4 points=4630 routes=50 route_wpts=20 seed=7 values=raw\n' \
      > "$work/raw.txt"
    printf 'adm\nfield type=0x2c text="large"\nfield type=0x30 int=points size=4\npoints 1000000 seed=3\n' > "$work/k.txt"
    for a in big raw; do
      eval "$("$fixgen" "$work/$a.txt" "$work/$a.fsh")" || exit 2
      for args in "-q -c" "-q" "-q -f gpx"; do
        # shellcheck disable=SC2086
        queue brinecast "$work/$a.fsh" $args
        flush
        points=$((points + track_points))
      done
    done
    # Cards of the smallest records, which make the module's memory grow
    # in many steps and the runner's WASI calls many: 16 MiB of waypoints
    # (270,336) and 64 MiB of routes without waypoints (3,049,472), each
    # run in a node of its own, as a user types it.
    {
      echo 'archive flobs=auto'
      for ((f = 0; f < 256; f++)); do printf 'flob\nrepeat 1056 wpt guid=0-0-0-1\n'; done
    } > "$work/wpts.txt"
    {
      echo 'archive flobs=auto'
      for ((f = 0; f < 1024; f++)); do printf 'flob\nrepeat 2978 route guid=0-0-0-2\n'; done
    } > "$work/routes.txt"
    for a in wpts routes; do
      "$fixgen" "$work/$a.txt" "$work/$a.fsh" > /dev/null || exit 2
      for args in "-q -c" "-q -f gpx"; do
        # shellcheck disable=SC2086
        same brinecast "$work/$a.fsh" $args
      done
      rm -f "$work/$a.fsh"
    done
    "$fixgen" "$work/k.txt" "$work/k.adm" || exit 2
    for args in "-f csv" "-f osm"; do
      # shellcheck disable=SC2086
      queue keelread "$work/k.adm" $args
      flush
      points=$((points + 1000000))
    done
    ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
if [ "$points" -gt 0 ]; then
  echo "$runs runs compared, $points track points written by each build"
else
  echo "$runs runs compared"
fi
exit $fail
