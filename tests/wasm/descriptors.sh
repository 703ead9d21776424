#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The node runner of the web build (web/cli.mjs) with the standard
# descriptors a user's shell gives it: the null device redirected for
# reading or writing, a terminal (script(1) makes one, as in a user's
# window), and the null device opened for reading and writing, which the
# runner cannot tell from a descriptor closed at start. Each run but the
# last is made natively too, and the two must write the same bytes (the
# terminal's, or standard output and error) and end with the same status.
#
#   descriptors.sh FIXGEN BRINECAST KEELREAD CLI DATA
set -u
fixgen=$1 brinecast=$2 keelread=$3 cli=$4 data=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C
cd "$work" || exit 2
"$fixgen" "$data/sample.txt" card.fsh > /dev/null && "$fixgen" "$data/adm_sample.txt" track.adm > /dev/null || exit 2
mkdir native
ln -s "$brinecast" native/brinecast
ln -s "$keelread" native/keelread
: > empty

fail=0 runs=0
# native_cmd PROG, web_cmd PROG: the command that runs PROG natively or
# through the runner.
native_cmd() { echo "$work/native/$1"; }
web_cmd() { echo "node $cli $1"; }

# Redirections of the standard streams, as typed.
#   NAME | program and arguments | redirections ("TTY": all three a terminal)
CASES=(
  "document to the null device|brinecast -f gpx|< card.fsh > /dev/null"
  "quiet, document to the null device|brinecast -q -c|< card.fsh > /dev/null"
  "track file's document to the null device|keelread -f csv|< track.adm > /dev/null"
  "log to the null device|brinecast -f gpx|< card.fsh > out 2> /dev/null"
  "input from the null device|brinecast -q -c|< /dev/null > out"
  "track file from the null device|keelread -f csv|< /dev/null > out"
  "document to a terminal|brinecast -q -f gpx|TTY < card.fsh"
  "document and log to a terminal|brinecast -f gpx|TTY < card.fsh"
  "track file's document to a terminal|keelread -f csv|TTY < track.adm"
  "input from a terminal|brinecast -q|TTY"
)
for c in "${CASES[@]}"; do
  IFS='|' read -r what cmd redir <<< "$c"
  prog=${cmd%% *} args=${cmd#* }
  runs=$((runs + 1))
  for side in native web; do
    rm -f out "$side".*
    if [ "${redir%% *}" = TTY ]; then
      # script's own standard input is the null device: the terminal it
      # makes sees no typing, and the program's input is what the case
      # redirects (or that terminal).
      script -qec "$(${side}_cmd "$prog") $args ${redir#TTY}" /dev/null < /dev/null > "$side.tty" 2> "$side.err"
      echo $? > "$side.status"
    else
      bash -c "$(${side}_cmd "$prog") $args $redir" 2> "$side.err" > "$side.stdout"
      echo $? > "$side.status"
      [ -e out ] && mv out "$side.out"
    fi
  done
  for f in native.*; do
    if ! cmp -s "$f" "web.${f#native.}"; then
      echo "$what ($cmd $redir): ${f#native.} differs (native <, web >):"
      diff <(head -c 2000 "$f") <(head -c 2000 "web.${f#native.}") | head -n 8
      fail=1
    fi
  done
  # A run that the native program takes as a success must be one: its
  # document is not lost to a descriptor taken for closed.
  if [ "$(cat native.status)" = 0 ] && grep -q "Bad file descriptor" web.* 2> /dev/null; then
    echo "$what ($cmd $redir): the runner took a descriptor for closed"
    fail=1
  fi
done

# The null device opened for both reading and writing is what node itself
# puts on a descriptor that it was started without: the runner takes it
# for closed, and the document is lost as natively with `>&-`.
runs=$((runs + 1))
node "$cli" brinecast -q -c < card.fsh 1<> /dev/null 2> web.err
status=$?
if [ "$status" != 1 ] || [ "$(cat web.err)" != "write: Bad file descriptor" ]; then
  echo "output on the null device opened for reading and writing: status $status, expected 1 and a write error:"
  head -n 4 web.err
  fail=1
fi
echo "$runs runs"
exit $fail
