#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's two Quick start commands, exactly as the README writes them,
# on a fresh Debian 12: a debootstrap root with nothing but git, cmake, g++,
# make and ca-certificates, used as root. Then the web build in the same
# root, on Debian's own Node.js, with the page's tests. Fails when any of
# these fails, or when the root registers other tests than the host
# (HOST_BUILD: this clone configured on the host with the web build).
#
#   .ci/fresh_debian.sh HOST_BUILD
#
# HOST_BUILD's test list is the reference. The root's tarball and the packages apt fetches
# are kept in $BRINE_CI_CACHE (default /var/cache/brinecast-ci), outside the
# clone, so that a second run on the same machine downloads nothing; the
# root itself is made anew from the tarball every time.
set -euo pipefail
cd "$(dirname "$0")/.."
host_build=$(realpath "$1")
cache=${BRINE_CI_CACHE:-/var/cache/brinecast-ci}
mirror=${BRINE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
tarball=$cache/bookworm-fresh.tar
mkdir -p "$cache/archives/partial"

# How the machine reaches Debian's archive and npm's registry (apt's
# sources, a proxy, a snapshot's dates, a local certificate authority,
# npm's settings): the root is given the same, as a new machine on this
# network would be.
copy_network_settings() {
  local root=$1 f
  if compgen -G '/etc/apt/sources.list.d/*.sources' > /dev/null ||
     compgen -G '/etc/apt/sources.list.d/*.list' > /dev/null; then
    rm -f "$root/etc/apt/sources.list"
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] && grep -q -E 'debian|ubuntu' "$f" && cp "$f" "$root$f"
    done
  fi
  for f in /etc/apt/apt.conf.d/*; do
    [ -f "$f" ] && grep -q -E '^[[:space:]]*Acquire::' "$f" && cp "$f" "$root$f"
  done
  for f in /usr/local/share/ca-certificates/*.crt /etc/npmrc; do
    [ -f "$f" ] && mkdir -p "$(dirname "$root$f")" && cp "$f" "$root$f"
  done
  cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
  return 0
}

root=$(mktemp -d /var/tmp/brinecast-fresh.XXXXXX)
# mktemp's folder is its owner's alone; a root's / is everyone's (apt's
# downloads and man-db's triggers run as other users).
chmod 755 "$root"
mounted=()
cleanup() {
  local m
  for m in "${mounted[@]}"; do umount -l "$m" 2>/dev/null || true; done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT

in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}
mount_all() {
  mount --bind /proc "$root/proc"; mounted=("$root/proc" "${mounted[@]}")
  mount --rbind /dev "$root/dev"; mounted=("$root/dev" "${mounted[@]}")
  mount --bind "$cache/archives" "$root/var/cache/apt/archives"
  mounted=("$root/var/cache/apt/archives" "${mounted[@]}")
}
unmount_all() {
  local m
  for m in "${mounted[@]}"; do umount -l "$m"; done
  mounted=()
}

if [ ! -s "$tarball" ]; then
  echo "fresh Debian 12: debootstrap into $root (the tarball is kept in $cache)"
  debootstrap --variant=minbase bookworm "$root" "$mirror" > "$cache/debootstrap.log"
  copy_network_settings "$root"
  mount_all
  {
    in_root apt-get update -q
    in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q git cmake g++ make ca-certificates
  } >> "$cache/debootstrap.log" 2>&1 || { tail -n 30 "$cache/debootstrap.log"; exit 1; }
  unmount_all
  tar -C "$root" -cf "$tarball.new" .
  mv "$tarball.new" "$tarball"
else
  echo "fresh Debian 12: from $tarball"
  tar -C "$root" -xf "$tarball"
fi
copy_network_settings "$root"
mount_all
in_root update-ca-certificates > /dev/null 2>&1

# The submitted tree, as a newcomer clones it.
git clone -q --no-local "$PWD" "$root/root/brinecast"
git -C "$root/root/brinecast" checkout -q "$(git rev-parse HEAD)"

# The two commands, read from the README's Quick start block.
mapfile -t commands < <(awk '/^## Quick start/ {q = 1; next} q && /^```/ {if (b) exit; b = 1; next} b {print}' README.md)
if [ ${#commands[@]} -ne 2 ]; then
  echo "fresh Debian 12: the README's Quick start holds ${#commands[@]} commands, not 2" >&2
  exit 1
fi

# step NAME LOG COMMAND: runs COMMAND as root in the clone, its output in
# LOG; fails the run, with LOG's end, when it fails.
step() {
  local start=$SECONDS
  echo "fresh Debian 12, $1: $3"
  if ! in_root bash -c "cd /root/brinecast && $3" > "$root/root/$2" 2>&1; then
    tail -n 60 "$root/root/$2"
    echo "fresh Debian 12: $1 failed" >&2
    exit 1
  fi
  echo "fresh Debian 12: $1 passed in $((SECONDS - start)) s"
  grep -E '^[0-9]+% tests passed' "$root/root/$2" || true
}
step "command 1" command0.log "${commands[0]}"
step "command 2" command1.log "${commands[1]}"

# Then the web build on Debian's own Node.js (18) and npm (9), in the same
# build, and the page's tests in Debian's chromium.
step "the web build" web.log \
  "tools/install-deps.sh web-tests && cmake -S . -B build -DBRINE_WEB=ON && cmake --build build -j$(nproc) && ctest --test-dir build -R '^web\\.' --output-on-failure -j$(nproc)"
echo "fresh Debian 12: the web build's tests ran on node $(in_root node --version), npm $(in_root npm --version)"

# Every test the host registers is registered there too: both lists as
# a configuration with the web build makes them (GoogleTest's cases are
# listed once their programs are built, so a configured build lists each
# program instead), the root's with the packages the commands installed.
tests_of() { sed -n 's/^ *Test *#[0-9]*: //p' | sort; }
ctest --test-dir "$host_build" -N | tests_of > "$root/root/host_tests"
in_root bash -c "cd /root/brinecast && cmake -S . -B /root/listing -DBRINE_WEB=ON > /dev/null && ctest --test-dir /root/listing -N" |
  tests_of > "$root/root/fresh_tests"
if ! diff "$root/root/host_tests" "$root/root/fresh_tests" > "$root/root/tests.diff"; then
  echo "fresh Debian 12: the tests differ from the host's (< host only, > fresh only):" >&2
  cat "$root/root/tests.diff" >&2
  exit 1
fi
echo "fresh Debian 12: $(wc -l < "$root/root/fresh_tests") tests registered, as on the host"
