#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# keelread on a file that someone cuts while it runs (an uploader who can
# still write to it): the run ends either with the whole document of the
# file as it was read and status 0, or with status 1, a message and no
# document; never with a fault.
#
#   keelread_cut.sh KEELREAD FIXGEN
#
# 1. The cut falls after the file was read, every time: the reader of the
#    document cuts the file at the first byte it gets, while keelread waits
#    in its first write (its buffer holds far more than the pipe), with
#    most points still to be written.
# 2. A file that ends before the size it gives, as a file cut during the
#    read does, every time: the kernel's text files (/sys) say 4096 bytes
#    and hold a few.
# 3. Cuts that race the read itself: whatever the timing, one of the
#    outcomes above.
set -u
keelread=$1 fixgen=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C TZ=UTC

# 400000 points: 8.4 MB of input, 17 MB of CSV.
printf '%s\n' adm 'field type=0x2d int=400000 size=4' 'field type=0x30 int=points size=4' 'points 400000' \
  > "$work/big.txt"
"$fixgen" "$work/big.txt" "$work/orig" > /dev/null || exit 2
"$keelread" -f csv < "$work/orig" > "$work/want" 2> "$work/want.err" || exit 2
[ ! -s "$work/want.err" ] || exit 2
fail=0

cp "$work/orig" "$work/in"
"$keelread" -f csv < "$work/in" 2> "$work/err" |
  { dd bs=1 count=1 of="$work/first" status=none; truncate -s 100 "$work/in"; cat > "$work/rest"; }
st=${PIPESTATUS[0]}
cat "$work/first" "$work/rest" > "$work/got"
if [ "$st" != 0 ] || ! cmp -s "$work/want" "$work/got" || [ -s "$work/err" ]; then
  echo "cut after the read: status $st (want 0), document $(cmp -s "$work/want" "$work/got" && echo whole || echo differs)"
  head -c 300 "$work/err"
  fail=1
fi

sys=/sys/devices/system/cpu/online
if [ -r "$sys" ] && [ "$(stat -c %s "$sys")" -gt "$(wc -c < "$sys")" ]; then
  "$keelread" < "$sys" > "$work/got" 2> "$work/err"
  st=$?
  if [ "$st" != 1 ] || [ -s "$work/got" ] ||
     ! grep -qx "read: the file was cut from $(stat -c %s "$sys") to $(wc -c < "$sys") bytes while it was read" "$work/err"; then
    echo "file shorter than its size: status $st (want 1), $(wc -c < "$work/got") bytes written, $(head -c 200 "$work/err")"
    fail=1
  fi
else
  echo "no $sys shorter than its size here: that case is not run"
fi

want_sum=$(md5sum < "$work/want")
for cut in 0 45 100000 4000000; do
  cp "$work/orig" "$work/in"
  # What keelread writes when the cut came before it looked at the file.
  head -c "$cut" "$work/orig" > "$work/cut"
  "$keelread" -f csv < "$work/cut" > "$work/cutdoc" 2> /dev/null
  cut_st=$? cut_sum=$(md5sum < "$work/cutdoc")
  truncate -s "$cut" "$work/in" &
  "$keelread" -f csv < "$work/in" > "$work/got" 2> "$work/err"
  st=$?
  wait
  got_sum=$(md5sum < "$work/got")
  if [ "$st" = 0 ] && [ "$got_sum" = "$want_sum" ]; then
    outcome="read before the cut"
  elif [ "$st" = "$cut_st" ] && [ "$got_sum" = "$cut_sum" ]; then
    outcome="cut before the run"
  elif [ "$st" = 1 ] && [ ! -s "$work/got" ] &&
       grep -qx "read: the file was cut from 8400061 to [0-9]* bytes while it was read" "$work/err"; then
    outcome="cut during the read: $(cat "$work/err")"
  else
    outcome="FAILED: status $st, $(wc -c < "$work/got") bytes written, $(head -c 200 "$work/err")"
    fail=1
  fi
  echo "cut to $cut bytes: $outcome"
done
exit $fail
