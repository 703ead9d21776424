#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one program on one input and compares its whole standard output,
# standard error and exit status with the expected ones.
#
#   golden.sh PROG FIXGEN INPUT EXPECT_OUT EXPECT_ERR STATUS [ARGS...]
#
# INPUT is a fixture description (built with FIXGEN), "empty" (an empty
# file), "pipe" (the description given as PIPE=desc, built and sent
# through a pipe), or "none" (no input read; standard input is /dev/null).
# EXPECT_OUT / EXPECT_ERR name files that hold the expected text; an empty
# output is expected by an empty file. A file that does not exist is a
# failure, never taken for an empty output: a misspelt name must not make a
# case expect nothing. With UPDATE_GOLDEN=1 the expected files are written
# from what the program printed.
#
# The way timestamps of the OSM documents are the current time: every run
# is made at a frozen 2026-01-02T03:04:05Z with libfaketime (frozen_time.sh).
set -u
prog=$1 fixgen=$2 input=$3 exp_out=$4 exp_err=$5 status=$6
shift 6

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export TZ=UTC LC_ALL=C
. "$(dirname "$0")/frozen_time.sh"
# PRELOAD=lib: a library preloaded into the program beside libfaketime.
run=("${frozen[@]}" ${PRELOAD:+LD_PRELOAD="$libfaketime $PRELOAD"} "$prog" "$@")

case "$input" in
  empty) : > "$work/in"; "${run[@]}" < "$work/in" > "$work/out" 2> "$work/err" ;;
  none) "${run[@]}" < /dev/null > "$work/out" 2> "$work/err" ;;
  pipe)
    "$fixgen" "$PIPE" "$work/in" || exit 2
    cat "$work/in" | "${run[@]}" > "$work/out" 2> "$work/err" ;;
  *)
    "$fixgen" "$input" "$work/in" || exit 2
    "${run[@]}" < "$work/in" > "$work/out" 2> "$work/err" ;;
esac
got=$?

# The program's own name appears in getopt's messages and in the usage.
sed -i "s|$prog|PROG|g" "$work/out" "$work/err"

if [ "${UPDATE_GOLDEN:-}" = 1 ]; then
  for s in out err; do
    f=$exp_out; [ $s = err ] && f=$exp_err
    cp "$work/$s" "$f"
  done
fi

fail=0
for s in out err; do
  f=$exp_out; [ $s = err ] && f=$exp_err
  if [ ! -f "$f" ]; then
    echo "no expected standard $s: $f does not exist (an empty output is expected by an empty file)"
    fail=1
  elif ! cmp -s "$f" "$work/$s"; then
    echo "standard $s differs from $f:"
    diff -u "$f" "$work/$s" | head -n 40
    fail=1
  fi
done
if [ "$got" != "$status" ]; then
  echo "exit status $got, expected $status"
  fail=1
fi
exit $fail
