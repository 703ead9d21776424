#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# An archive grown to FLOBS FLOBs by repeating its last FLOB, with the
# header's FLOB count set to match (at most 32767: 2 GiB).
#   grow.py ARCHIVE OUT FLOBS
import sys

src, dst, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
b = open(src, "rb").read()
have = (len(b) - 28 + 65535) // 65536
head = bytearray(b[:28])
head[16:18] = n.to_bytes(2, "little")
last = b[28 + (have - 1) * 65536:28 + have * 65536].ljust(65536, b"\xff")
with open(dst, "wb") as f:
    f.write(head)
    f.write(b[28:28 + (have - 1) * 65536])
    for _ in range(n - have + 1):
        f.write(last)
