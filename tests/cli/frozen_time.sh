# SPDX-License-Identifier: MIT
# Sourced by the test scripts: `frozen` runs a command at the frozen time
# 2026-01-02T03:04:05Z with libfaketime preloaded directly. (The faketime
# wrapper keeps a named semaphore per run, and runs in parallel can trip
# over each other's.)
libfaketime=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n 1)
if [ -z "$libfaketime" ]; then
  echo "libfaketime is not installed (Debian: faketime)" >&2
  exit 2
fi
# The sanitizer runtime must not object to libfaketime coming first.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0"
frozen=(env TZ=UTC LD_PRELOAD="$libfaketime" FAKETIME="2026-01-02 03:04:05")
