#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A replay program (reader_fuzz_replay, gdal_fuzz_replay) stops with status
# 2 on an input it cannot read, a saved corpus (.hex) or a single file,
# instead of replaying it as an empty input: the hostile-input tests pass
# only on everything they were given. An input that is there replays.
#   replay_refuses.sh REPLAY
set -u
replay=$1
work=$(mktemp -d) && [ -d "$work" ] || { echo "mktemp failed" >&2; exit 1; }
trap 'rm -rf "$work"' EXIT
: > "$work/empty"
printf '# a corpus\none 00\n' > "$work/one.hex"

fail=0
#   arguments (in $work) | status | the last line said, or on stderr
CASES=(
  "missing|2|cannot read $work/missing"
  "missing.hex|2|cannot read $work/missing.hex"
  "empty missing.hex|2|cannot read $work/missing.hex"
  "-m 1 one.hex missing|2|cannot read $work/missing"
  "empty one.hex|0|2 inputs, 2 runs through"
)
for c in "${CASES[@]}"; do
  IFS='|' read -r names want_status want <<< "$c"
  args=()
  for n in $names; do
    case $n in -*|[0-9]*) args+=("$n") ;; *) args+=("$work/$n") ;; esac
  done
  out=$(cd "$work" && "$replay" "${args[@]}" 2>&1)
  status=$?
  if [ "$status" != "$want_status" ] || [[ "$(printf '%s\n' "$out" | tail -n 1)" != *"$want"* ]]; then
    echo "$names: status $status (expected $want_status), said:"
    printf '%s\n' "$out" | sed 's/^/  /'
    echo "expected to say: $want"
    fail=1
  fi
done
echo "${#CASES[@]} cases"
exit $fail
