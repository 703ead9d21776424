#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a program in a directory with the given arguments and shell
# redirections, and checks its exit status and standard error.
#
#   lost_document.sh [-l] DIR PROG 'ARGS AND REDIRECTIONS' STATUS MESSAGE
#
# e.g. lost_document.sh build/sample brinecast '-q < ARCHIVE.FSH >&-' 1 \
#        'write: Bad file descriptor'
# Standard error must be MESSAGE exactly; with -l, MESSAGE must be one of
# its lines (the program's log may come before it).
set -u
line=
if [ "$1" = -l ]; then line=1; shift; fi
dir=$1 prog=$2 args=$3 status=$4 message=$5
err=$(mktemp)
trap 'rm -f "$err"' EXIT

cd "$dir" || exit 2
eval "\"\$prog\" $args" 2> "$err"
got=$?
cat "$err"
if [ "$got" != "$status" ]; then
  echo "exit status $got, expected $status"
  exit 1
fi
if [ -n "$line" ]; then
  grep -qxF -- "$message" "$err" || { echo "no line '$message' on standard error"; exit 1; }
else
  [ "$(cat "$err")" = "$message" ] || { echo "standard error is not '$message'"; exit 1; }
fi
