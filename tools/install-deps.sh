#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what a build needs, from Debian's (or Ubuntu's) own packages:
#
#   tools/install-deps.sh          the tests: the README's test command
#                                  (GoogleTest, the clients the tests use,
#                                  GDAL for the plugin and its tests, QGIS)
#   tools/install-deps.sh web      the web build and page (node, npm, the
#                                  WebAssembly toolchain, python3 to serve it)
#   tools/install-deps.sh web-tests  the same and chromium, for the page's
#                                  tests
#   tools/install-deps.sh package  the Debian packages (cpack, lintian, and
#                                  what the web build needs: the page is in
#                                  the package)
#   tools/install-deps.sh ci       everything .ci/run uses
#
# Several groups may be named at once. A package already installed is
# skipped, so a second run installs nothing; what is missing is named
# before apt installs it. Runs as root, or through sudo for anyone else.
# Where there is no apt (another distribution), nothing is installed: the
# script names the Debian packages, checks the commands it can, and stops
# with status 1 when one is missing, so that a test run does not begin on
# a machine that cannot pass it.
set -eu

build="cmake g++ make"
tests="libgtest-dev libgmock-dev faketime libxml2-utils gpsbabel gdal-bin
  osmium-tool libgdal-dev python3-gdal python3-geopandas python3-fiona
  qgis python3-qgis"
# node and npm: Debian's nodejs (18 on Debian 12) or a newer one already
# installed from elsewhere; npm is added only where no npm runs, since a
# nodejs from outside Debian carries its own and conflicts with Debian's.
web="nodejs clang lld wasi-libc libc++-dev-wasm32 libclang-rt-14-dev-wasm32
  python3"
package="file dpkg-dev lintian libgdal-dev"
ci="chromium libbenchmark-dev afl++ clang libclang-rt-14-dev xxd mandoc
  man-db debootstrap"

want=""
need_npm=no
[ $# -gt 0 ] || set -- tests
for group in "$@"; do
  case $group in
    tests|test) want="$want $build $tests" ;;
    web) want="$want $build $web"; need_npm=yes ;;
    web-tests) want="$want $build $tests $web chromium"; need_npm=yes ;;
    package) want="$want $build $package $web"; need_npm=yes ;;
    ci) want="$want $build $tests $web $package $ci"; need_npm=yes ;;
    *) echo "install-deps: unknown group '$group' (tests, web, web-tests, package, ci)" >&2; exit 2 ;;
  esac
done
if [ $need_npm = yes ] && ! command -v npm >/dev/null 2>&1; then
  want="$want npm"
fi
want=$(printf '%s\n' $want | sort -u | tr '\n' ' ' | sed 's/ $//')

if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
  # No apt: check the commands that stand for the packages, and name them.
  missing=""
  for c in cmake g++ make xmllint gpsbabel osmium ogr2ogr faketime; do
    command -v "$c" >/dev/null 2>&1 || missing="$missing $c"
  done
  if [ -n "$missing" ]; then
    echo "install-deps: no apt here, and these commands are missing:$missing" >&2
    echo "install-deps: install your system's equivalents of Debian's packages, which on Debian or Ubuntu are: apt-get install $want" >&2
    exit 1
  fi
  echo "install-deps: no apt here; the commands the tests run are present (GoogleTest, GDAL's headers and QGIS are not checked)"
  exit 0
fi

missing=""
for p in $want; do
  # Installed means "install ok installed"; a package removed but not
  # purged still has a status line, of another kind.
  s=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case $s in
    *" installed") ;;
    *) missing="$missing $p" ;;
  esac
done
if [ -z "$missing" ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root="sudo"
else
  echo "install-deps: these packages are missing:$missing" >&2
  echo "install-deps: install them as root: apt-get install$missing" >&2
  exit 1
fi
echo "install-deps: installing$missing"
$as_root apt-get update
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
