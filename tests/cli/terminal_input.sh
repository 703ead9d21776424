#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a program with a terminal on standard input (script(1) makes one)
# and checks that it fails at once with the given message.
#
#   terminal_input.sh PROG MESSAGE
set -u
prog=$1 message=$2
out=$(mktemp)
trap 'rm -f "$out"' EXIT

script -qec "$prog -q" /dev/null < /dev/null > "$out"
got=$?
cat "$out"
[ "$got" = 1 ] || { echo "exit status $got, expected 1"; exit 1; }
grep -qF -- "$message" "$out" || { echo "the terminal shows no '$message'"; exit 1; }
