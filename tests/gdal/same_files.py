#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# keelread, the page and the ADM driver open the same files: every
# fixture, and generated ADM files whole, damaged (bytes overwritten, in
# the header too, a stretch of random bytes, cut anywhere) and random
# bytes shaped like an ADM header. For each file, the page shows it as an
# ADM file (its reader, reader.wasm, as the page runs it) exactly when the
# ADM driver opens it, and then keelread converts it; all three give the
# same number of track points, and what the file leaves out is said in
# keelread's words by all three (keelread's and the page's lines, the
# driver's warnings with the file's path for "keelread" and "none read"
# for "none written"). A file that only one of them converts is a bug.
#   same_files.py FIXGEN KEELREAD NODE SOURCE_DIR WEB_BUILD_DIR DATA_DIR N   (GDAL_DRIVER_PATH set)
import json
import os
import random
import subprocess
import sys
import tempfile

from osgeo import gdal

fixgen, keelread, node, src, web, data, n = sys.argv[1:8]
n = int(n)
gdal.UseExceptions()
messages = []
gdal.PushErrorHandler(lambda cls, no, msg: messages.append((cls, msg)))
failures = []
seen = {"files": 0, "adm": 0, "cut or damaged": 0}


def damage(b, rnd):
    b = bytearray(b)
    for _ in range(rnd.randint(1, 3)):
        k = rnd.randrange(4)
        if k == 0 and b:  # a header field's byte
            b[rnd.randrange(min(45, len(b)))] = rnd.randrange(256)
        elif k == 1 and b:
            at = rnd.randrange(len(b))
            for i in range(at, min(len(b), at + rnd.randint(1, 64))):
                b[i] = rnd.randrange(256)
        elif k == 2 and len(b) > 1:
            del b[rnd.randint(1, len(b) - 1):]
        elif b:
            at = rnd.randrange(len(b))
            b[at] ^= 1 << rnd.randrange(8)
    return bytes(b)


def adm_like(rnd):
    """Random bytes whose header's table fields are often in range."""
    b = bytearray(rnd.randrange(256) for _ in range(rnd.randint(40, 400)))
    if len(b) >= 45:
        for off, lo, hi in ((21, 0, 300), (25, 0, 12), (29, 0, 400), (33, 0, 12), (37, 0, 300)):
            if rnd.randrange(4):
                b[off:off + 4] = rnd.randint(lo, hi).to_bytes(4, "little")
    return bytes(b)


with tempfile.TemporaryDirectory() as work:
    files = []
    for name in sorted(os.listdir(data)):
        if name.endswith(".txt"):
            path = os.path.join(work, name[:-4])
            subprocess.run([fixgen, os.path.join(data, name), path], check=True, capture_output=True)
            files.append(path)
    rnd = random.Random(3535)
    bases = [f for f in files if os.path.basename(f).startswith("adm_")]
    for k in range(n):
        desc = os.path.join(work, "gen%d.txt" % k)
        pts = rnd.randint(0, 40)
        with open(desc, "w") as d:
            d.write("adm\nfield type=0x2c text=\"T%d\"\nfield type=0x2d int=%d size=4\n"
                    "field type=0x30 int=points size=4\npoints %d seed=%d\n" % (k, pts, pts, k))
        path = os.path.join(work, "gen%d" % k)
        subprocess.run([fixgen, desc, path], check=True, capture_output=True)
        files.append(path)
        bases.append(path)
    for k in range(n):
        with open(rnd.choice(bases), "rb") as f:
            whole = f.read()
        for kind, b in (("damaged", damage(whole, rnd)), ("random", adm_like(rnd))):
            path = os.path.join(work, "%s%d" % (kind, k))
            with open(path, "wb") as f:
                f.write(b)
            files.append(path)

    p = subprocess.run([node, os.path.join(src, "tests/gdal/page_opens.mjs"), src, web] + files, capture_output=True,
                       text=True)
    if p.returncode != 0:
        print("FAIL: the page's reader: %s" % p.stderr)
        sys.exit(1)
    page = {}
    for line in p.stdout.splitlines():
        r = json.loads(line)
        page[r["path"]] = r

    for path in files:
        seen["files"] += 1
        case = os.path.basename(path)
        pg = page[path]
        page_adm = pg["kind"] == "adm" and not pg["refused"]
        del messages[:]
        try:
            ds = gdal.OpenEx(path, gdal.OF_VECTOR, allowed_drivers=["ADMTrack"])
        except RuntimeError:
            ds = None
        if page_adm != (ds is not None):
            failures.append("%s: the page %s it, the ADM driver %s it" %
                            (case, "shows" if page_adm else "does not show", "opens" if ds else "declines"))
            continue
        if not page_adm:
            continue
        seen["adm"] += 1
        with open(path, "rb") as f:
            k = subprocess.run([keelread, "-f", "csv"], stdin=f, capture_output=True)
        if k.returncode != 0:
            failures.append("%s: the page shows it, keelread refuses it: %s" % (case, k.stderr.decode("latin-1")))
            continue
        rows = [l for l in k.stdout.decode("latin-1").splitlines() if ": " in l and l[:3].strip().isdigit()]
        said = k.stderr.decode("latin-1").splitlines()
        seen["cut or damaged"] += bool(said)
        points = ds.GetLayer(0).GetFeatureCount()
        if not (len(rows) == pg["points"] == points):
            failures.append("%s: track points: keelread %d, the page %d, the driver %d" %
                            (case, len(rows), pg["points"], points))
        # The driver's own warning of positions off the globe is not a
        # part left out (tests/gdal/off_globe.py).
        warned = [m for cls, m in messages if cls == gdal.CE_Warning and "off the globe" not in m]
        want = [l.replace("keelread: ", path + ": ", 1).replace("; none written", "; none read") for l in said]
        if pg["damage"] != said or warned != want:
            failures.append("%s: keelread says %r, the page %r, the driver %r" % (case, said, pg["damage"], warned))

print("%(files)d files, %(adm)d shown and opened as ADM files (%(cut or damaged)d with a part left out)" % seen)
for f in failures[:40]:
    print("FAIL", f)
print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
