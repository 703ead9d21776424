#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# The description (for fixgen) of an archive of FLOBS FLOBs whose last
# FLOB holds 31 track metas of 255 segments each (as many GUIDs as a FLOB
# holds: 7,905) and whose other FLOBs hold those segments, one point each.
# "spread": segment s lies in FLOB s mod (FLOBS - 1), so that every segment
# a meta names next lies in another FLOB than the one before, cycling
# through all of them; "ordered": the segments lie in the order the metas
# name them, each FLOB holding a run of them.
#   spread.py FLOBS spread|ordered > DESCRIPTION
import sys

flobs, layout = int(sys.argv[1]), sys.argv[2]
metas, per_meta = 31, 255
segs = metas * per_meta
holders = flobs - 1
per_flob = -(-segs // holders)


def guid(s):
    return "0-1-%d-%d" % (s >> 16, s & 0xFFFF)


place = [[] for _ in range(holders)]
for s in range(segs):
    place[s % holders if layout == "spread" else s // per_flob].append(s)
print("# %d one-point segments in %d FLOBs (%s), named by %d metas in the last FLOB" % (segs, holders, layout, metas))
print("archive flobs=auto")
for k, held in enumerate(place):
    print("flob")
    for s in held:
        print("tseg guid=%s" % guid(s))
        print("pt north=%d east=%d depth=%d tempr=29000" % (500000000 + s, 10000000 + s, s % 3000))
print("flob")
for m in range(metas):
    names = ",".join(guid(m * per_meta + k) for k in range(per_meta))
    print('tmeta guid=0-0-0-%d name="m%d" segs=%s' % (m + 1, m, names))
