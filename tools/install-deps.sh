#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what a build needs, from Debian's (or Ubuntu's) own packages:
#
#   tools/install-deps.sh          the tests: the README's test command
#                                  (GoogleTest, the clients the tests use,
#                                  GDAL for the plugin and its tests, QGIS)
#   tools/install-deps.sh web      the web build and page (node, npm, the
#                                  WebAssembly toolchain, GMT and GSHHG's
#                                  full-resolution shorelines for the
#                                  harbour-scale coast, python3 to serve it)
#   tools/install-deps.sh web-tests  the same and chromium, for the page's
#                                  tests
#   tools/install-deps.sh package  the Debian packages (cpack, lintian, and
#                                  what the web build needs: the page is in
#                                  the package)
#   tools/install-deps.sh ci       everything .ci/run uses
#
# The tests group also builds GDAL's conformance harness for vector
# drivers, test_ogrsf, which Debian ships in no binary package: from
# Debian's gdal source package (a deb-src entry is added beside the
# machine's Debian or Ubuntu entries where there is none, then `apt-get
# source gdal` of the installed libgdal's version), compiled against the
# installed libgdal and kept outside any build, in
# $BRINE_CI_CACHE/test_ogrsf-VERSION/test_ogrsf (default
# /var/cache/brinecast-ci; VERSION is `gdal-config --version`), where the
# test suite's gdal.test_ogrsf finds it. It is built again only when the
# installed libgdal changes.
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
tests="libgtest-dev libgmock-dev faketime libxml2-utils gpsbabel gdal-bin python3-jsonschema
  osmium-tool libgdal-dev python3-gdal python3-geopandas python3-fiona
  qgis python3-qgis dpkg-dev"
# node and npm: Debian's nodejs (18 on Debian 12) or a newer one already
# installed from elsewhere; npm is added only where no npm runs, since a
# nodejs from outside Debian carries its own and conflicts with Debian's.
web="nodejs clang lld wasi-libc libc++-dev-wasm32 libclang-rt-14-dev-wasm32
  python3 gmt gmt-gshhg-full"
package="file dpkg-dev lintian libgdal-dev"
ci="chromium libbenchmark-dev afl++ clang libclang-rt-14-dev xxd mandoc
  man-db debootstrap"

want=""
need_npm=no
harness=no
[ $# -gt 0 ] || set -- tests
for group in "$@"; do
  case $group in
    tests|test) want="$want $build $tests"; harness=yes ;;
    web) want="$want $build $web"; need_npm=yes ;;
    web-tests) want="$want $build $tests $web chromium"; need_npm=yes; harness=yes ;;
    package) want="$want $build $package $web"; need_npm=yes ;;
    ci) want="$want $build $tests $web $package $ci"; need_npm=yes; harness=yes ;;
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
  [ $harness = no ] || echo "install-deps: GDAL's harness test_ogrsf is built from Debian's source package only: gdal.test_ogrsf will fail" >&2
  exit 0
fi

# GDAL's harness test_ogrsf (see the top): built where it is missing or was
# built for another libgdal.
build_harness() {
  cache=${BRINE_CI_CACHE:-/var/cache/brinecast-ci}
  gdal_version=$(gdal-config --version)
  built_for=$(dpkg-query -W -f='${Version}' libgdal-dev)
  src_version=$(dpkg-query -W -f='${source:Version}' libgdal-dev)
  dir=$cache/test_ogrsf-$gdal_version
  if [ -x "$dir/test_ogrsf" ] && [ "$(cat "$dir/built-for" 2>/dev/null)" = "$built_for" ]; then
    return 0
  fi
  echo "install-deps: building GDAL's harness test_ogrsf $gdal_version from Debian's gdal source package into $dir"
  # A deb-src entry for each Debian or Ubuntu entry of the machine (the
  # same archive, suites, snapshot and keys), where apt knows no gdal source.
  if ! apt-cache showsrc --only-source gdal 2>/dev/null | grep -q '^Package: gdal$'; then
    for f in /etc/apt/sources.list.d/*.sources; do
      if [ -f "$f" ] && [ "$f" != /etc/apt/sources.list.d/brinecast-deb-src.sources ] &&
         grep -q -E 'debian|ubuntu' "$f"; then
        sed 's/^Types:.*/Types: deb-src/' "$f"
        echo
      fi
    done > /tmp/brinecast-deb-src.sources.$$
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      if [ -f "$f" ] && [ "$f" != /etc/apt/sources.list.d/brinecast-deb-src.list ]; then
        sed -n 's/^deb[[:space:]]\(.*\(debian\|ubuntu\).*\)/deb-src \1/p' "$f"
      fi
    done > /tmp/brinecast-deb-src.list.$$
    for kind in sources list; do
      if [ -s /tmp/brinecast-deb-src.$kind.$$ ]; then
        $as_root cp /tmp/brinecast-deb-src.$kind.$$ /etc/apt/sources.list.d/brinecast-deb-src.$kind
        $as_root chmod 644 /etc/apt/sources.list.d/brinecast-deb-src.$kind
      fi
      rm -f /tmp/brinecast-deb-src.$kind.$$
    done
    $as_root apt-get update
  fi
  work=$(mktemp -d)
  chmod 755 "$work"  # apt's downloads run as its own user
  # The source of the installed libgdal, else the archive's (a libgdal
  # from a newer upload than its source's).
  (cd "$work" && { apt-get source -q --only-source "gdal=$src_version" || apt-get source -q --only-source gdal; }) ||
    { rm -rf "$work"; echo "install-deps: apt-get source gdal failed" >&2; return 1; }
  apps=$(echo "$work"/gdal-*/apps)
  # The harness is GDAL's code, not this project's: its own warnings are
  # not ours to make errors.
  if ! g++ -O1 -w -I"$apps" $(gdal-config --cflags) "$apps/test_ogrsf.cpp" -o "$work/test_ogrsf" $(gdal-config --libs); then
    rm -rf "$work"
    echo "install-deps: GDAL's test_ogrsf did not build" >&2
    return 1
  fi
  $as_root mkdir -p "$dir"
  $as_root cp "$work/test_ogrsf" "$dir/test_ogrsf"
  echo "$built_for" > "$work/built-for"
  $as_root cp "$work/built-for" "$dir/built-for"
  rm -rf "$work"
  echo "install-deps: GDAL's harness is $dir/test_ogrsf"
}

if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root="sudo"
else
  as_root=none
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
  if [ $harness = yes ]; then
    [ "$as_root" != none ] || as_root=""  # the cache may be this user's own
    build_harness
  fi
  exit 0
fi

if [ "$as_root" = none ]; then
  echo "install-deps: these packages are missing:$missing" >&2
  echo "install-deps: install them as root: apt-get install$missing" >&2
  exit 1
fi
echo "install-deps: installing$missing"
$as_root apt-get update
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
[ $harness = no ] || build_harness
