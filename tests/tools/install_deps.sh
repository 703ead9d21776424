#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tools/install-deps.sh on a Debian whose packages are in any state dpkg
# reports: the script itself is run, with stand-ins on PATH only for what
# a test cannot do to the machine: dpkg-query answers from a table,
# apt-get records what it is asked, and id says root. A package counts as
# installed only when dpkg says it is ("install ok installed", or held, or
# selected for removal but still there); any other state is installed
# again, and nothing else is.
#
#   install_deps.sh SCRIPT
set -u
script=$1
# Stand-ins are written into this folder alone, never onto the PATH the
# machine uses.
work=$(mktemp -d) && [ -d "$work" ] || { echo "mktemp failed" >&2; exit 1; }
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
# dpkg-query -W -f='${Status}' PACKAGE: the status of the table's line for
# PACKAGE, else of its "*" line; a package the table says "unknown" to is
# one that dpkg has never heard of.
cat > "$work/bin/dpkg-query" << 'EOF'
#!/bin/sh
for p; do :; done
s=$(awk -F'|' -v p="$p" '$1 == p { print $2; found = 1; exit } END { if (!found) exit 1 }' "$STATUS_TABLE") ||
  s=$(awk -F'|' '$1 == "*" { print $2; exit }' "$STATUS_TABLE")
if [ "$s" = unknown ]; then
  echo "dpkg-query: no packages found matching $p" >&2
  exit 1
fi
printf '%s' "$s"
EOF
cat > "$work/bin/apt-get" << 'EOF'
#!/bin/sh
echo "apt-get $*" >> "$APT_LOG"
EOF
cat > "$work/bin/id" << 'EOF'
#!/bin/sh
[ "$*" = -u ] && { echo 0; exit 0; }
exec /usr/bin/id "$@"
EOF
# The tests group builds GDAL's harness where its cache has none for the
# installed libgdal: here a cache that holds one, built for the libgdal
# that the stand-ins report (gdal-config's version, dpkg-query's answer).
cat > "$work/bin/gdal-config" << 'EOF'
#!/bin/sh
echo 3.6.2
EOF
# Should the cache above ever stop matching, the script would build the
# harness: it would add a deb-src entry under /etc/apt as the root the id
# stand-in reports, and compile. These stand-ins keep that run inside the
# folder: apt-cache knows gdal's source (no entry is written), g++ and
# sudo only record that they were asked, and fail (nothing is copied into
# a cache), and the case fails on what apt-get was asked.
cat > "$work/bin/apt-cache" << 'EOF'
#!/bin/sh
echo "apt-cache $*" >> "$APT_LOG"
echo "Package: gdal"
EOF
for t in g++ sudo; do
  printf '#!/bin/sh\necho "%s $*" >> "$APT_LOG"\nexit 1\n' "$t" > "$work/bin/$t"
done
chmod +x "$work/bin/"*
mkdir -p "$work/cache/test_ogrsf-3.6.2"
printf '#!/bin/sh\n' > "$work/cache/test_ogrsf-3.6.2/test_ogrsf"
chmod +x "$work/cache/test_ogrsf-3.6.2/test_ogrsf"
echo "install ok installed" > "$work/cache/test_ogrsf-3.6.2/built-for"

fail=0
#   state of one package (gpsbabel) | installed? (yes: nothing is installed)
CASES=(
  "install ok installed|yes"
  "hold ok installed|yes"
  "deinstall ok installed|yes"
  "install ok half-installed|no"
  "install ok unpacked|no"
  "install ok half-configured|no"
  "deinstall ok config-files|no"
  "unknown ok not-installed|no"
  "purge ok not-installed|no"
  "unknown|no"
)
for c in "${CASES[@]}"; do
  IFS='|' read -r state installed <<< "$c"
  printf '*|install ok installed\ngpsbabel|%s\n' "$state" > "$work/table"
  : > "$work/apt"
  out=$(STATUS_TABLE=$work/table APT_LOG=$work/apt BRINE_CI_CACHE=$work/cache PATH="$work/bin:$PATH" sh "$script" tests 2>&1)
  status=$?
  if [ "$installed" = yes ]; then
    want_out="install-deps: everything is installed"
    want_apt=""
  else
    want_out="install-deps: installing gpsbabel"
    want_apt=$'apt-get update\napt-get install -y gpsbabel'
  fi
  if [ "$status" != 0 ] || [ "$out" != "$want_out" ] || [ "$(cat "$work/apt")" != "$want_apt" ]; then
    echo "gpsbabel '$state': status $status, said:"
    echo "$out" | sed 's/^/  /'
    echo "apt-get was asked:"
    sed 's/^/  /' "$work/apt"
    echo "expected: $want_out; apt-get: ${want_apt:-nothing}"
    fail=1
  fi
done
echo "${#CASES[@]} states"
exit $fail
