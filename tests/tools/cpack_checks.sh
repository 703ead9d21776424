#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The check cpack reads before it writes a package (packaging/
# cpack_checks.cmake), run as cpack reads it, for each generator, on a
# PATH that holds only stand-ins for the tools it looks for: with
# dpkg-shlibdeps or file missing, a Debian package is not written, and the
# message names the Debian packages to install; with both there, or for
# another generator, nothing is said.
#
#   cpack_checks.sh CMAKE CHECKS_FILE
set -u
cmake=$1 checks=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
# Stand-ins are written into this folder alone, never onto the PATH the
# machine uses.
work=$(mktemp -d) && [ -d "$work" ] || { echo "mktemp failed" >&2; exit 1; }
trap 'rm -rf "$work"' EXIT

fail=0
#   generator | tools on PATH | what is to be installed ("" : the check passes)
CASES=(
  "DEB|dpkg-shlibdeps file|"
  "DEB|dpkg-shlibdeps|file"
  "DEB|file|dpkg-dev"
  "DEB||dpkg-dev file"
  "TGZ||"
)
for c in "${CASES[@]}"; do
  IFS='|' read -r generator tools missing <<< "$c"
  rm -rf "$work/bin"
  mkdir "$work/bin"
  for t in $tools; do
    printf '#!/bin/sh\nexit 0\n' > "$work/bin/$t"
    chmod +x "$work/bin/$t"
  done
  out=$(cd "$work" && env -i PATH="$work/bin" "$cmake" -DCPACK_GENERATOR="$generator" -P "$checks" 2>&1)
  status=$?
  # The message as one line, without CMake's place and wrapping.
  said=$(printf '%s' "$out" | sed '1s/^CMake Error at .*(message):$//' | tr -s ' \n' '  ' | sed 's/^ *//; s/ *$//')
  if [ -z "$missing" ]; then
    want_status=0 want=""
  else
    want_status=1
    want="The Debian packages' dependencies are found by dpkg-shlibdeps and file: install $missing (tools/install-deps.sh package, or apt-get install $missing) and run cpack again"
  fi
  if [ "$status" != "$want_status" ] || [ "$said" != "$want" ]; then
    echo "$generator with '${tools:-nothing}' on PATH: status $status (expected $want_status), said:"
    echo "$out" | sed 's/^/  /'
    [ -n "$want" ] && echo "expected: $want"
    fail=1
  fi
done
echo "${#CASES[@]} cases"
exit $fail
